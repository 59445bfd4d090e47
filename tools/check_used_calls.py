#!/usr/bin/env python3
"""Fails when a Win32 call that the POSIX stand-in declares has no caller.

Every function declared WINAPI in the stand-in's declarations (win32_api.h) is there for the
program or for the tests that build a console or file situation. A call that neither the
program's own code nor a test, fuzz target, benchmark or tool of the tests calls is dead
weight in the stand-in: this check names it. The stand-in's own uses of its calls do not
count; its definitions would otherwise make every call look used.

    check_used_calls.py --root SOURCE_DIR
"""
import argparse
import pathlib
import re
import sys

DECLARATION = re.compile(r"\bWINAPI\s+(\w+)\s*\(")
CALLERS = ("src/filter", "src/console", "src/files", "src/frame", "tests", "fuzz", "bench")
SOURCE_SUFFIXES = {".cpp", ".h"}


def declared_calls(header):
    return sorted(set(DECLARATION.findall(header.read_text(encoding="utf-8"))))


# Comments and string literals name calls without calling them.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.DOTALL)


def words_of_callers(root):
    """Every identifier in the callers' code: a call, or a function passed on by name."""
    words = set()
    for folder in CALLERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                text = NOT_CODE.sub(" ", path.read_text(encoding="utf-8", errors="replace"))
                words.update(re.findall(r"\b\w+\b", text))
    return words


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True, type=pathlib.Path)
    args = parser.parse_args()
    header = args.root / "src" / "platform" / "posix" / "win32_api.h"
    calls = declared_calls(header)
    if not calls:
        print(f"no WINAPI declaration found in {header}", file=sys.stderr)
        return 1
    used = words_of_callers(args.root)
    unused = [call for call in calls if call not in used]
    if unused:
        print("declared in the stand-in but called by neither the program nor the tests:")
        for call in unused:
            print(f"  {call}")
        return 1
    print(f"all {len(calls)} declared calls have a caller")
    return 0


if __name__ == "__main__":
    sys.exit(main())
