#!/usr/bin/env python3
"""Fails when the program's translation units depend on each other in a cycle.

Reads the symbol tables of the program's object files with nm: a unit A depends on a unit B
when A uses a symbol that B alone defines (weak definitions, such as inline functions and
template instances, make no edge). Any cycle among the units of src/ is a failure, and so is a
cycle among the folders of src/platform/ or among the program's own folders (src/frame,
src/filter, src/console, src/files, src/base). Each cycle is reported with the edges that close it and the symbols behind them.

A unit named in the ratchet file (one path a line, '#' starts a comment) may still be in a
cycle; the check fails when such a unit is no longer in one, so that the list only shrinks.

usage: check_cycles.py --nm NM --build-root DIR [--ratchet FILE] OBJECT...
"""
import argparse
import collections
import os
import re
import subprocess
import sys

STRONG = set("TDBRC")  # defined in text, data, bss, read-only data, common
UNDEFINED = set("U")


def unit_name(path, build_root):
    """src/.../x.cpp for build/.../<dir>/CMakeFiles/<target>.dir/<rel>.o."""
    path = os.path.abspath(path)
    match = re.match(r"(.*)/CMakeFiles/[^/]+\.dir/(.*)\.o(bj)?$", path)
    if not match:
        return os.path.relpath(path, build_root)
    prefix = os.path.relpath(match.group(1), build_root)
    rel = match.group(2)
    return os.path.normpath(rel if prefix == "." else os.path.join(prefix, rel))


def read_symbols(nm, path):
    out = subprocess.run([nm, "-P", path], check=True, capture_output=True, text=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if kind.upper() in STRONG:
            if kind.isupper():
                defined.add(name)
        elif kind in UNDEFINED:
            used.add(name)
    return defined, used


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, iterative; returns the components of more than one node."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]
    for root in sorted(nodes):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def describe(component, edges, reasons, demangle):
    members = set(component)
    lines = []
    for source in component:
        for target in sorted(edges.get(source, ())):
            if target in members:
                symbols = sorted(reasons.get((source, target), ()))
                shown = ", ".join(demangle(symbols[:3])) + (" ..." if len(symbols) > 3 else "")
                lines.append(f"    {source} -> {target}: {shown}")
    return "\n".join(lines)


def platform_folder(unit):
    """The folder of a unit of the stand-in, or None."""
    return os.path.dirname(unit) if unit.startswith("src/platform/") else None


def program_folder(unit):
    """The top folder under src/ of a unit of the program's own code, or None."""
    parts = unit.split("/")
    if len(parts) < 3 or parts[0] != "src" or parts[1] == "platform":
        return None
    return "/".join(parts[:2])


def folder_cycles(label, folder, reasons):
    """Failures for the cycles among the folders that folder() gives the units."""
    folder_edges, folder_reasons = collections.defaultdict(set), collections.defaultdict(set)
    for (source, target), names in reasons.items():
        a, b = folder(source), folder(target)
        if a is None or b is None or a == b:
            continue
        folder_edges[a].add(b)
        folder_reasons[(a, b)].add(f"{os.path.basename(source)} -> {os.path.basename(target)}")
    folders = set(folder_edges) | {b for targets in folder_edges.values() for b in targets}
    return [f"folders of {label} code in a cycle: {', '.join(component)}\n"
            + describe(component, folder_edges, folder_reasons, lambda n: n)
            for component in strongly_connected(folders, folder_edges)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--build-root", required=True)
    parser.add_argument("--ratchet")
    parser.add_argument("objects", nargs="+")
    args = parser.parse_args()

    definers = collections.defaultdict(set)
    uses = {}
    for path in args.objects:
        unit = unit_name(path, args.build_root)
        defined, used = read_symbols(args.nm, path)
        for name in defined:
            definers[name].add(unit)
        uses[unit] = used

    edges, reasons = collections.defaultdict(set), collections.defaultdict(set)
    for unit, used in uses.items():
        for name in used:
            owners = definers.get(name, set())
            if len(owners) == 1:
                (owner,) = owners
                if owner != unit:
                    edges[unit].add(owner)
                    reasons[(unit, owner)].add(name)

    def demangle(names):
        if not names:
            return []
        filt = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
        return filt.stdout.split("\n")[: len(names)] if filt.returncode == 0 else names

    allowed = set()
    if args.ratchet:
        with open(args.ratchet) as lines:
            for line in lines:
                line = line.split("#", 1)[0].strip()
                if line:
                    allowed.add(line)

    failures = []
    in_cycle = set()
    for component in strongly_connected(set(uses), edges):
        in_cycle.update(component)
        if set(component) <= allowed:
            print(f"known cycle (ratchet), {len(component)} units:")
            print(describe(component, edges, reasons, demangle))
            continue
        failures.append(f"units in a cycle: {', '.join(component)}\n"
                        + describe(component, edges, reasons, demangle))

    for label, folder in (("src/platform/", platform_folder), ("the program's", program_folder)):
        failures += folder_cycles(label, folder, reasons)

    for unit in sorted(allowed - in_cycle):
        failures.append(f"{unit} is no longer in a cycle: take it off {args.ratchet}")

    if failures:
        print("\n\n".join(failures))
        return 1
    print(f"{len(uses)} units, no dependency cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
