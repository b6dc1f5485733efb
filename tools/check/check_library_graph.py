#!/usr/bin/env python3
"""Fails when the build's libraries depend on each other in a cycle.

usage: check_library_graph.py BUILD_DIR
Runs `cmake --graphviz` on the configured build and looks for a cycle among the
project's own libraries (br_*), so the layout stays a stack of folders.
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path


def main() -> int:
    build = Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory() as tmp:
        dot = Path(tmp) / "graph.dot"
        subprocess.run(["cmake", f"--graphviz={dot}", str(build)], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL)
        text = dot.read_text()
    labels = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)", shape = (?:octagon|pentagon|septagon|doubleoctagon|tripleoctagon|invtriangle|box)', text))
    libraries = {node: name for node, name in labels.items() if name.startswith("br_")}
    if not libraries:
        print("check_library_graph: no br_ libraries in the graph", file=sys.stderr)
        return 1
    edges = {node: set() for node in libraries}
    for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        if a in libraries and b in libraries:
            edges[a].add(b)
    state = {}

    def visit(node, path):
        state[node] = "open"
        for nxt in sorted(edges[node]):
            if state.get(nxt) == "open":
                cycle = path[path.index(nxt):] + [nxt]
                print("library cycle: " + " -> ".join(libraries[n] for n in cycle), file=sys.stderr)
                return False
            if nxt not in state and not visit(nxt, path + [nxt]):
                return False
        state[node] = "done"
        return True

    for node in sorted(libraries):
        if node not in state and not visit(node, [node]):
            return 1
    print(f"{len(libraries)} libraries, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
