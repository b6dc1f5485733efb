#!/usr/bin/env python3
"""The real game on the stacks of Linux desktops, as a player meets it.

Each display (an Xvfb of its own; weston on its X11 back end) with each sound
stack (PipeWire through pipewire-pulse; PulseAudio; SDL's ALSA driver into
PulseAudio's plugin), everything an unprivileged user's own: the title shows
(its pixels checked on a screenshot), the stream is named Beatrecall, Space
starts a game whose count-in is recorded from the null sink's monitor and
checked for its onsets and for dropouts (played again when it has one,
five times at most), and the window closes. Then, per
stack, the sound server is killed mid-game and started again: the game's
sound comes back, its first 300 ms no louder than the game was before (the
notes sent meanwhile must not start at once), and the time it takes is
printed.

    stack_test.py --game build/beatrecall --probe build/br_window_probe [-v] [-k NAME]

A stack is skipped only where its package does not exist on the release.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import display  # noqa: E402
import sound  # noqa: E402

GAME = PROBE = None
REST = []
KEEP = None  # a folder to keep each case's recordings, screenshot and logs in

# (name, sound server, SDL's audio driver)
STACKS = [
    ("pipewire", "pipewire", "pulseaudio"),
    ("pulseaudio", "pulseaudio", "pulseaudio"),
    ("alsa_pulse", "pulseaudio", "alsa"),
]
DISPLAYS = ["x11", "wayland"]
DISPLAY_PACKAGES = {"x11": ["xvfb", "xdotool", "x11-utils"], "wayland": ["weston"]}
EXTRA_PACKAGES = {"alsa": ["libasound2-plugins"]}

BACK, CURSOR, EDGE, STATUS_ROW = (100, 100, 100), (0, 0, 128), (187, 187, 187), 148
COUNT_IN_S = 4.5  # the opening wipe and the count-in's two bars, with room
COUNT_IN_ATTEMPTS = 5
PLAYED_BEFORE_KILL_S = 4.0  # the count-in and the start of play


def in_release(package):
    """Whether the release has the package at all (installed or not)."""
    try:
        r = subprocess.run(["apt-cache", "show", "--no-all-versions", package],
                           capture_output=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return True  # cannot tell: not a reason to skip
    return r.returncode == 0 and bool(r.stdout.strip())


def check_installed(test, kind, audio_driver, display_kind):
    """Skips where a needed package is not in the release; fails where it is
    but is not installed (setup.sh installs them)."""
    missing = sound.missing(kind) + display.missing_programs(display_kind)
    if audio_driver == "alsa" and not os.path.exists("/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so") \
            and not any(os.path.exists(os.path.join(d, "libasound_module_pcm_pulse.so"))
                        for d in ("/usr/lib/alsa-lib", "/usr/lib64/alsa-lib")):
        missing.append("libasound2-plugins")
    if not missing:
        return
    absent = [m for m in missing if not in_release(m)]
    if absent:
        test.skipTest("not in this release: " + " ".join(absent))
    test.fail("installed it should be (tools/setup.sh test installs it): " + " ".join(missing))


def pixel(picture, x, y):
    w, _, rgb = picture
    scale = w // 300
    i = ((y * scale) * w + x * scale) * 3
    return tuple(rgb[i:i + 3])


def shows_title(picture):
    w, h, _ = picture
    if w < 300 or w % 300 or h * 2 != w:
        return False
    return (pixel(picture, 0, 0) == BACK and pixel(picture, 60, 97) == CURSOR
            and all(pixel(picture, x, STATUS_ROW) == EDGE for x in range(0, 300, 7)))


def wait_for(what, test, timeout):
    return display.wait_for(what, test, timeout, error=AssertionError)


class Game:
    """The real game on a display, heard through a sound server."""

    def __init__(self, d, server, audio_driver, folder):
        self.stderr_path = os.path.join(folder, "game-stderr.txt")
        env = d.game_env(base={**os.environ, **server.env})
        # The display may bring a runtime folder of its own (weston's socket):
        # the sound server is then named by its socket.
        env["PULSE_SERVER"] = "unix:" + os.path.join(server.runtime, "pulse", "native")
        env["SDL_AUDIODRIVER"] = audio_driver
        env.pop("BEATRECALL_SOUNDFONT", None)
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([GAME, "--scale", "1"], env=env, cwd=server.home,
                                            stdout=subprocess.DEVNULL, stderr=err)

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the game did not end after its window was closed")

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class StackTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="br-stack-")
        os.chmod(self.folder, 0o755)

    def tearDown(self):
        if KEEP:
            kept = os.path.join(KEEP, self.id().rsplit(".", 1)[-1])
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(self.folder, kept, ignore=shutil.ignore_patterns("run", "home"))
        shutil.rmtree(self.folder, ignore_errors=True)

    def recording(self, name):
        path = os.path.join(self.folder, "rec", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    def start_at_title(self, d, server, audio_driver):
        game = Game(d, server, audio_driver, self.folder)
        self.addCleanup(game.end)
        try:
            d.find_game_window(15)
        except TimeoutError as e:
            status = game.process.poll()
            raise AssertionError(f"{e}; the game {'still runs' if status is None else f'ended with {status}'}"
                                 f", its stderr: {game.stderr()!r}") from None
        try:
            wait_for("no title screen", lambda: shows_title(d.picture()), 10)
        finally:
            d.screenshot(os.path.join(self.folder, "title.png"))
        return game

    def check_stream_named(self, server, audio_driver):
        streams = wait_for("the game's stream never reached the server", server.streams, 15)
        self.assertEqual(len(streams), 1, streams)
        s = streams[0]
        self.assertEqual(s.get("application.name"), "Beatrecall", s)
        if audio_driver == "pulseaudio":  # ALSA's plugin names the stream itself
            self.assertEqual(s.get("media.name"), "Beatrecall", s)
        return s

    def check_count_in(self, wav, what):
        """Checks the count-in's onsets; gives its dropouts."""
        rate, channels, samples = sound.read_wav(wav)
        self.assertGreater(len(samples) // channels, rate, f"{what}: almost nothing recorded")
        times = sound.onsets(samples, rate, channels)
        self.assertGreaterEqual(len(times), 8, f"{what}: too few onsets, at ms: {times}")
        self.assertGreaterEqual(sound.count_in_steps(times), 7,
                                f"{what}: the onsets are not one step apart, at ms: {times}")
        return sound.dropouts(samples, rate, channels)

    def play_count_in(self, display_kind, kind, audio_driver, what, attempt):
        """The game from its start to its window's close, on a server and a
        display of their own; gives the count-in's dropouts and the stream."""
        with sound.SoundServer(kind, os.path.join(self.folder, f"sound-{attempt}")) as server, \
                display.Display(display_kind, PROBE) as d:
            wav = self.recording(f"count-in-{attempt}.wav")
            recorder = server.record(wav)
            game = self.start_at_title(d, server, audio_driver)
            stream = self.check_stream_named(server, audio_driver)
            d.press("space")
            time.sleep(COUNT_IN_S)
            server.stop_recording(recorder)  # before the close, which cuts the sound short
            d.close_game()
            self.assertEqual(game.wait_exit(), 0)
            self.assertEqual(game.stderr(), "")
            stream["server"] = server.server_name()
            return self.check_count_in(wav, what), stream

    def run_stack(self, display_kind, stack):
        name, kind, audio_driver = stack
        check_installed(self, kind, audio_driver, display_kind)
        what = f"{name} on {display_kind}"
        # Dropouts are counted from a real server on a shared machine. On two
        # virtual cores a server misses its 5 ms cycle now and then (about one
        # count-in in ten, whatever the game's period), so a count-in with a
        # dropout is played again; a stack that crackles crackles every time.
        dropped = []
        for attempt in range(COUNT_IN_ATTEMPTS):
            drops, stream = self.play_count_in(display_kind, kind, audio_driver, what, attempt)
            if not drops:
                break
            dropped.append(drops)
        else:
            self.fail(f"{what}: dropouts (ms, length ms) in each of {COUNT_IN_ATTEMPTS} count-ins: {dropped}")
        print(f"\n  {what} ({stream['server']}): buffer {stream.get('node.latency') or stream.get('buffer_ms')}"
              + (f"; dropouts (ms, length ms) in the count-ins before: {dropped}" if dropped else ""),
              file=sys.stderr, end="")

    def run_restart(self, stack):
        name, kind, audio_driver = stack
        check_installed(self, kind, audio_driver, "x11")
        with sound.SoundServer(kind, os.path.join(self.folder, "sound")) as server, \
                display.Display("x11", PROBE) as d:
            game = self.start_at_title(d, server, audio_driver)
            self.check_stream_named(server, audio_driver)
            # The game's own loudest, before anything goes wrong: its count-in
            # and the start of play.
            before = self.recording("before-restart.wav")
            recorder = server.record(before)
            d.press("space")
            time.sleep(PLAYED_BEFORE_KILL_S)
            server.stop_recording(recorder)
            killed = server.kill_server()
            time.sleep(0.5)
            server.start()
            up = time.monotonic()
            wav = self.recording("after-restart.wav")
            recorder = server.record(wav)
            self.check_stream_named(server, audio_driver)
            back = time.monotonic() - killed  # the stream is on the new server
            time.sleep(3.0)  # the game goes on: some of its notes come after the stream
            server.stop_recording(recorder)
            self.assertIsNone(game.process.poll(), "the game ended with its sound server")
            d.close_game()
            self.assertEqual(game.wait_exit(), 0)
            lines = game.stderr().splitlines()
            # SDL's ALSA driver prints its own line, out of the game's reach: with
            # fprintf in 2.26 (Debian 12), through SDL's log as "ERROR: ..." in 2.32 (Debian 13).
            if audio_driver == "alsa":
                lines = [x for x in lines
                         if not x.removeprefix("ERROR: ").startswith("ALSA write failed (unrecoverable): ")]
            self.assertEqual(lines, ["beatrecall: the sound output was lost; trying to reopen it",
                                     "beatrecall: the sound output is back"])
            rate, channels, normal = sound.read_wav(before)
            self.assertGreater(max(sound.frame_peaks(normal, channels), default=0.0), 0.05,
                               "the game was not heard before the kill")
            rate, channels, samples = sound.read_wav(wav)
            first = sound.first_sound_ms(samples, rate, channels)
            self.assertIsNotNone(first, "no sound after the restart")
            # Nothing the game sent while no device played may start at once:
            # the first 300 ms back are no louder than the game is otherwise,
            # before the kill and once back (within a tenth: one note's peak
            # moves a little with where its samples fall; notes piled up
            # peak at two to four times the game's loudest).
            peaks = sound.frame_peaks(samples, channels)
            start, end = int(first * rate / 1000), int((first + 300) * rate / 1000)
            back_peak = max(peaks[start:end])
            normal_peak = max(sound.frame_peaks(normal, channels) + peaks[end:])
            self.assertLessEqual(back_peak, 1.1 * normal_peak,
                                 f"the first 300 ms after the restart peak at {back_peak:.2f}, "
                                 f"the game otherwise at {normal_peak:.2f}")
            times = sound.onsets(samples, rate, channels)
            self.assertGreaterEqual(len(times), 3, f"after the restart, onsets at ms: {times}")
            print(f"\n  {name}: the game's stream back {back:.1f} s after the kill (the server was down"
                  f" 0.5 s, up {up - killed:.1f} s after the kill), its sound {first / 1000:.2f} s after"
                  f" the server; first 300 ms peak {back_peak:.2f}, otherwise {normal_peak:.2f}",
                  file=sys.stderr, end="")


def add_cases():
    for display_kind in DISPLAYS:
        for stack in STACKS:
            setattr(StackTest, f"test_{stack[0]}_on_{display_kind}",
                    lambda self, d=display_kind, s=stack: self.run_stack(d, s))
    for stack in STACKS:
        setattr(StackTest, f"test_{stack[0]}_server_restart",
                lambda self, s=stack: self.run_restart(s))


add_cases()


def as_unprivileged_user():
    """Run as root (as CI does), the test starts again as the user nobody:
    a player's daemons and display are a user's own, and root would hide a
    permission problem."""
    if os.geteuid() != 0:
        return
    for path in (GAME, PROBE):
        if not os.path.exists(path):
            raise SystemExit(f"stack_test.py: {path} is not there")
    # Root's checkout is often where nobody cannot read it (/root is private
    # on Debian): the user runs copies of the test and the two programs.
    copy = tempfile.mkdtemp(prefix="beatrecall-stack-")
    os.chmod(copy, 0o755)
    here = os.path.dirname(os.path.abspath(__file__))
    for name in ("stack_test.py", "sound.py", "display.py"):
        shutil.copy(os.path.join(here, name), copy)
    game, probe = (shutil.copy(path, copy) for path in (GAME, PROBE))
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "PULSE_"))}
    env.update(HOME="/tmp", TMPDIR="/tmp")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    # A helper stays root to give the sound servers the priorities rtkit gives
    # them on a desktop; the test sends it the servers' PIDs.
    read, write = os.pipe()
    if os.fork() == 0:
        os.close(write)
        with os.fdopen(read) as pids:
            for line in pids:
                pid = line.strip()
                try:
                    ours = pid.isdigit() and os.stat(f"/proc/{pid}").st_uid == sound.NOBODY
                except OSError:
                    ours = False
                if ours:
                    sound.desktop_priorities(int(pid))
        # The pipe ends with the test.
        shutil.rmtree(copy, ignore_errors=True)
        os._exit(0)
    os.close(read)
    os.set_inheritable(write, True)
    env["BR_REALTIME_FD"] = str(write)
    argv = [sys.executable, os.path.join(copy, "stack_test.py"), "--game", game, "--probe", probe,
            *(["--keep", KEEP] if KEEP else []), *REST]
    os.execvpe("setpriv", ["setpriv", f"--reuid={sound.NOBODY}", f"--regid={sound.NOBODY}",
                           "--clear-groups", "--", *argv], env)


def main():
    global GAME, PROBE, KEEP, REST
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--keep", help="a folder to keep what each case recorded in")
    args, rest = parser.parse_known_args()
    GAME, PROBE, KEEP, REST = os.path.abspath(args.game), os.path.abspath(args.probe), args.keep, rest
    as_unprivileged_user()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
