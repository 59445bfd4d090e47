#!/usr/bin/env python3
"""Fails when a hook of the POSIX stand-in is registered anywhere but in its one wiring function,
or when that function leaves a slot empty.

A lower layer of the stand-in offers a hook slot through a function named Register... in one of
its headers (RegisterHandle, which enters a handle into the registry, is no hook). Only
platform/posix/wiring/wiring.cpp calls them: no layer registers anything itself, from a static
initialiser or otherwise. There every handle kind gets its closer and every step of the way out
its hook. No CMake file links the stand-in whole (WHOLE_ARCHIVE), which only self-registering
files would need.

Each finding names the file and line.

usage: check_wiring.py --root DIR
"""
import argparse
import os
import re
import sys

WIRING = os.path.join("src", "platform", "posix", "wiring", "wiring.cpp")
STAND_IN = os.path.join("src", "platform", "posix")
SOURCES = (".cpp", ".h")
HOOK_SLOT = re.compile(r"^\s*void\s+(Register[A-Z]\w*)\s*\(", re.M)
NOT_HOOKS = {"RegisterHandle"}


def read(path):
    with open(path, encoding="utf-8") as text:
        return text.read()


def source_files(root, under):
    for folder, _, files in os.walk(os.path.join(root, under)):
        for name in sorted(files):
            if name.endswith(SOURCES):
                yield os.path.join(folder, name)


def hook_slots(root):
    """The Register... functions the stand-in's headers declare."""
    slots = set()
    for path in source_files(root, STAND_IN):
        if path.endswith(".h"):
            slots.update(HOOK_SLOT.findall(read(path)))
    return slots - NOT_HOOKS


def enumerators(root, header, enum):
    text = read(os.path.join(root, STAND_IN, header))
    body = re.search(r"enum class " + enum + r"\b[^{]*\{([^}]*)\}", text)
    if body is None:
        return []
    names = []
    for line in body.group(1).splitlines():
        match = re.match(r"\s*(\w+)\s*,", line)
        if match:
            names.append(match.group(1))
    return names


def stray_registrations(root, slots):
    findings = []
    call = re.compile(r"\b(" + "|".join(sorted(slots)) + r")\s*\(")
    for path in source_files(root, "src"):
        rel = os.path.relpath(path, root)
        if rel == WIRING:
            continue
        for number, line in enumerate(read(path).splitlines(), 1):
            match = call.search(line)
            if match and not re.match(r"\s*void\s+" + match.group(1) + r"\s*\(", line):
                findings.append(f"{rel}:{number}: {match.group(1)} called outside {WIRING}")
    return findings


def empty_slots(root):
    wiring = read(os.path.join(root, WIRING))
    findings = []
    for header, enum, what in (("base/handles.h", "HandleKind", "closer"),
                               ("process/exit_hooks.h", "ExitStep", "exit hook")):
        for name in enumerators(root, header, enum):
            if not re.search(enum + r"::" + name + r"\b", wiring):
                findings.append(f"{WIRING}: no {what} for {enum}::{name}")
    return findings


def whole_archive_links(root):
    findings = []
    for folder, folders, files in os.walk(root):
        folders[:] = [f for f in folders if not f.startswith((".", "build"))]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                path = os.path.join(folder, name)
                for number, line in enumerate(read(path).splitlines(), 1):
                    if "WHOLE_ARCHIVE" in line or "--whole-archive" in line:
                        findings.append(f"{os.path.relpath(path, root)}:{number}: links whole")
    return findings


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    root = os.path.abspath(parser.parse_args().root)
    slots = hook_slots(root)
    if not slots:
        print("no hook slot found in the stand-in's headers")
        return 1
    findings = stray_registrations(root, slots) + empty_slots(root) + whole_archive_links(root)
    if findings:
        print("\n".join(findings))
        return 1
    print(f"{len(slots)} hook slots, every one filled in {WIRING} alone: "
          + ", ".join(sorted(slots)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
