#!/usr/bin/env python3
"""Two builds of the game side by side, at the same time, each under an Xvfb
of its own: CPU on the title, then in play (Space pressed, nobody answers).

    tools/measure/side_by_side.py OLD_GAME NEW_GAME [--loaded]

Six rounds, the order of start swapped every round; CPU is every thread's
time on a processor from /proc/PID/task/*/schedstat (no tick granularity).
--loaded pins both to cores 0 and 1 beside two busy loops. Sound goes through
SDL's disk driver. Prints each round and the medians; asserts nothing.
"""
import os, subprocess, sys, time, statistics
args = [a for a in sys.argv[1:] if a != "--loaded"]
if len(args) != 2:
    sys.exit(__doc__)
games = {"old": args[0], "new": args[1]}
pin = "--loaded" in sys.argv[1:]
def cpu(pid):
    # Nanoseconds on a CPU, every thread's (schedstat has no tick granularity).
    total = 0
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{t}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9
res = {k: {"title": [], "play": []} for k in games}
busy = [subprocess.Popen(["taskset", "-c", "0,1", "sh", "-c", "while :; do :; done"]) for _ in range(2 if pin else 0)]
try:
  for r in range(6):
    order = list(games) if r % 2 == 0 else list(reversed(games))
    xs, ps = {}, {}
    for i, k in enumerate(order):
        d = f":{93 + i}"
        xs[k] = subprocess.Popen(["Xvfb", d, "-screen", "0", "1024x768x24", "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    for i, k in enumerate(order):
        env = dict(os.environ, DISPLAY=f":{93 + i}", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
        cmd = (["taskset", "-c", "0,1"] if pin else []) + [games[k], "--data-dir", f"/tmp/side-by-side-{k}"]
        ps[k] = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(4)
    for phase, secs in (("title", 20), ("play", 14)):
        t0 = time.monotonic(); c0 = {k: cpu(p.pid) for k, p in ps.items()}
        time.sleep(secs)
        dt = time.monotonic() - t0
        for k, p in ps.items():
            res[k][phase].append(100 * (cpu(p.pid) - c0[k]) / dt)
        if phase == "title":
            for i, k in enumerate(order):
                subprocess.run(["xdotool", "key", "space"], env=dict(os.environ, DISPLAY=f":{93 + i}"))
            time.sleep(2)
    for p in ps.values(): p.kill(); p.wait()
    for x in xs.values(): x.kill(); x.wait()
    print(r, {k: {ph: round(v[-1], 2) for ph, v in d.items()} for k, d in res.items()}, flush=True)
finally:
  for b in busy: b.kill()
for ph in ("title", "play"):
    o, n = res["old"][ph], res["new"][ph]
    print(f"{ph}: old median {statistics.median(o):.2f} % ({min(o):.2f}-{max(o):.2f}), new median {statistics.median(n):.2f} % ({min(n):.2f}-{max(n):.2f}); new/old per round: {', '.join(f'{b/a:.2f}' for a, b in zip(o, n))}")
