#!/usr/bin/env python3
"""Fails when an #include of the POSIX stand-in points up its layers or into another layer's
internals.

The stand-in (src/platform/posix/) is a stack of layer folders, given bottom first. A file of a
layer may include the headers of its own layer and of the layers below it, and the headers at
the stand-in's top (win32_api.h). A header in a layer's internal/ folder is that layer's own: no
other layer includes it. The test library (testing/) sits above every layer, and no layer
includes it. Outside the stand-in, only src/platform/win32.h includes it: the program's own code
reaches the system through that header alone.

Each finding names the including file, the line and the header.

usage: check_layers.py --src DIR LAYER...
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".cpp", ".h")


def includes(path):
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def resolve(src, including, name):
    """The included file as a path relative to src/, or None when it is not in src/."""
    for base in (os.path.dirname(including), src):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, src)
    return None


def place(path):
    """(layer, internal) for a path under platform/posix/, (None, False) for its top files."""
    parts = path.split(os.sep)
    if parts[:2] != ["platform", "posix"] or len(parts) < 4:
        return None, False
    return parts[2], len(parts) > 4 and parts[3] == "internal"


def check_file(src, path, order):
    findings = []
    rel = os.path.relpath(path, src)
    in_stand_in = rel.startswith(os.path.join("platform", "posix") + os.sep)
    layer, _ = place(rel) if in_stand_in else (None, False)
    for number, name in includes(path):
        target = resolve(src, path, name)
        if target is None or not target.startswith(os.path.join("platform", "posix") + os.sep):
            continue
        where = f"{rel}:{number}: includes {target}"
        if not in_stand_in:
            if rel != os.path.join("platform", "win32.h"):
                findings.append(f"{where}: the program reaches the stand-in only through "
                                "platform/win32.h")
            continue
        if layer == "testing" or layer is None:
            continue
        target_layer, internal = place(target)
        if target_layer is None:
            continue
        if target_layer not in order:
            findings.append(f"{where}: {target_layer} is no layer of the stand-in")
        elif order[target_layer] > order[layer]:
            findings.append(f"{where}: {target_layer} is above {layer}")
        elif internal and target_layer != layer:
            findings.append(f"{where}: the internal header of the layer {target_layer}")
    return findings


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True)
    parser.add_argument("layers", nargs="+")
    args = parser.parse_args()
    src = os.path.abspath(args.src)
    order = {layer: index for index, layer in enumerate(args.layers)}

    stand_in = os.path.join(src, "platform", "posix")
    findings = []
    for entry in sorted(os.listdir(stand_in)):
        if os.path.isdir(os.path.join(stand_in, entry)) and entry not in order \
                and entry != "testing":
            findings.append(f"platform/posix/{entry}: a folder that is no layer of the stand-in")
    checked = 0
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith(SOURCES):
                checked += 1
                findings += check_file(src, os.path.join(folder, name), order)
    if findings:
        print("\n".join(findings))
        return 1
    print(f"{checked} files, every include of the stand-in points down its layers: "
          + " < ".join(args.layers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
