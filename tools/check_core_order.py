#!/usr/bin/env python3
"""Fails when an #include of the program's own code points up its folders.

The program's code reads one way, top to bottom: frame (entry, start-up, exit) -> filter (the
run) -> console and files, side by side -> base (what they all share) -> platform/win32.h. A
file may include headers of its own folder and of the folders below it; console and files,
which stand side by side, include neither each other nor anything above them. Each finding
names the including file, the line and the header. The process ends in one place:
ExitProcess is called in base/process_exit.cpp alone, which gives back what the run changed
outside the process first.

usage: check_core_order.py --src DIR
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
EXIT_CALL = re.compile(r'\bExitProcess\s*\(')
THE_WAY_OUT = "base/process_exit.cpp"
SOURCES = (".cpp", ".h")
# Each folder with its rank: a file may include a folder of a lower rank, or its own.
RANK = {"platform": 0, "base": 1, "console": 2, "files": 2, "filter": 3, "frame": 4}
# Inside files, its two concerns over a shared base, ranked the same way: system (how the files
# reach the system: CallFileApi, the error table, the counted names, the stamps) -> text (the
# text-file layer) -> log (the log's folder and its replacement). The open-file table is the text
# layer's own: everything else asks the layer through its headers.
FILES_RANK = {"system": 0, "text": 1, "log": 2}
PRIVATE = {"files/text/open_file_table.h": "files/text/"}


def folder_of(path):
    return path.split("/", 1)[0]


def files_part(path):
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else None


def check_files_order(rel, number, target):
    own, other = files_part(rel), files_part(target)
    if own not in FILES_RANK or other not in FILES_RANK:
        return [f"{rel}:{number}: includes {target}: files/ holds system/, text/ and log/ alone"]
    if FILES_RANK[other] > FILES_RANK[own]:
        return [f"{rel}:{number}: includes {target}: files/{other} is above files/{own}"]
    return []


def check_file(src, rel):
    findings = []
    own = folder_of(rel)
    with open(os.path.join(src, rel), encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            if EXIT_CALL.search(line.split("//", 1)[0]) and rel != THE_WAY_OUT:
                findings.append(f"{rel}:{number}: calls ExitProcess: the way out is EndProcess "
                                f"({THE_WAY_OUT})")
            match = INCLUDE.match(line)
            if not match:
                continue
            target = os.path.normpath(match.group(1))
            if not os.path.isfile(os.path.join(src, target)):
                continue  # a header beside the file, or not the program's
            other = folder_of(target)
            if target in PRIVATE and not rel.startswith(PRIVATE[target]):
                findings.append(f"{rel}:{number}: includes {target}, which is "
                                f"{PRIVATE[target]}'s own")
                continue
            if other == own == "files":
                findings += check_files_order(rel, number, target)
                continue
            if other == own:
                continue
            if other == "platform" and target != "platform/win32.h":
                findings.append(f"{rel}:{number}: includes {target}: the program reaches the "
                                "system through platform/win32.h alone")
            elif other not in RANK:
                findings.append(f"{rel}:{number}: includes {target}: {other} is no folder of "
                                "the program")
            elif RANK[other] >= RANK[own]:
                findings.append(f"{rel}:{number}: includes {target}: {other} is not below {own}")
    return findings


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True)
    args = parser.parse_args()
    src = os.path.abspath(args.src)
    findings, checked = [], 0
    for entry in sorted(os.listdir(src)):
        if entry == "platform" or not os.path.isdir(os.path.join(src, entry)):
            continue
        if entry not in RANK:
            findings.append(f"{entry}/: a folder of the program without a place in its order")
            continue
        for folder, _, files in os.walk(os.path.join(src, entry)):
            for name in sorted(files):
                if name.endswith(SOURCES):
                    checked += 1
                    findings += check_file(src, os.path.relpath(os.path.join(folder, name), src))
    if findings:
        print("\n".join(findings))
        return 1
    print(f"{checked} files, every include points down: frame > filter > console, files "
          "(log > text > system) > base "
          "> platform/win32.h")
    return 0


if __name__ == "__main__":
    sys.exit(main())
