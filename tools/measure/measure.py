#!/usr/bin/env python3
"""Measures the game against its floor, side by side, under Xvfb.

The floor (br_floor) is a bare 300 x 150 window filled and presented every
25 ms on a fixed schedule with SDL_Delay; with --synth it runs the game's
synthesizer too. br_frame_watch runs each program, times its window's frames
from outside, presses Space once between the title stretch and the play
stretch, and asks the window to close. The game and the floor alternate, run
after run, and every figure is printed with its ratio to the floor's.

    tools/measure/measure.py [--build DIR] [--runs N] [--seconds S] [--loaded] [--starts N]

  --loaded     pin the game and the floor to cores 0 and 1 beside two busy
               loops there (the X server and the watcher run on the other cores)
  --together   run the game and the floor at the same time, each under an X
               server and a watcher of its own, so that the same busy loops
               and the same host take from both (without it they alternate)
  --starts N   also start each program N times, alternating, and count the
               stalls: start-ups whose first frame came after 2 s or never, or
               that did not end when asked to close
  --silent     also measure both without sound (no audio driver for the game,
               no synthesizer for the floor)
  --wayland    measure the title under weston instead (native Wayland, weston
               on its X11 back end inside an Xvfb, one each): the game's CPU,
               peak RSS and threads against br_floor --renderer (its 300 x 150
               image through SDL's renderer) and against the game on X11;
               --scale N for all; with sound as above, or with --silent none
  --seconds S  length of the title stretch and of the play stretch (20, at
               most 24: a game nobody answers ends then). The p99 of a stretch
               of 20 s is its 8th longest frame; of 10 s only the 4th, which
               one unlucky wake-up moves by milliseconds

The machine's own steal time on the program's cores (a virtual machine's
processors taken by its host) is printed beside each run: a run with steal
is a run where neither program had the cores it was given.

Sound goes through SDL's disk driver, which keeps a real device's pace.
"""
import argparse
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FIGURES = [  # name, label, unit
    ("first_frame_ms", "first frame", "ms"),
    ("title_cpu_pct", "CPU on the title", "% of a core"),
    ("title_fps", "title frames", "a second"),
    ("title_median_ms", "title frame median", "ms"),
    ("title_p99_ms", "title frame p99", "ms"),
    ("play_cpu_pct", "CPU in play", "% of a core"),
    ("play_fps", "play frames", "a second"),
    ("play_median_ms", "play frame median", "ms"),
    ("play_p99_ms", "play frame p99", "ms"),
    ("peak_rss_kb", "peak RSS", "kB"),
    ("steal_pct", "host's steal, its cores", "% of their time"),
]


def steal_ticks(cores):
    """The steal time of the given cores (None: all), in clock ticks."""
    total = 0
    with open("/proc/stat") as f:
        for line in f:
            name, *values = line.split()
            if not name.startswith("cpu") or name == "cpu":
                continue
            if cores is None or int(name[3:]) in cores:
                total += int(values[7]) if len(values) > 7 else 0
    return total


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.work = tempfile.mkdtemp(prefix="br_measure_")
        self.cores = os.cpu_count() or 1
        self.others = f"2-{self.cores - 1}" if self.cores > 3 else None
        self.xvfbs = []
        self.envs = {}
        self.busy = []

    def start_x_server(self):
        xvfb = ["Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp",
                # Xvfb's smart scheduler would hold clients back in time slices.
                "-dumbSched"]
        server = subprocess.Popen(self.pinned_away(xvfb), stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        self.xvfbs.append(server)
        display = server.stdout.readline().strip()
        if not display:
            sys.exit("measure.py: Xvfb did not start")
        env = dict(os.environ, DISPLAY=":" + display, SDL_VIDEODRIVER="x11")
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def start(self):
        # Together, each program has a display of its own, where the watcher's
        # Space reaches it and no other.
        self.envs["game"] = self.start_x_server()
        self.envs["floor"] = self.start_x_server() if self.args.together else self.envs["game"]
        if self.args.loaded:
            for _ in range(2):
                self.busy.append(subprocess.Popen(["taskset", "-c", "0,1", "sh", "-c",
                                                   "while :; do :; done"]))

    def stop(self):
        for p in self.busy:
            p.kill()
            p.wait()
        for server in self.xvfbs:
            server.kill()
            server.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def pinned_away(self, cmd):
        return ["taskset", "-c", self.others] + cmd if self.args.loaded and self.others else cmd

    def pinned(self, cmd):
        return ["taskset", "-c", "0,1"] + cmd if self.args.loaded else cmd

    def launch(self, program, sound, watch_options):
        """Starts one program under the watcher."""
        env = dict(self.envs[program])
        if sound:
            env.update(SDL_AUDIODRIVER="disk",
                       SDL_DISKAUDIOFILE=os.path.join(self.work, f"audio-{program}.raw"))
        else:
            env["SDL_AUDIODRIVER"] = "none"  # no such driver: the game plays silently
        if program == "game":
            cmd, pixel = [os.path.join(self.build, "beatrecall")], "60,97=0,0,128"
        else:
            cmd = [os.path.join(self.build, "br_floor")] + (["--synth"] if sound else [])
            pixel = "150,75=0,0,128"
        watch = [os.path.join(self.build, "br_frame_watch"), "--first", pixel] + watch_options
        return subprocess.Popen(self.pinned_away(watch + ["--"] + self.pinned(cmd)), env=env,
                                cwd=self.work, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)

    def run(self, programs, sound, watch_options):
        """Runs the programs under their watchers, one after the other or
        together; the figures of each by name (None: none)."""
        cores = {0, 1} if self.args.loaded else None
        batches = [programs] if self.args.together else [[p] for p in programs]
        results = {}
        for batch in batches:
            steal_before, wall_before = steal_ticks(cores), time.monotonic()
            watchers = {p: self.launch(p, sound, watch_options) for p in batch}
            outputs = {p: w.communicate()[0] for p, w in watchers.items()}
            ticks = steal_ticks(cores) - steal_before
            core_seconds = (time.monotonic() - wall_before) * (len(cores) if cores else self.cores)
            for p, w in watchers.items():
                figures = {"status": w.returncode,
                           "steal_pct": 100 * ticks / os.sysconf("SC_CLK_TCK") / core_seconds}
                for line in outputs[p].splitlines():
                    name, _, value = line.partition(" ")
                    try:
                        figures[name] = float(value)
                    except ValueError:
                        figures[name] = None
                results[p] = figures
        return results


def ratio(a, b):
    if a is None or b is None or b == 0:
        return "-"
    return f"{a / b:.2f}x"


def fmt(v):
    if v is None:
        return "none"
    if abs(v) >= 1000:
        return f"{v:.0f}"
    return f"{v:.3g}" if abs(v) < 10 else f"{v:.2f}" if abs(v) < 100 else f"{v:.1f}"


def table(title, game, floor):
    print(f"\n{title}")
    print(f"  {'figure':<22}{'game':>10}{'floor':>10}{'ratio':>8}")
    for name, label, unit in FIGURES:
        if name in game or name in floor:
            g, f = game.get(name), floor.get(name)
            print(f"  {label:<22}{fmt(g):>10}{fmt(f):>10}{ratio(g, f):>8}   {unit}")


def summary(title, runs):
    print(f"\n{title}, over {len(runs)} runs (min - max)")
    print(f"  {'figure':<22}{'game':>20}{'floor':>20}{'ratio':>16}")
    for name, label, unit in FIGURES:
        gs = [g[name] for g, _ in runs if g.get(name) is not None]
        fs = [f[name] for _, f in runs if f.get(name) is not None]
        rs = [g[name] / f[name] for g, f in runs
              if g.get(name) is not None and f.get(name) not in (None, 0)]
        if not gs and not fs:
            continue
        span = lambda v: f"{fmt(min(v))} - {fmt(max(v))}" if v else "none"
        rspan = f"{min(rs):.2f} - {max(rs):.2f}x" if rs else "-"
        print(f"  {label:<22}{span(gs):>20}{span(fs):>20}{rspan:>16}   {unit}")


STALL_MS = 2000  # ten times a usual start-up


def starts(bench, n):
    print(f"\n{n} start-ups each, alternating (first frame, then a close request)")
    firsts = {"game": [], "floor": []}
    stalls = {"game": 0, "floor": 0}
    options = ["--title", "0", "--play", "0", "--settle", "0.2", "--timeout", "20"]
    for _ in range(n):
        for program in firsts:
            r = bench.run([program], True, options)[program]
            first = r.get("first_frame_ms")
            if first is not None:
                firsts[program].append(first)
            if r["status"] != 0 or first is None or first > STALL_MS:
                stalls[program] += 1
    for program, f in firsts.items():
        line = f"  {program:<6} stalls {stalls[program]} of {n}"
        if f:
            line += f"; first frame median {statistics.median(f):.0f} ms, max {max(f):.0f} ms"
        print(line)
    if firsts["game"] and firsts["floor"]:
        print("  first frame median, game / floor with synthesizer: "
              f"{statistics.median(firsts['game']) / statistics.median(firsts['floor']):.2f}x")


def display_module():
    """tests/desktop_stack/display.py, the weston the desktop-stack tests use."""
    here = os.path.dirname(os.path.abspath(__file__))
    while not os.path.exists(os.path.join(here, "tests", "desktop_stack", "display.py")):
        if os.path.dirname(here) == here:
            sys.exit("measure.py: no tests/desktop_stack/display.py above it")
        here = os.path.dirname(here)
    sys.path.insert(0, os.path.join(here, "tests", "desktop_stack"))
    import display
    return display


def cpu_seconds(pid):
    """User and system time of a process, its threads included."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_and_threads(pid):
    """Peak RSS in MB and the thread count of a running process."""
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.split()
    return int(fields["VmHWM"][0]) / 1024, int(fields["Threads"][0])


def wayland_title(args, build, display):
    """CPU, peak RSS and threads on the title: the game and its floor, each under a
    weston of its own, and the game under an X server."""
    probe = os.path.join(build, "br_window_probe")
    cmds = {"game": [os.path.join(build, "beatrecall"), "--scale", str(args.scale)],
            "floor": [os.path.join(build, "br_floor"), "--renderer", "--scale", str(args.scale)],
            "game on X11": [os.path.join(build, "beatrecall"), "--scale", str(args.scale)]}
    kinds = {"game": "wayland", "floor": "wayland", "game on X11": "x11"}
    work = tempfile.mkdtemp(prefix="br_measure_")
    # As on X11: sound through SDL's disk driver, the floor with the game's synthesizer; with
    # --silent neither has any.
    if args.silent:
        env_of = lambda name: {"SDL_AUDIODRIVER": "none"}
    else:
        cmds["floor"].append("--synth")
        env_of = lambda name: {"SDL_AUDIODRIVER": "disk",
                               "SDL_DISKAUDIOFILE": os.path.join(work, f"audio-{name}.raw")}
    pin = (lambda c: ["taskset", "-c", "0,1"] + c) if args.loaded else (lambda c: c)
    busy = [subprocess.Popen(["taskset", "-c", "0,1", "sh", "-c", "while :; do :; done"])
            for _ in range(2 if args.loaded else 0)]
    batches = [list(cmds)] if args.together else [[name] for name in cmds]
    results = {name: [] for name in cmds}
    memory = {name: [] for name in cmds}  # (peak RSS in MB, threads)
    try:
        for _ in range(args.runs):
            for batch in batches:
                with contextlib.ExitStack() as stack:
                    running = {}
                    for name in batch:
                        d = stack.enter_context(display.Display(kinds[name], probe=probe))
                        env = dict(d.game_env(), **env_of(name))
                        p = subprocess.Popen(pin(cmds[name]), env=env, cwd=work,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                        running[name] = (d, p)
                    for d, _ in running.values():
                        d.find_game_window(timeout=30)
                    time.sleep(1)
                    before = {n: (cpu_seconds(p.pid), time.monotonic()) for n, (_, p) in running.items()}
                    time.sleep(args.seconds)
                    for n, (d, p) in running.items():
                        used, t0 = before[n]
                        results[n].append(100 * (cpu_seconds(p.pid) - used) / (time.monotonic() - t0))
                        memory[n].append(peak_rss_and_threads(p.pid))
                    for d, p in running.values():
                        d.close_game()
                        try:
                            p.wait(10)
                        except subprocess.TimeoutExpired:
                            p.kill()
                            p.wait()
            g, f, x = results["game"][-1], results["floor"][-1], results["game on X11"][-1]
            print(f"  CPU on the title: game {fmt(g)} %, floor {fmt(f)} %, {ratio(g, f)};"
                  f" the game on X11 {fmt(x)} %, {ratio(g, x)}")
            for n in cmds:
                rss, threads = memory[n][-1]
                print(f"    {n}: peak RSS {rss:.1f} MB, {threads} threads")
    finally:
        for b in busy:
            b.kill()
            b.wait()
        shutil.rmtree(work, ignore_errors=True)
    g, f, x = results["game"], results["floor"], results["game on X11"]
    print(f"\nCPU on the title under weston, over {args.runs} runs (% of a core): "
          f"game {fmt(min(g))} - {fmt(max(g))}, floor {fmt(min(f))} - {fmt(max(f))}, "
          f"median ratio {statistics.median(a / b for a, b in zip(g, f)):.2f}x; "
          f"the game on X11 {fmt(min(x))} - {fmt(max(x))}, "
          f"median ratio {statistics.median(a / b for a, b in zip(g, x)):.2f}x")
    wl, xr = [m[0] for m in memory["game"]], [m[0] for m in memory["game on X11"]]
    print(f"peak RSS: the game under weston {min(wl):.1f} - {max(wl):.1f} MB, on X11 "
          f"{min(xr):.1f} - {max(xr):.1f} MB, median ratio "
          f"{statistics.median(a / b for a, b in zip(wl, xr)):.2f}x")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--loaded", action="store_true")
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--together", action="store_true")
    ap.add_argument("--starts", type=int, default=0)
    ap.add_argument("--wayland", action="store_true")
    ap.add_argument("--scale", type=int, default=1)
    args = ap.parse_args()
    if args.wayland:
        print(f"{cpu_model()}, {os.cpu_count()} cores; --scale {args.scale}; "
              + ("game and floor on cores 0,1 beside two busy loops" if args.loaded else "unpinned")
              + ("; both at once" if args.together else "; one after the other"))
        wayland_title(args, os.path.abspath(args.build), display_module())
        return
    for tool in ("Xvfb", "taskset"):
        if shutil.which(tool) is None:
            sys.exit(f"measure.py: {tool} not found")
    for exe in ("beatrecall", "br_floor", "br_frame_watch"):
        if not os.access(os.path.join(args.build, exe), os.X_OK):
            sys.exit(f"measure.py: no {exe} in {args.build} (build it; br_frame_watch needs "
                     "libxdamage-dev and libxtst-dev)")

    bench = Bench(args)
    print(f"{cpu_model()}, {bench.cores} cores; "
          + ("game and floor on cores 0,1 beside two busy loops" if args.loaded else "unpinned")
          + ("; both at once" if args.together else "; one after the other"))
    pairs = [("with sound", True)] + ([("without sound", False)] if args.silent else [])
    results = {name: [] for name, _ in pairs}
    try:
        bench.start()
        for run in range(1, args.runs + 1):
            for name, sound in pairs:
                options = ["--title", str(args.seconds), "--play", str(args.seconds)]
                both = bench.run(["game", "floor"], sound, options)
                game, floor = both["game"], both["floor"]
                results[name].append((game, floor))
                table(f"run {run}, {name}", game, floor)
        for name, _ in pairs:
            summary(name, results[name])
        if args.starts:
            starts(bench, args.starts)
    finally:
        bench.stop()


if __name__ == "__main__":
    main()
