#!/usr/bin/env python3
"""Counts the includes that go up the folder stack, and the include cycles.

usage: tools/dev/include_report.py [--check] [SRC_DIR]   (default: src)
The folders rank base < sound < store < game < render < flow < app (a
subfolder with its folder); an upward include is a quoted include from a file
to a header of a higher folder. Cycles are counted among headers (a header
that includes itself through others), among the files of one name (x.h with
x.cpp), and among the top folders. With --check, exits 1 when there is an
upward include or a folder cycle.
"""
import itertools
import re
import sys
from collections import Counter, defaultdict
from pathlib import Path

RANK = {"base": 0, "sound": 1, "store": 2, "game": 3, "render": 4, "flow": 5, "app": 6}


def includes(src):
    found = {}
    for f in sorted(src.rglob("*")):
        if f.suffix in (".h", ".cpp"):
            rel = f.relative_to(src).as_posix()
            found[rel] = re.findall(r'^\s*#\s*include\s+"([^"]+)"', f.read_text(), re.M)
    return found


def top(path):
    return path.split("/")[0]


def strongly_connected(graph):
    """The components of more than one node, or of a node that reaches itself."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = itertools.count()

    def visit(v):
        index[v] = low[v] = next(counter)
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1 or v in graph.get(v, ()):
                out.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def simple_cycles(graph):
    """Every elementary cycle, each once (from its smallest node)."""
    cycles = []

    def walk(start, node, path):
        for nxt in sorted(graph.get(node, ())):
            if nxt == start:
                cycles.append(path[:])
            elif nxt > start and nxt not in path:
                walk(start, nxt, path + [nxt])

    for start in sorted(graph):
        walk(start, start, [start])
    return cycles


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    src = Path(args[0] if args else "src")

    found = includes(src)
    up = Counter()
    for f, heads in found.items():
        for h in heads:
            a, b = top(f), top(h)
            if a in RANK and b in RANK and RANK[b] > RANK[a]:
                up[f"{a} -> {b}"] += 1
    print(f"upward includes: {sum(up.values())}")
    for edge, n in sorted(up.items()):
        print(f"  {edge}: {n}")

    headers = {f: [h for h in heads if h.endswith(".h")] for f, heads in found.items() if f.endswith(".h")}
    print(f"header include cycles: {len(strongly_connected(headers))}")
    stems = defaultdict(set)
    for f, heads in found.items():
        a = Path(f).with_suffix("").as_posix()
        stems[a] |= {Path(h).with_suffix("").as_posix() for h in heads} - {a}
    comps = strongly_connected(stems)
    print(f"cycles among the files of one name: {len(comps)}")
    for c in comps:
        print("  " + " <-> ".join(c))
    folders = defaultdict(set)
    for f, heads in found.items():
        folders[top(f)] |= {top(h) for h in heads} - {top(f)}
    cycles = simple_cycles(folders)
    print(f"folder cycles: {len(cycles)}")
    for c in cycles:
        print("  " + " -> ".join(c + [c[0]]))
    unknown = sorted({top(f) for f in found} - set(RANK))
    if unknown:
        print(f"folders with no rank: {', '.join(unknown)}")
    return 1 if check and (up or cycles or unknown) else 0


if __name__ == "__main__":
    sys.exit(main())
