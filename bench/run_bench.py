#!/usr/bin/env python3
"""Whole-process benchmark: calltrim against grep and cat on the same cached log.

Makes (once) a generated WSJT-X log with calltrim_make_log, then runs, interleaved and several
times over, on that same file in the page cache:

  quiet     screen output off: calltrim with its keys typed ahead into a pseudo-terminal and
            standard output and error on /dev/null; the grep pipeline
            `grep -F CALL log | grep -vF 'CQ CALL' > file`; the same with ripgrep,
            `rg -F CALL log | rg -vF 'CQ CALL' > file` (when `rg` is installed; Debian package
            `ripgrep`); and `cat log > /dev/null`.
  terminal  every program prints into a pseudo-terminal that this script drains as fast as it
            can: calltrim showing its selected lines, and the grep pipeline printing the same
            lines, and so does the ripgrep pipeline. (Only with --terminal.)

Each program runs under GNU time (/usr/bin/time, Debian package `time`) for its peak resident
set size and CPU time. The script prints the median wall time of each program and its ratio to
the grep pipeline, the median CPU time (user + system; the pipeline's two greps added up, so a
busy machine disturbs this figure less than the wall time) and its ratio, and the peak RSS; it checks that calltrim's ALL.TMP equals the grep pipeline's output
byte for byte, and so the ripgrep pipeline's. Exit code 1 when the outputs differ or a run fails.

Example:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DCALLTRIM_BENCHMARKS=ON
  cmake --build build/bench -j2
  python3 bench/run_bench.py --build build/bench --size 1G --runs 5 --terminal
"""

import argparse
import errno
import filecmp
import fcntl
import os
import shlex
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import time

GNU_TIME = "/usr/bin/time"
ENVIRONMENT = {
    "PATH": "/usr/local/bin:/usr/bin:/bin",
    "LANG": "C.UTF-8",
    "LC_ALL": "C.UTF-8",
    "TERM": "xterm-256color",
}


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/bench",
                        help="build folder with calltrim and calltrim_make_log")
    parser.add_argument("--before", metavar="BUILD",
                        help="also time the calltrim of this build folder (an earlier version), "
                             "interleaved with the others")
    parser.add_argument("--work", default="/tmp/calltrim-bench",
                        help="folder for the log and the outputs")
    parser.add_argument("--size", default="1G", help="log size (bytes, or with K, M, G)")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--target", default="K1ABC", help="the call sign looked for")
    parser.add_argument("--share", default="0.0035",
                        help="share of lines that mention the target call")
    parser.add_argument("--runs", type=int, default=5, help="runs of each program")
    parser.add_argument("--terminal", action="store_true",
                        help="also run with every program printing into a pseudo-terminal")
    parser.add_argument("--rows", type=int, default=50)
    parser.add_argument("--columns", type=int, default=132)
    return parser.parse_args()


# --- the log ------------------------------------------------------------------------------------

def prepare_log(args, folder):
    """Generates the log unless one made with the same parameters is there already."""
    log = os.path.join(folder, "WSJT-X", "ALL.TXT")
    stamp = os.path.join(folder, "log-parameters")
    parameters = f"{args.size} {args.seed} {args.target} {args.share}\n"
    if os.path.exists(log) and os.path.exists(stamp) and open(stamp).read() == parameters:
        return log
    os.makedirs(os.path.dirname(log), exist_ok=True)
    maker = os.path.join(args.build, "bench", "calltrim_make_log")
    print(f"generating {args.size} log ...", file=sys.stderr)
    subprocess.run([maker, log, "--bytes", args.size, "--seed", args.seed, "--target",
                    args.target, "--share", args.share], check=True)
    with open(stamp, "w") as out:
        out.write(parameters)
    return log


def warm_cache(log):
    with open(log, "rb") as source:
        while source.read(1 << 22):
            pass


# --- running one program ----------------------------------------------------------------------

def open_terminal(rows, columns):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return master, slave


def start(command, stdin, stdout, stderr, terminal=None):
    """Forks and execs command under GNU time; the child gets `terminal` as its controlling
    terminal when one is given. Returns the pid and the file GNU time writes its figures to."""
    figures = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"calltrim-bench-time-{os.getpid()}")
    argv = [GNU_TIME, "-f", "%M %U %S", "-o", figures] + command
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            if terminal is not None:
                fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
            os.dup2(stdin, 0)
            os.dup2(stdout, 1)
            os.dup2(stderr, 2)
            os.closerange(3, 1024)
            os.execve(argv[0], argv, ENVIRONMENT)
        finally:
            os._exit(127)
    return pid, figures


def finish(pid, figures, started, drain=None):
    """Waits for the program (draining its terminal meanwhile); returns seconds, exit code,
    peak RSS in KiB, bytes shown on the terminal, and CPU seconds (user + system, all its
    processes)."""
    shown = 0
    if drain is not None:
        shown = drain_terminal(drain, pid)
    _, status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - started
    with open(figures) as source:
        rss, user, system = source.read().split()[-3:]
    os.unlink(figures)
    cpu = float(user) + float(system)
    return seconds, os.waitstatus_to_exitcode(status), int(rss), shown, cpu


def drain_terminal(master, pid):
    """Reads everything the program writes to its terminal as fast as it comes, until every
    process holding the terminal has ended (the read then fails with EIO)."""
    total = 0
    while True:
        try:
            data = os.read(master, 1 << 16)
        except OSError as error:
            if error.errno == errno.EIO:
                return total
            raise
        if not data:
            return total
        total += len(data)


def run_calltrim(args, calltrim, folder, shown):
    """calltrim with the call sign, Enter, the answer N and the final key typed ahead."""
    master, slave = open_terminal(args.rows, args.columns)
    os.write(master, (args.target.lower() + "\rnx").encode())
    command = ["/usr/bin/env", f"LOCALAPPDATA={folder}", calltrim]
    null = os.open(os.devnull, os.O_RDWR)
    output = slave if shown else null
    started = time.perf_counter()
    pid, figures = start(command, slave, output, output, terminal=slave)
    os.close(slave)
    result = finish(pid, figures, started, drain=master)
    os.close(master)
    os.close(null)
    return result


def run_shell(args, pipeline, shown):
    """A shell pipeline, with its standard output in a pseudo-terminal when shown."""
    null = os.open(os.devnull, os.O_RDWR)
    if not shown:
        started = time.perf_counter()
        pid, figures = start(["/bin/sh", "-c", pipeline], null, null, null)
        result = finish(pid, figures, started)
        os.close(null)
        return result
    master, slave = open_terminal(args.rows, args.columns)
    started = time.perf_counter()
    pid, figures = start(["/bin/sh", "-c", pipeline], null, slave, slave, terminal=slave)
    os.close(slave)
    result = finish(pid, figures, started, drain=master)
    os.close(master)
    os.close(null)
    return result


# --- the comparison -----------------------------------------------------------------------------

def grep_pipeline(args, log):
    call = shlex.quote(args.target)
    marker = shlex.quote("CQ " + args.target)
    return f"grep -F {call} {shlex.quote(log)} | grep -vF {marker}"


def ripgrep_pipeline(args, log):
    """The same lines as the grep pipeline, from ripgrep: fixed strings, no colour, no line
    numbers, and no file name, as for grep given a single file. Read rather than mapped: on a
    log in the page cache, mapping it costs ripgrep more than reading it (0.9-1.2 s against
    0.3 s for 1 GiB here), and the faster of its two ways is the one to measure against."""
    call = shlex.quote(args.target)
    marker = shlex.quote("CQ " + args.target)
    options = "--no-config --no-mmap --color never --no-line-number --no-filename --no-heading"
    return f"rg {options} -F {call} {shlex.quote(log)} | rg {options} -vF {marker}"


def measure(args, programs):
    """Runs each program args.runs times, interleaved, the order rotating from round to round.
    Returns {name: [(seconds, exit code, rss, bytes shown, cpu seconds), ...]}."""
    results = {name: [] for name, _ in programs}
    for round_number in range(args.runs):
        shift = round_number % len(programs)
        for name, run in programs[shift:] + programs[:shift]:
            outcome = run()
            if outcome[1] != 0:
                raise RuntimeError(f"{name} ended with exit code {outcome[1]}")
            results[name].append(outcome)
    return results


def report(title, results, baseline):
    base = statistics.median(r[0] for r in results[baseline])
    print(f"\n{title}")
    base_cpu = statistics.median(r[4] for r in results[baseline])
    print("| program | median s | min s | max s | / grep pipeline | CPU s | CPU / grep pipeline "
          "| peak RSS MiB | shown MiB |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, runs in results.items():
        seconds = [r[0] for r in runs]
        median = statistics.median(seconds)
        cpu = statistics.median(r[4] for r in runs)
        rss = max(r[2] for r in runs) / 1024
        shown = statistics.median(r[3] for r in runs) / (1 << 20)
        print(f"| {name} | {median:.3f} | {min(seconds):.3f} | {max(seconds):.3f} | "
              f"{median / base:.2f} | {cpu:.2f} | {cpu / base_cpu:.2f} | {rss:.1f} | "
              f"{shown:.1f} |")


def outputs_agree(folder, expected, ripgrep_output=None):
    copy = os.path.join(folder, "WSJT-X", "ALL.TMP")
    same = filecmp.cmp(copy, expected, shallow=False)
    lines = sum(1 for _ in open(expected, "rb"))
    print(f"\nALL.TMP {'equals' if same else 'DIFFERS FROM'} the grep pipeline's output "
          f"({os.path.getsize(expected)} bytes, {lines} lines)")
    if ripgrep_output is not None:
        agree = filecmp.cmp(ripgrep_output, expected, shallow=False)
        print(f"the ripgrep pipeline's output {'equals' if agree else 'DIFFERS FROM'} it")
        same = same and agree
    return same


def main():
    args = parse_arguments()
    calltrim = os.path.abspath(os.path.join(args.build, "calltrim"))
    folder = os.path.abspath(args.work)
    log = prepare_log(args, folder)
    expected = os.path.join(folder, "grep-output")
    warm_cache(log)
    size = os.path.getsize(log)
    print(f"log {log}: {size / (1 << 20):.0f} MiB, {args.runs} runs each, medians")

    pipeline = grep_pipeline(args, log)
    ripgrep = ripgrep_pipeline(args, log) if shutil.which("rg") else None
    ripgrep_output = os.path.join(folder, "ripgrep-output") if ripgrep else None
    before = os.path.abspath(os.path.join(args.before, "calltrim")) if args.before else None
    quiet = [
        ("calltrim", lambda: run_calltrim(args, calltrim, folder, shown=False)),
        ("grep -F CALL | grep -vF 'CQ CALL'",
         lambda: run_shell(args, f"{pipeline} > {shlex.quote(expected)}", shown=False)),
    ]
    if before:
        quiet.append(("calltrim (before)",
                      lambda: run_calltrim(args, before, folder, shown=False)))
    if ripgrep:
        quiet.append(("rg -F CALL | rg -vF 'CQ CALL'",
                      lambda: run_shell(args, f"{ripgrep} > {shlex.quote(ripgrep_output)}",
                                        shown=False)))
    quiet += [
        ("cat log > /dev/null",
         lambda: run_shell(args, f"cat {shlex.quote(log)} > /dev/null", shown=False)),
    ]
    results = measure(args, quiet)
    report("Screen output off (stdout and stderr on /dev/null)", results,
           "grep -F CALL | grep -vF 'CQ CALL'")
    if before:  # the copy checked is this build's, whichever program ran last
        run_calltrim(args, calltrim, folder, shown=False)
    same = outputs_agree(folder, expected, ripgrep_output)

    if args.terminal:
        shown = [
            ("calltrim", lambda: run_calltrim(args, calltrim, folder, shown=True)),
            ("grep -F CALL | grep -vF 'CQ CALL'", lambda: run_shell(args, pipeline, shown=True)),
        ]
        if before:
            shown.append(("calltrim (before)",
                          lambda: run_calltrim(args, before, folder, shown=True)))
        if ripgrep:
            shown.append(("rg -F CALL | rg -vF 'CQ CALL'",
                          lambda: run_shell(args, ripgrep, shown=True)))
        results = measure(args, shown)
        report(f"Printing into a {args.columns}x{args.rows} pseudo-terminal drained at full "
               f"speed", results, "grep -F CALL | grep -vF 'CQ CALL'")
        if before:
            run_calltrim(args, calltrim, folder, shown=False)
        same = outputs_agree(folder, expected) and same
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
