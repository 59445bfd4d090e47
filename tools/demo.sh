#!/usr/bin/env bash
# Builds calltrim alone (no tests) and runs it on a fresh copy of the demo log, with
# LOCALAPPDATA pointing at scratch/demo, so that the log it reads and may replace is
# scratch/demo/WSJT-X/ALL.TXT and never a real one.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

cmake --preset program >/dev/null
cmake --build --preset program

folder="$repo/scratch/demo"
rm -rf "$folder"
mkdir -p "$folder/WSJT-X"
cp demo/ALL.TXT "$folder/WSJT-X/ALL.TXT"

hint="Demo log of station KD2ZQX: try the call sign K1ABC, DL1QRS, G4JKL, JA1XYZ or N5QT."
echo "$hint"
if [ -t 0 ]; then read -r -p "Press Enter to start calltrim. " _; fi
status=0
LOCALAPPDATA="$folder" "$repo/build/program/calltrim" || status=$?
echo "calltrim ended with exit code $status; its files are in $folder/WSJT-X/"
echo "$hint"
exit "$status"
