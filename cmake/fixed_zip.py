#!/usr/bin/env python3
"""Rewrites a zip in place so that the same files give the same bytes wherever and whenever it
is made: the entries in the order of their names, each dated SOURCE_DATE_EPOCH (as UTC, for a
zip's dates have no time zone), with mode 0755 (programs) or 0644 and nothing else about the
file that made it (no owner, no extra time fields), deflated at level 9.

  fixed_zip.py ZIP SOURCE_DATE_EPOCH
"""

import os
import stat
import sys
import time
import zipfile


def fixed_entries(path):
    """The zip's entries as (name, executable, bytes)."""
    with zipfile.ZipFile(path) as archive:
        return [(info.filename, bool((info.external_attr >> 16) & stat.S_IXUSR),
                 archive.read(info))
                for info in archive.infolist() if not info.is_dir()]


def main():
    path, epoch = sys.argv[1], int(sys.argv[2])
    date = time.gmtime(max(epoch, 315532800))[:6]  # a zip's dates start in 1980
    entries = sorted(fixed_entries(path))
    fixed = path + ".fixed"
    with zipfile.ZipFile(fixed, "w") as archive:
        for name, executable, data in entries:
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 3  # Unix: the mode below is read
            info.external_attr = (stat.S_IFREG | (0o755 if executable else 0o644)) << 16
            archive.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(fixed, path)


if __name__ == "__main__":
    main()
