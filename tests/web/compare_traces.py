#!/usr/bin/env python3
"""The replay runner built for Node against the native one: each script played
by both, each in an empty folder of its own, must give the same trace, byte
for byte. On a difference, prints the first differing line with its neighbours.

  compare_traces.py --native RUNNER --node RUNNER.js --work DIR
                    [--generator PY:ARGS...] SCRIPT...
A generator (e.g. tools/gen/long_recall_game.py:3:hard) writes its script first.
"""
import argparse
import os
import shutil
import subprocess
import sys


def run(command, folder, trace):
    result = subprocess.run(command + ["--trace", trace], cwd=folder,
                            capture_output=True, text=True, timeout=600)
    return result.returncode, result.stderr


def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        if i >= len(la) or i >= len(lb) or la[i] != lb[i]:
            lo = max(0, i - 2)
            shown = []
            for j in range(lo, min(i + 3, max(len(la), len(lb)))):
                mark = ">" if j == i else " "
                na = la[j].decode(errors="replace") if j < len(la) else "(end)"
                nb = lb[j].decode(errors="replace") if j < len(lb) else "(end)"
                shown.append(f"{mark} {j + 1}: native {na!r}\n{mark} {j + 1}: node   {nb!r}")
            return "\n".join(shown)
    return "(same lines, different bytes)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--node", required=True)
    parser.add_argument("--node-binary", default="node")
    parser.add_argument("--work", required=True)
    parser.add_argument("--generator", action="append", default=[])
    parser.add_argument("scripts", nargs="*")
    args = parser.parse_args()
    args.native, args.node = os.path.abspath(args.native), os.path.abspath(args.node)

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    scripts = [os.path.abspath(s) for s in args.scripts]
    for entry in args.generator:
        tool, *tool_args = entry.split(":")
        name = "_".join([os.path.splitext(os.path.basename(tool))[0]] + tool_args) + ".txt"
        path = os.path.join(args.work, name)
        with open(path, "wb") as out:
            subprocess.run([sys.executable, tool] + tool_args, stdout=out, check=True)
        scripts.append(path)
    if not scripts:
        print("no scripts given", file=sys.stderr)
        return 2

    failures = 0
    for script in scripts:
        name = os.path.basename(script)
        traces = {}
        for side, command in (("native", [args.native]),
                              ("node", [args.node_binary, args.node])):
            folder = os.path.join(args.work, name + "." + side)
            os.makedirs(folder)
            trace = os.path.join(folder, "trace")
            status, err = run(command + [script], folder, trace)
            if status != 0 or not os.path.exists(trace):
                print(f"FAIL {name}: {side} runner exited {status}: {err.strip()}")
                failures += 1
                break
            with open(trace, "rb") as f:
                traces[side] = f.read()
        if len(traces) < 2:
            continue
        if traces["native"] != traces["node"]:
            print(f"FAIL {name}: traces differ\n" + first_difference(traces["native"], traces["node"]))
            failures += 1
        else:
            lines = traces["native"].count(b"\n")
            print(f"same {name}: {lines} lines")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
