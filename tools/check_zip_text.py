#!/usr/bin/env python3
"""Checks the text files of a Windows zip: every line of each .txt in it ends with CR LF (no LF
alone, no CR alone, none left open at the end), so that every Windows editor, Notepad before
Windows 10 version 1809 too, shows its lines; and each file named with --same holds exactly the
bytes of the file given beside it.

  check_zip_text.py ZIP [--same NAME=FILE]...

Exits 1 naming each file that fails, 0 when all pass.
"""

import argparse
import sys
import zipfile


def line_end_faults(data):
    """What is wrong with the line ends of a text: empty when every line ends with CR LF."""
    faults = []
    bare_lf = data.count(b"\n") - data.count(b"\r\n")
    bare_cr = data.count(b"\r") - data.count(b"\r\n")
    if bare_lf:
        faults.append(f"{bare_lf} line(s) end with LF alone")
    if bare_cr:
        faults.append(f"{bare_cr} CR(s) without LF")
    if data and not data.endswith(b"\r\n"):
        faults.append("the last line has no line end")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("--same", action="append", default=[], metavar="NAME=FILE")
    arguments = parser.parse_args()
    with zipfile.ZipFile(arguments.zip) as archive:
        files = {info.filename.rsplit("/", 1)[-1]: archive.read(info)
                 for info in archive.infolist() if not info.is_dir()}
    failed = False
    texts = [name for name in files if name.lower().endswith(".txt")]
    if not texts:
        print(f"{arguments.zip} holds no .txt file", file=sys.stderr)
        failed = True
    for name in texts:
        for fault in line_end_faults(files[name]):
            print(f"{arguments.zip}: {name}: {fault}", file=sys.stderr)
            failed = True
    for pair in arguments.same:
        name, path = pair.split("=", 1)
        with open(path, "rb") as expected:
            if files.get(name) != expected.read():
                print(f"{arguments.zip}: {name} is not {path}", file=sys.stderr)
                failed = True
    if failed:
        return 1
    print(f"{arguments.zip}: {', '.join(sorted(texts))} end every line with CR LF")
    return 0


if __name__ == "__main__":
    sys.exit(main())
