#!/usr/bin/env python3
"""Replays every recorded journal and compares its trace, byte for byte,
with the trace the session itself wrote.

    check_recorded.py --replay PATH_TO_beatrecall-replay
                      [--node NODE --node-replay PATH_TO_beatrecall-replay.js]
                      FIXTURE_DIR WORK_DIR

For each FIXTURE_DIR/NAME.journal the expected trace is NAME.trace or
NAME.trace.gz. A session that shut down (its trace ends with `exit`, its
journal with `end`) must replay with status 0; one that did not (a web
page's session, which has no shut-down) with status 3, replayed to its last
line. Each replay runs in an empty folder of
its own under WORK_DIR, which must stay free of hiscore.sav: the best list
comes from the journal. Exit status 0 when every trace matches, 1 otherwise.
"""
import argparse
import difflib
import gzip
import os
import shutil
import subprocess
import sys


def expected_trace(fixtures, name):
    plain = os.path.join(fixtures, name + ".trace")
    packed = plain + ".gz"
    if os.path.exists(plain) and os.path.exists(packed):
        raise ValueError(f"both {name}.trace and {name}.trace.gz: which one is meant?")
    if os.path.exists(plain):
        with open(plain, "rb") as f:
            return f.read()
    if os.path.exists(packed):
        with gzip.open(packed, "rb") as f:
            return f.read()
    raise ValueError(f"no {name}.trace or {name}.trace.gz")


def journal_ends(path):
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        size = f.tell()
        f.seek(max(0, size - 16))
        tail = f.read()
    return tail.endswith(b"\nend\n") or tail.endswith(b"\nend\r\n")


def first_difference(want, got, context=3, limit=30):
    a = want.decode("utf-8", "replace").splitlines(keepends=True)
    b = got.decode("utf-8", "replace").splitlines(keepends=True)
    first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    lo = max(0, first - context)
    hi = first + context + 1
    diff = difflib.unified_diff(a[lo:hi], b[lo:hi], "recorded", "replayed", n=context)
    lines = [l if l.endswith("\n") else l + "\n" for l in diff]
    # Hunk numbers relative to the window: say where the window starts.
    note = (f"first difference at line {first + 1} "
            f"(recorded {len(a)} lines, {len(want)} bytes; replayed {len(b)} lines, {len(got)} bytes)\n")
    return note + "".join(lines[:limit])


def replay(runner, journal, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    out = os.path.join(folder, "replay.trace")
    result = subprocess.run(runner + ["--trace", out, os.path.abspath(journal)], cwd=folder,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    got = None
    if os.path.exists(out):
        with open(out, "rb") as f:
            got = f.read()
    left = sorted(set(os.listdir(folder)) - {"replay.trace"})
    return result.returncode, result.stdout + result.stderr, got, left


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--replay", required=True, help="the native beatrecall-replay")
    p.add_argument("--node", help="node, to run the runner built for Node as well")
    p.add_argument("--node-replay", help="beatrecall-replay.js")
    p.add_argument("fixtures")
    p.add_argument("work")
    args = p.parse_args()
    if bool(args.node) != bool(args.node_replay):
        p.error("--node and --node-replay go together")

    runners = [("native", [os.path.abspath(args.replay)])]
    if args.node:
        runners.append(("node", [args.node, os.path.abspath(args.node_replay)]))

    names = sorted(f[:-len(".journal")] for f in os.listdir(args.fixtures) if f.endswith(".journal"))
    if not names:
        print(f"no .journal files in {args.fixtures}")
        return 1
    os.makedirs(args.work, exist_ok=True)
    failures = 0
    for name in names:
        journal = os.path.join(args.fixtures, name + ".journal")
        try:
            want = expected_trace(args.fixtures, name)
        except ValueError as e:
            print(f"FAIL {name}: {e}")
            failures += 1
            continue
        # A session that shut down ends its trace with `exit` and its journal
        # with `end`, and replays with status 0; the page's sessions have
        # neither and replay with 3. The trace decides, so that a journal
        # that lost its end fails.
        shut_down = want.endswith(b"\nexit\n")
        status_wanted = 0 if shut_down else 3
        if journal_ends(journal) != shut_down:
            print(f"FAIL {name}: the journal {'lacks' if shut_down else 'has'} an end line, "
                  f"the trace {'ends' if shut_down else 'does not end'} with exit")
            failures += 1
            continue
        for label, runner in runners:
            status, said, got, left = replay(runner, journal, os.path.join(os.path.abspath(args.work), name, label))
            problems = []
            if status != status_wanted:
                problems.append(f"exit status {status}, expected {status_wanted}")
            if left:
                problems.append(f"the replay left {', '.join(left)} in its folder")
            if got is None:
                problems.append("no trace written")
            elif got != want:
                problems.append("the trace differs\n" + first_difference(want, got))
            if problems:
                failures += 1
                print(f"FAIL {name} ({label}): " + "; ".join(problems))
                if said.strip():
                    print("  runner said: " + said.decode("utf-8", "replace").strip())
            else:
                print(f"ok   {name} ({label}): {len(want)} bytes, status {status}")
    print(f"{len(names)} journals, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
