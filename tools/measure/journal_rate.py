#!/usr/bin/env python3
"""Sizes and replay times of journals of real sessions.

    python3 tools/measure/journal_rate.py --replay build/beatrecall-replay J1.journal ...

For each journal: its size, the session's length (from its first to its last
tick), bytes a second, the largest `repeat`, how often a `repeat` follows a
`repeat`, and the time its replay takes per KB. With --worst N the first
journal is also replayed with N lines `repeat 1000` put in at the game-over
prompt (after the last `repeat` before the first save), the most work a
journal's bytes can ask for; its extra time per extra KB is printed.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

REPEAT_LIMIT = 1000


def replay_seconds(replay, path, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run([replay, "--trace", os.devnull, path], cwd=tempfile.gettempdir(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        took = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit(f"{path}: replay ended with status {done.returncode}: {done.stderr.strip()}")
        best = took if best is None else min(best, took)
    return best


def describe(lines):
    ticks = [int(l.split()[1]) for l in lines if l.startswith("tick ")]
    repeats = [int(l.split()[1]) for l in lines if l.startswith("repeat ")]
    after = sum(1 for a, b in zip(lines, lines[1:]) if a.startswith("repeat ") and b.startswith("repeat "))
    seconds = (ticks[-1] - ticks[0]) / 1000 if len(ticks) > 1 else 0
    return seconds, max(repeats, default=0), after


def with_worst_case(lines, count):
    save = next(i for i, l in enumerate(lines) if l.startswith("compose ") or l.startswith("save "))
    at = max(i for i in range(save) if lines[i].startswith("repeat "))
    return lines[:at + 1] + [f"repeat {REPEAT_LIMIT}"] * count + lines[at + 1:]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--replay", required=True, help="the beatrecall-replay binary")
    ap.add_argument("--runs", type=int, default=5, help="replays of each journal; the fastest counts")
    ap.add_argument("--worst", type=int, default=0, metavar="N")
    ap.add_argument("journals", nargs="+")
    args = ap.parse_args()
    args.replay = os.path.abspath(args.replay)
    args.journals = [os.path.abspath(j) for j in args.journals]

    print(f"{'journal':<28} {'KB':>7} {'s':>6} {'KB/s':>6} {'max rep':>7} {'rep>rep':>7} {'ms/KB':>6}")
    for path in args.journals:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        lines = text.splitlines()
        seconds, largest, after = describe(lines)
        kb = len(text.encode()) / 1000
        took = replay_seconds(args.replay, path, args.runs)
        rate = kb / seconds if seconds else float("nan")
        print(f"{os.path.basename(os.path.dirname(path)) + '/' + os.path.basename(path):<28} "
              f"{kb:7.1f} {seconds:6.1f} {rate:6.2f} {largest:7d} {after:7d} {1000 * took / kb:6.3f}")

    if args.worst:
        first = args.journals[0]
        with open(first, encoding="utf-8") as f:
            lines = f.read().splitlines()
        base = replay_seconds(args.replay, first, args.runs)
        with tempfile.NamedTemporaryFile("w", suffix=".journal", delete=False) as out:
            out.write("\n".join(with_worst_case(lines, args.worst)) + "\n")
        try:
            took = replay_seconds(args.replay, out.name, args.runs)
        finally:
            os.unlink(out.name)
        extra_kb = args.worst * len(f"repeat {REPEAT_LIMIT}\n") / 1000
        print(f"worst case: {args.worst} lines 'repeat {REPEAT_LIMIT}' ({extra_kb:.1f} KB) add "
              f"{took - base:.3f} s: {1000 * (took - base) / extra_kb:.2f} ms/KB")


if __name__ == "__main__":
    main()
