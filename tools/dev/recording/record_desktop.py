#!/usr/bin/env python3
"""Records real desktop sessions of beatrecall under an Xvfb of their own,
played with xdotool key presses, as regression fixtures.

    record_desktop.py --game build/beatrecall --probe build/br_window_probe \
        --out OUT_DIR SESSION [SESSION ...]

Each SESSION (see SESSIONS below) leaves OUT_DIR/SESSION.journal and
OUT_DIR/SESSION.trace, plus OUT_DIR/SESSION.data/ (its --data-dir) and
OUT_DIR/SESSION.log (what the driver did and the game's stderr).

The driver watches the game's own trace file (flushed at least once a
second) to know where the game is: title, play, game over, prompt.

The fixtures in tests/recorded were made with, from a checkout of c10ae5f
built by tools/setup.sh test (paths from this folder):

    B=../../../build
    python3 record_desktop.py --game $B/beatrecall --probe $B/br_window_probe \
        --out work/desktop desktop_recall_easy_gameover desktop_input_run_out \
        desktop_recall_hard_closed
    python3 record_desktop.py --game $B/beatrecall --probe $B/br_window_probe \
        --out work/desktop --best-list lists/before.sav \
        --other-list lists/other.sav desktop_two_games_ranked

before.sav is the list desktop_recall_easy_gameover saved, other.sav the
one desktop_input_run_out saved.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time

CURSOR = re.compile(r'^text 20 (\d+) p1 12 "\u25cf"$', re.M)


class Session:
    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.out = args.out
        self.journal = os.path.join(self.out, name + ".journal")
        self.trace_path = os.path.join(self.out, name + ".trace")
        self.data = os.path.join(self.out, name + ".data")
        self.log_path = os.path.join(self.out, name + ".log")
        self.rng = random.Random(name)
        self.xvfb = None
        self.game = None
        self.window = None
        self.display = None
        self.t0 = time.monotonic()
        self.logf = None

    def log(self, text):
        line = f"{time.monotonic() - self.t0:7.2f} {text}"
        print(f"[{self.name}] {line}", flush=True)
        self.logf.write(line + "\n")
        self.logf.flush()

    # ---- X server and game ----
    def start_x(self):
        for n in range(91, 120):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                break
        self.display = f":{n}"
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return
            time.sleep(0.05)
        raise RuntimeError("Xvfb did not start")

    def x(self, *cmd):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(list(cmd), env=env, capture_output=True, text=True).stdout

    def launch(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE="/dev/null")
        env.pop("WAYLAND_DISPLAY", None)
        argv = [self.args.game, "--record", self.journal, "--trace", self.trace_path, "--data-dir", self.data]
        self.log("start: " + " ".join(argv))
        self.stderr = open(os.path.join(self.out, self.name + ".stderr"), "w")
        self.game = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        end = time.monotonic() + 10
        while time.monotonic() < end:
            w = self.x("xdotool", "search", "--name", "^Beatrecall$").split()
            if w:
                self.window = w[0]
                self.log(f"window {self.window}")
                return
            time.sleep(0.05)
        raise RuntimeError("no game window")

    def close_window(self):
        self.log("close the window")
        self.x(self.args.probe, "close", self.window)
        try:
            rc = self.game.wait(5)
        except subprocess.TimeoutExpired:
            raise RuntimeError("the game did not end after the close")
        self.log(f"game exited {rc}")
        if rc != 0:
            raise RuntimeError(f"game exit status {rc}")

    def stop(self):
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()

    # ---- keys ----
    def tap(self, key):
        self.x("xdotool", "key", "--window", self.window, key)

    def hold(self, key, ms):
        self.x("xdotool", "keydown", "--window", self.window, key)
        time.sleep(ms / 1000)
        self.x("xdotool", "keyup", "--window", self.window, key)

    # ---- the game's trace ----
    def trace(self):
        try:
            with open(self.trace_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait(self, pred, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if pred(self.trace()):
                return
            time.sleep(0.1)
        raise RuntimeError("timed out waiting for " + what)

    def cursor(self):
        rows = CURSOR.findall(self.trace())
        return (int(rows[-1]) - 82) // 20 if rows else -1

    def on_title(self):
        self.wait(lambda t: t.rfind('"Beatrecall"') > t.rfind("\nstart ") and "\npresent\n" in
                  t[t.rfind('"Beatrecall"'):], 10, "the title")
        time.sleep(0.3)

    # The title reads each cursor key twice a frame and the second read also
    # takes a tap, so a tap between the two may not move it: tap again.
    def cursor_to(self, row):
        for _ in range(12):
            now = self.cursor()
            if now == row:
                self.log(f"cursor on {row}")
                return
            self.tap("j" if now < row else "f")
            time.sleep(0.4)
        raise RuntimeError(f"cursor stuck at {self.cursor()}")

    def start_game(self, mode):
        starts = self.trace().count("\nstart ")
        self.cursor_to(mode)
        self.log(f"Space: start mode {mode}")
        self.tap("space")
        self.wait(lambda t: t.count("\nstart ") > starts, 5, "the game's start")

    def games_over(self):
        return self.trace().count("\ngameover ")

    # Presses a random key every 0.2 to 0.6 s; stops at the game over or
    # after `seconds`.
    def play(self, seconds, stop_at_gameover=True, gap=(0.2, 0.6)):
        overs = self.games_over()
        end = time.monotonic() + seconds
        presses = 0
        while time.monotonic() < end:
            if stop_at_gameover and self.games_over() > overs:
                break
            key = self.rng.choice(["space", "f", "j"])
            self.hold(key, self.rng.randint(30, 70))
            presses += 1
            time.sleep(self.rng.uniform(*gap))
        self.log(f"{presses} presses")

    # Answers the notes it can see in the trace: the stage line gives the
    # pattern (step n at clock n * step) and the frame lines the clock. The
    # file lags the game by up to a buffer's fill, so the clock now is taken
    # as the largest of (seen clock + frames since); `skip` leaves some notes
    # unanswered and `stray` adds presses where no note waits.
    def play_bot(self, seconds, skip=0.2, stray=0.1, stop_at_gameover=True):
        overs = self.games_over()
        path = self.trace_path
        # From the start of the file: the current stage may be in it already.
        pos = 0
        stage = None
        est = None  # (clock, wall time) of the freshest estimate
        rate = None
        done = set()
        pending_up = None
        presses = 0
        end = time.monotonic() + seconds
        rest = b""
        while time.monotonic() < end:
            with open(path, "rb") as f:
                f.seek(pos)
                chunk = f.read()
            now = time.monotonic()
            if chunk:
                data = rest + chunk
                cut = data.rfind(b"\n") + 1
                rest = data[cut:]
                pos += len(chunk)
                for line in data[:cut].decode("utf-8", "replace").splitlines():
                    if line.startswith("stage "):
                        kv = dict(x.split("=", 1) for x in line.split()[2:])
                        stage = kv
                        rate = int(kv["speed"]) / 25.0
                        est = None
                        done = set()
                    elif line.startswith("frame ") and rate:
                        clock = int(line.split()[1].split("=")[1])
                        if est is None or clock > est[0] + rate * (now - est[1]) * 1000:
                            est = (clock, now)
                    elif line.startswith("gameover ") and stop_at_gameover:
                        end = 0
            if pending_up and now >= pending_up[1]:
                self.x("xdotool", "keyup", "--window", self.window, pending_up[0])
                pending_up = None
            if stage and est and stage["phase"] == "1" and pending_up is None:
                clock_now = est[0] + rate * (now - est[1]) * 1000
                step = int(stage["step"])
                pattern = stage["pattern"]
                lead = 2 * rate  # xdotool's own delay
                for n, c in enumerate(pattern):
                    at = n * step
                    if n in done or at < clock_now - step / 2:
                        continue
                    if at - lead <= clock_now:
                        done.add(n)
                        if c == "1" and self.rng.random() >= skip or c == "0" and self.rng.random() < stray:
                            key = self.rng.choice(["space", "f", "j"])
                            self.x("xdotool", "keydown", "--window", self.window, key)
                            pending_up = (key, time.monotonic() + 0.04)
                            presses += 1
                    break
            time.sleep(0.003)
        if pending_up:
            self.x("xdotool", "keyup", "--window", self.window, pending_up[0])
        self.log(f"{presses} presses by the bot")

    def wait_gameover(self, seconds):
        overs = self.games_over()
        self.wait(lambda t: t.count("\ngameover ") > overs or
                  (overs and t.rstrip("\n").endswith('"PRESS SPACE KEY"')), seconds, "the game over")

    def answer_prompt(self):
        self.wait(lambda t: t.rstrip("\n").endswith('"PRESS SPACE KEY"'), 10, "the prompt")
        over = [l for l in self.trace().splitlines() if l.startswith("gameover ")][-1]
        self.log(over)
        time.sleep(1.0)
        saves = self.trace().count("\nsave\n")
        self.log("hold Space at the prompt")
        self.hold("space", 150)
        self.wait(lambda t: t.count("\nsave\n") > saves, 5, "the save")
        self.on_title()


def session_recall_easy(s):
    s.on_title()
    s.cursor_to(1)
    s.cursor_to(0)
    s.start_game(0)
    s.play_bot(40)
    if not s.games_over():
        s.log("mash Space until the gauge is empty")
        s.play(30, gap=(0.03, 0.08))
    s.wait_gameover(15)
    s.answer_prompt()
    time.sleep(1.0)
    s.close_window()


def session_recall_hard_closed(s):
    s.on_title()
    s.start_game(1)
    s.wait(lambda t: re.search(r"^stage 2 .* phase=1$", t, re.M), 30, "stage 2's play phase")
    s.play_bot(4.3, skip=0.3, stop_at_gameover=False)
    s.close_window()


def session_input_run_out(s):
    s.on_title()
    s.start_game(2)
    s.play_bot(5, skip=0.1, stop_at_gameover=False)
    s.log("no more presses: let the game run out")
    s.wait_gameover(60)
    s.answer_prompt()
    time.sleep(0.5)
    s.close_window()


def session_two_games_ranked(s):
    # A best list already in the folder (copied in before the start), and
    # while the first game plays another game's save lands in the folder:
    # the save must rank this game into that list.
    s.on_title()
    s.start_game(0)
    s.play_bot(20)
    other = s.args.other_list
    if other:
        s.log("another game's list replaces hiscore.sav in the folder")
        shutil.copyfile(other, os.path.join(s.data, "hiscore.sav"))
    if not s.games_over():
        s.play(30, gap=(0.03, 0.08))
    s.wait_gameover(15)
    s.answer_prompt()
    s.start_game(2)
    s.play_bot(6, skip=0.3, stop_at_gameover=False)
    s.wait_gameover(60)
    s.answer_prompt()
    time.sleep(0.5)
    s.close_window()


SESSIONS = {
    "desktop_recall_easy_gameover": session_recall_easy,
    "desktop_recall_hard_closed": session_recall_hard_closed,
    "desktop_input_run_out": session_input_run_out,
    "desktop_two_games_ranked": session_two_games_ranked,
}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--game", required=True)
    p.add_argument("--probe", required=True, help="br_window_probe, to ask the window to close")
    p.add_argument("--out", required=True)
    p.add_argument("--best-list", help="hiscore.sav put in the data folder before the start")
    p.add_argument("--other-list", help="hiscore.sav that another game 'saves' during the first game")
    p.add_argument("sessions", nargs="+", choices=sorted(SESSIONS))
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    failed = 0
    for name in args.sessions:
        s = Session(args, name)
        for f in (s.journal, s.trace_path):
            if os.path.exists(f):
                os.remove(f)
        shutil.rmtree(s.data, ignore_errors=True)
        os.makedirs(s.data)
        if args.best_list and name == "desktop_two_games_ranked":
            shutil.copyfile(args.best_list, os.path.join(s.data, "hiscore.sav"))
        s.logf = open(s.log_path, "w")
        try:
            s.start_x()
            s.launch()
            SESSIONS[name](s)
            s.log("done")
        except Exception as e:  # noqa: BLE001 - one failed session should not stop the others
            s.log(f"FAILED: {e}")
            failed += 1
        finally:
            s.stop()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
