#!/usr/bin/env bash
# Builds the packages a second time, from the same sources copied into another folder (a path of
# another length), later, and compares them byte for byte with the packages that the first
# build made: the same commit must give the same bytes wherever and whenever it is built. The
# second build makes the program and its package alone, without tests. Its umask is 022, the
# usual one: CPack gives the Debian package's folders and archive members the modes that the
# umask leaves (the zips do not depend on it).
#
#   tools/check-reproducible.sh PRESET...     (mingw, mingw-x86, native, program)
#
# Each PRESET's first build must have made its package (cmake --build --preset PRESET --target
# package). For native the second build uses the preset program: the same program without the
# tests. A file that differs is named, with what diffoscope (Debian package diffoscope-minimal)
# says about it where it is installed; any difference fails the run.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
source_dir="$PWD"
version="$(sed -n 's/^project(calltrim VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"

# The packages (and the checksum files beside the zips) that a preset's build makes.
packages_of() {
    case "$1" in
    mingw) echo "calltrim-$version-windows-x64.zip calltrim-$version-windows-x64.zip.sha256" ;;
    mingw-x86) echo "calltrim-$version-windows-x86.zip calltrim-$version-windows-x86.zip.sha256" ;;
    native | program) echo "calltrim_${version}_$(dpkg --print-architecture).deb" ;;
    *) echo "unknown preset $1" >&2; exit 2 ;;
    esac
}

scratch="$(mktemp -d /tmp/calltrim-again.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
second="$scratch/a/folder/of/another/length/calltrim"
mkdir -p "$second"
# The sources as the first build saw them: every file git tracks or would track.
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$second"
# The copy is no git checkout: the commit's time comes in through the environment, as a
# release build from a source archive would take it.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct HEAD)"
export SOURCE_DATE_EPOCH

status=0
for preset in "$@"; do
    packages="$(packages_of "$preset")"
    second_preset="$preset"
    if [ "$preset" = native ]; then second_preset=program; fi
    echo "=== $preset: built again in $second/build/$second_preset"
    (
        cd "$second"
        umask 022
        cmake --preset "$second_preset" -DCALLTRIM_TESTS=OFF >/dev/null
        cmake --build --preset "$second_preset" -j 2 --target package >/dev/null
    )
    for package in $packages; do
        first="build/$preset/$package"
        again="$second/build/$second_preset/$package"
        if cmp -s "$first" "$again"; then
            echo "same bytes: $package ($(sha256sum "$first" | cut -c1-16)...)"
            continue
        fi
        status=1
        echo "DIFFERS: $package" >&2
        sha256sum "$first" "$again" >&2
        if command -v diffoscope >/dev/null; then
            diffoscope --no-progress --max-report-size 200000 "$first" "$again" >&2 || true
        fi
    done
done
if [ "$status" -ne 0 ]; then
    echo "the packages are not reproducible: a second build of the same sources differs" >&2
fi
exit "$status"
