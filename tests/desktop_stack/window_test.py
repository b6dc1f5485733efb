"""The real game's window on the display stacks players have: an X server (Xvfb) and a
Wayland compositor (weston on its X11 back end), at scale 1 and 3. Each case looks at the
window from outside: its size, its title against the replay runner's first frame, Space
starting a game (the play screen's top band against the runner's), and its close.

    BR_BUILD=build BR_WINDOW_PROBE=build/br_window_probe python3 tests/desktop_stack/window_test.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import Display, missing_programs, read_png  # noqa: E402

BUILD = os.path.abspath(os.environ.get("BR_BUILD", "build"))
GAME = os.path.join(BUILD, "beatrecall")
REPLAY = os.path.join(BUILD, "beatrecall-replay")
WIDTH, HEIGHT = 300, 150
TOP_BAND = 40  # the play screen's rows of level, gauge and score, still once it has slid in

CASES = [  # display, SDL_VIDEODRIVER (None: SDL's own choice), scale
    ("x11", None, 1),
    ("x11", None, 3),
    ("wayland", "wayland", 1),
    ("wayland", "wayland,x11", 3),  # a common setting: Wayland first, X as the fallback
]


def replay_frame(script_text, scratch):
    """The last frame the replay runner draws for the script: 300 x 150 rgb bytes."""
    script = os.path.join(scratch, "s.script")
    with open(script, "w") as f:
        f.write(script_text)
    frames = os.path.join(scratch, "frames")
    shutil.rmtree(frames, ignore_errors=True)
    subprocess.run([REPLAY, "--frames", frames, script], check=True, stdout=subprocess.DEVNULL)
    last = sorted(os.listdir(frames))[-1]
    w, h, rgb = read_png(os.path.join(frames, last))
    assert (w, h) == (WIDTH, HEIGHT)
    return rgb


def shrink(rgb, width, scale):
    """Each scale x scale block's top left pixel: the image behind a whole-pixel enlargement."""
    out = bytearray()
    for y in range(0, len(rgb) // (width * 3), scale):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        for x in range(0, width, scale):
            out += row[x * 3:x * 3 + 3]
    return bytes(out)


def differing_pixels(a, b):
    return sum(1 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3])


class GameWindowOnEachStack(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for kind in ("x11", "wayland"):
            missing = missing_programs(kind)
            # Every one of them is a Debian 12 package that setup.sh installs: none is skipped.
            if missing:
                raise AssertionError("missing %s; run tools/setup.sh test" % ", ".join(missing))
        cls.scratch = tempfile.mkdtemp(prefix="br-window-stack-")
        cls.title = replay_frame("close 50\n", cls.scratch)
        cls.play = replay_frame("down 100 space\nup 160 space\nclose 2000\n", cls.scratch)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def start_game(self, display, driver, scale, exe=GAME, extra_env=None):
        env = display.game_env()
        env["SDL_AUDIODRIVER"] = "dummy"  # the sound stacks are tests of their own
        if driver is not None:
            env["SDL_VIDEODRIVER"] = driver
        env.update(extra_env or {})
        home = tempfile.mkdtemp(dir=self.scratch)
        env["HOME"] = home
        log = open(os.path.join(home, "stderr"), "w+")
        game = subprocess.Popen([exe, "--scale", str(scale)], env=env, cwd=home,
                                stdout=subprocess.DEVNULL, stderr=log)
        self.addCleanup(lambda: game.poll() is None and (game.kill(), game.wait()))
        self.addCleanup(log.close)
        return game, log

    @staticmethod
    def wait_for_picture(d, scale, expected, timeout):
        """Waits until the window shows the expected image; gives how many pixels differ
        at the end (0: it came)."""
        end = time.monotonic() + timeout
        while True:
            w, _, picture = d.picture()
            off = differing_pixels(shrink(picture, w, scale), expected)
            if off == 0 or time.monotonic() > end:
                return off
            time.sleep(0.05)

    def test_picture_size_keys_and_close(self):
        for kind, driver, scale in CASES:
            with self.subTest(display=kind, driver=driver, scale=scale), Display(kind) as d:
                started = time.monotonic()
                game, log = self.start_game(d, driver, scale)
                geometry = d.find_game_window(timeout=20)
                shown_s = time.monotonic() - started
                print("%s %s --scale %d: window %dx%d shown %.2f s after start"
                      % (kind, driver or "(SDL's choice)", scale, geometry[2], geometry[3], shown_s),
                      file=sys.stderr)
                self.assertEqual(geometry[2:], (WIDTH * scale, HEIGHT * scale))

                title_off = self.wait_for_picture(d, scale, self.title, 10)
                shown_s = time.monotonic() - started
                print("  the title drawn %.2f s after start" % shown_s, file=sys.stderr)
                if title_off:
                    d.screenshot(os.path.join(self.scratch, "title-%s-%d.png" % (kind, scale)))
                self.assertEqual(title_off, 0, "the title differs from the replay's first frame")

                if kind == "wayland":
                    # libdecor's title bar offers no maximise: neither its button (left of
                    # the close) nor a double click on the bar changes the window.
                    x, y, w, h = geometry
                    d.click(x + w - 36, y - 12)
                    d.click(x + w // 2, y - 12)
                    d.click(x + w // 2, y - 12)
                    d.move_pointer(0, 0)  # its sprite off the picture
                    time.sleep(0.5)
                    self.assertEqual(d.find_game_window(), geometry, "the window changed size")

                d.press("space")
                time.sleep(1.5)  # the play screen slides in for 0.7 s
                w, _, picture = d.picture()
                seen = shrink(picture, w, scale)
                self.assertNotEqual(seen, self.title, "Space did not leave the title")
                band = WIDTH * 3 * TOP_BAND
                self.assertEqual(differing_pixels(seen[:band], self.play[:band]), 0,
                                 "the play screen's top band differs from the replay's")

                d.close_game()
                self.assertEqual(game.wait(10), 0)
                log.seek(0)
                self.assertEqual(log.read(), "", "the game or SDL printed something")

    def test_window_is_named_beatrecall_whatever_the_executable_is_called(self):
        renamed = os.path.join(self.scratch, "renamed-game")
        shutil.copy(GAME, renamed)
        with self.subTest(display="x11"), Display("x11") as d:
            game, _ = self.start_game(d, None, 1, exe=renamed)
            d.find_game_window(timeout=20)
            out = subprocess.run(["xprop", "-id", d._game_window, "WM_CLASS"], env=d.game_env(),
                                 capture_output=True, text=True).stdout
            self.assertIn('"beatrecall", "beatrecall"', out)
            d.close_game()
            self.assertEqual(game.wait(10), 0)
        # The app_id is only seen by the compositor: the client's own protocol log shows it.
        with self.subTest(display="wayland"), Display("wayland") as d:
            game, log = self.start_game(d, "wayland", 1, exe=renamed, extra_env={"WAYLAND_DEBUG": "1"})
            d.find_game_window(timeout=20)
            d.close_game()
            self.assertEqual(game.wait(10), 0)
            log.seek(0)
            self.assertIn('set_app_id("beatrecall")', log.read())

    def test_without_a_display_one_line_from_the_game(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR",
                            "SDL_VIDEODRIVER")}
        env["SDL_AUDIODRIVER"] = "dummy"
        r = subprocess.run([GAME], env=env, cwd=self.scratch, capture_output=True, text=True,
                           timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "beatrecall: cannot open the game window: no desktop display "
                                   "to show it on (is DISPLAY or WAYLAND_DISPLAY set?)\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
