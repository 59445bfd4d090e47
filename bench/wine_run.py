#!/usr/bin/env python3
"""Times the Windows program under Wine on a generated log: from the call sign to the end of
the run.

The log goes where Wine's LOCALAPPDATA is (the prefix's own AppData\\Local\\WSJT-X for the user
that runs this), the program runs in a pseudo-terminal of its own (Wine gives a console program
a console only in a terminal), and the keys are typed as an operator would: the call sign, Enter and N once the
prompt shows, then a key once "Press Any Key" shows. Wine's own start (before the prompt)
is not counted; the wineserver is started once before the first run. Prints each run's seconds
and the median.

Example (after `cmake --preset mingw && cmake --build --preset mingw` and a bench build for
calltrim_make_log):
  python3 bench/wine_run.py --program build/mingw/calltrim.exe \\
      --prefix build/mingw/wineprefix --maker build/bench/bench/calltrim_make_log --size 100M
"""

import argparse
import fcntl
import getpass
import os
import pty
import select
import statistics
import struct
import subprocess
import sys
import termios
import time


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="calltrim.exe")
    parser.add_argument("--prefix", required=True, help="the Wine prefix (made ready before)")
    parser.add_argument("--maker", required=True, help="calltrim_make_log")
    parser.add_argument("--size", default="100M")
    parser.add_argument("--target", default="K1ABC")
    parser.add_argument("--share", help="share of lines that mention the target (the maker's "
                        "default when not given)")
    parser.add_argument("--runs", type=int, default=5)
    return parser.parse_args()


def read_until(master, pid, wanted, limit=600.0):
    """Reads the terminal until `wanted` has been sent (ANSI sequences and all); the number of
    bytes read. Only the bytes that may hold a new `wanted` are kept and searched, so that the
    reading keeps up with the program however much it sends. Wine's own processes may keep the
    terminal open after the program ended, so the end of the program is looked for as well."""
    deadline = time.monotonic() + limit
    tail = b""
    count = 0
    while wanted not in tail:
        if time.monotonic() > deadline:
            raise RuntimeError(f"no {wanted!r} after {limit} s; last output: {tail[-2000:]!r}")
        ready, _, _ = select.select([master], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(master, 1 << 16)
                count += len(chunk)
                tail = tail[-len(wanted):] + chunk
                continue
            except OSError:
                pass
        ended, status = os.waitpid(pid, os.WNOHANG)
        if ended == pid:
            raise RuntimeError(f"the program ended (status {status}) before {wanted!r}; "
                               f"last output: {tail[-2000:]!r}")
    return count


def one_run(args, environment):
    pid, master = pty.fork()
    if pid == 0:
        loader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                              "wine-loader")
        os.execve(loader, [loader, os.path.abspath(args.program)], environment)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 132, 0, 0))
    read_until(master, pid, b"Look For:")
    time.sleep(0.5)  # Wine's console takes the keyboard once it has drawn the prompt
    started = time.perf_counter()
    os.write(master, args.target.lower().encode() + b"\rn")
    shown = read_until(master, pid, b"Press Any Key")
    seconds = time.perf_counter() - started
    os.write(master, b"x")
    try:
        while os.read(master, 1 << 16):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    os.close(master)
    return seconds, shown


def main():
    args = parse_arguments()
    prefix = os.path.abspath(args.prefix)
    environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", TERM="xterm-256color")
    folder = os.path.join(prefix, "drive_c", "users", getpass.getuser(), "AppData", "Local",
                          "WSJT-X")
    os.makedirs(folder, exist_ok=True)
    log = os.path.join(folder, "ALL.TXT")
    maker = [args.maker, log, "--bytes", args.size, "--target", args.target]
    if args.share is not None:
        maker += ["--share", args.share]
    subprocess.run(maker, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A wineserver that stays (it may run already); it must not hold this script's output.
    subprocess.run(["wineserver", "-p"], env=environment, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times = []
    try:
        for _ in range(args.runs):
            seconds, shown = one_run(args, environment)
            times.append(seconds)
            print(f"{seconds:.2f} s, {shown / 2**20:.1f} MiB sent to the terminal", flush=True)
    finally:
        for name in ("ALL.TXT", "ALL.TMP"):
            if os.path.exists(os.path.join(folder, name)):
                os.unlink(os.path.join(folder, name))
    print(f"{args.size} log under Wine: median {statistics.median(times):.2f} s "
          f"from the call sign to the end of the run ({args.runs} runs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
