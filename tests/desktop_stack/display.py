"""The display a desktop-stack test runs the real game on, as a player's desktop has it.

    with Display("x11") as d:        # an Xvfb of its own
    with Display("wayland") as d:    # weston on its X11 back end, inside an Xvfb of its own
        game = subprocess.Popen([...], env=d.game_env())  # os.environ, the host's display
                                                          # variables out, d.env in
        x, y, w, h = d.find_game_window()   # the picture, once a first frame is in it
        d.press("space"); d.screenshot("title.png"); d.close_game()

Everything is seen and done from outside the game: the screenshot is the Xvfb's
root (weston's output is a window on it), keys are XTEST presses (weston passes
them on to its focused client), the close is what a player's click would send.
The helpers it runs: Xvfb, xdotool, xwininfo, weston, and br_window_probe (a
small X client of the build; its path in BR_WINDOW_PROBE, or given).
"""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

# The whole screen: a window at scale 8 (2400 x 1200) and its title bar fit.
SCREEN_WIDTH, SCREEN_HEIGHT = 2560, 1440
BACK_COLOUR = bytes((187, 187, 187))  # the game's, which its window opens in
DESKTOP_COLOUR = (16, 32, 48)  # weston's background here: nothing the game draws
BRIGHT = bytes(1 if v > 80 else 0 for v in range(256))  # a byte table: channels above the desktop's

# Weston as plain as a desktop gets: no panel, no animation, no lock screen.
WESTON_INI = """\
[core]
idle-time=0

[shell]
background-color=0xff102030
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
"""


def missing_programs(kind):
    """The programs this kind of display needs that are not on PATH."""
    needed = ["Xvfb", "xdotool", "xwininfo"] + (["weston"] if kind == "wayland" else [])
    return [p for p in needed if shutil.which(p) is None]


def wait_for(what, test, timeout, error=TimeoutError):
    """Polls test() until it gives something true, which it returns; after
    timeout seconds raises error(what)."""
    end = time.monotonic() + timeout
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            raise error(what)
        time.sleep(0.05)


def write_png(path, width, height, rgb):
    """rgb: bytes, 3 a pixel, rows top to bottom."""
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """(width, height, rgb bytes) of an 8-bit RGB or RGBA PNG, as the tools here write them."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError(path + ": only 8-bit RGB or RGBA")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if f else 0):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if channels == 4:
            del line[3::4]
        out += line
    return width, height, bytes(out)


class Display:
    """A display server of the test's own; a context manager that stops it on leaving."""

    def __init__(self, kind, probe=None):
        if kind not in ("x11", "wayland"):
            raise ValueError("kind: x11 or wayland")
        self.kind = kind
        self.probe = probe or os.environ.get("BR_WINDOW_PROBE", "br_window_probe")
        self.env = {}
        self._procs = []
        self._scratch = tempfile.mkdtemp(prefix="br-display-")  # mode 0700: a runtime dir
        self._x_env = {}
        self._game_window = None  # the X window id, under Xvfb
        self._geometry = None

    # -- start and stop ------------------------------------------------------

    def __enter__(self):
        try:
            self._start_xvfb()
            if self.kind == "wayland":
                self._start_weston()
            else:
                self.env = {"DISPLAY": self._x_env["DISPLAY"]}
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for p in reversed(self._procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self._procs = []
        shutil.rmtree(self._scratch, ignore_errors=True)
        return False

    def game_env(self, base=None):
        """A whole environment for the game: base (os.environ) without the other display's
        variables, plus env."""
        env = dict(os.environ if base is None else base)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER",
                     "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        env.update(self.env)
        return env

    def _start_xvfb(self):
        read, write = os.pipe()
        p = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0",
             "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._procs.append(p)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    raise RuntimeError("Xvfb did not start")
                number += c
        self._x_env = {"DISPLAY": ":" + number.decode().strip()}

    def _start_weston(self):
        runtime = os.path.join(self._scratch, "runtime")
        os.mkdir(runtime, 0o700)
        ini = os.path.join(self._scratch, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        socket = "wayland-br"
        env = {**os.environ, **self._x_env, "XDG_RUNTIME_DIR": runtime}
        env.pop("WAYLAND_DISPLAY", None)
        self._weston_log = os.path.join(self._scratch, "weston.log")
        # The pixman renderer: weston itself draws on the processor, as Xvfb has no GL.
        p = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket,
             "--config=" + ini, "--idle-time=0", "--log=" + self._weston_log,
             "--width=%d" % SCREEN_WIDTH, "--height=%d" % SCREEN_HEIGHT],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._procs.append(p)

        def ready():
            if p.poll() is not None:
                raise RuntimeError("weston exited: " + self._tail(self._weston_log))
            return os.path.exists(os.path.join(runtime, socket)) and self._x_window("--class", "weston")

        self._weston_window = wait_for("weston did not start", ready, 20)
        # Its X window takes the keys; the pointer starts in its top left corner, where
        # no window opens.
        self._xdotool("windowmove", self._weston_window, "0", "0")
        self._xdotool("mousemove", "0", "0")
        self._xdotool("windowfocus", "--sync", self._weston_window)
        # Weston draws its background once it runs its shell.
        wait_for("weston shows no desktop", lambda: self._pixel_at(50, 50) == DESKTOP_COLOUR, 20)
        self.env = {"WAYLAND_DISPLAY": socket, "XDG_RUNTIME_DIR": runtime,
                    "SDL_VIDEODRIVER": "wayland"}
        # Under AddressSanitizer: Mesa and libdecor, which SDL loads for a Wayland window
        # and unloads at SDL_Quit, leave allocations that the leak check finds at exit in
        # libraries no longer there, so that no suppression can name them. The other checks
        # stay, and the game's own leaks are checked on X11.
        if "ASAN_OPTIONS" in os.environ:
            self.env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"

    # -- what the player sees -------------------------------------------------

    def _run(self, args, **kw):
        return subprocess.run(args, env={**os.environ, **self._x_env}, capture_output=True, **kw)

    def _xdotool(self, *args):
        r = self._run(["xdotool", *args], text=True)
        if r.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def _x_window(self, *search):
        r = self._run(["xdotool", "search", "--onlyvisible", *search], text=True)
        ids = r.stdout.split()
        return ids[0] if r.returncode == 0 and ids else None

    def grab(self):
        """(width, height, rgb bytes, 3 a pixel, rows top down) of the whole screen."""
        root = re.search(r"Window id: (0x[0-9a-f]+)", self._run(["xwininfo", "-root"], text=True).stdout)
        r = self._run([self.probe, "image", root.group(1)])
        if r.returncode != 0:
            raise RuntimeError("br_window_probe image: " + r.stderr.decode().strip())
        m = re.match(rb"P6\n(\d+) (\d+)\n255\n", r.stdout)
        return int(m.group(1)), int(m.group(2)), r.stdout[m.end():]

    def _pixel_at(self, x, y):
        w, _, rgb = self.grab()
        i = (y * w + x) * 3
        return tuple(rgb[i:i + 3])

    def picture(self):
        """(width, height, rgb bytes) of the game's picture alone, as find_game_window found it."""
        x, y, pw, ph = self._geometry
        w, _, rgb = self.grab()
        return pw, ph, b"".join(rgb[(row * w + x) * 3:(row * w + x + pw) * 3]
                                for row in range(y, y + ph))

    def screenshot(self, path):
        """A PNG of the whole screen, as the player sees it."""
        w, h, rgb = self.grab()
        write_png(path, w, h, rgb)

    def _x11_geometry(self, window):
        out = self._run(["xwininfo", "-id", window], text=True).stdout
        get = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
        if "IsViewable" not in out:
            return None
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"))

    def _picture_box(self):
        """Under weston: where the game's picture is, or None. The window is the one bright
        thing on the dark desktop; its picture is the bottom part of it, twice as wide as high
        (above it is the title bar; the shadow around it is darker than the desktop)."""
        w, h, rgb = self.grab()
        bright = rgb.translate(BRIGHT)
        top = bottom = None
        left, right = w, -1
        for y in range(h):
            row = bright[y * w * 3:(y + 1) * w * 3]
            # Weston's pointer starts in the top left corner, where no window opens.
            first = row.find(1, 120 if y < 40 else 0)
            if first < 0:
                continue
            top = y if top is None else top
            bottom = y
            left, right = min(left, first // 3), max(right, row.rfind(1) // 3)
        if bottom is None:
            return None
        width = right - left + 1
        return (left, bottom - width // 2 + 1, width, width // 2)

    def find_game_window(self, timeout=10):
        """Waits until the game's window is shown with a first frame in it; gives (x, y, width,
        height) of its picture (the client area, without any title bar) in screen pixels."""
        if self.kind == "x11":
            def shown():
                window = self._x_window("--name", "^Beatrecall$")
                return window and self._x11_geometry(window) and window

            self._game_window = wait_for("no game window", shown, timeout)
            # Without a window manager nothing gives the window the keys: give them to it.
            self._xdotool("windowfocus", "--sync", self._game_window)
            self._geometry = self._x11_geometry(self._game_window)
            return self._wait_for_a_frame(timeout)

        # Under weston the window is a surface inside weston's own X window: it is found by
        # its picture, once that is a whole number of images wide and holds still.
        last = [None]

        def settled():
            box = self._picture_box()
            ok = box is not None and box[2] % 300 == 0 and box == last[0]
            last[0] = box
            return box if ok else None

        try:
            self._geometry = wait_for("no game window under weston", settled, timeout)
        except TimeoutError:
            raise TimeoutError("no game window under weston; the bright part of the screen: %s"
                               % (last[0],)) from None
        return self._wait_for_a_frame(timeout)

    def _wait_for_a_frame(self, timeout):
        """The window opens in the back colour alone; a first frame shows more."""
        def drawn():
            _, _, rgb = self.picture()
            return rgb.count(BACK_COLOUR) * 3 != len(rgb)

        wait_for("the game's window shows no frame", drawn, timeout)
        return self._geometry

    # -- what the player does --------------------------------------------------

    def press(self, key, hold_ms=60):
        """A press and, hold_ms later, a release of key ("space", "f", "j")."""
        if self.kind == "x11" and self._game_window is not None:
            self._xdotool("windowfocus", "--sync", self._game_window)
        self._xdotool("keydown", key)
        time.sleep(hold_ms / 1000)
        self._xdotool("keyup", key)

    def move_pointer(self, x, y):
        """Glides the pointer to (x, y) on the screen. Weston's X11 back end follows the
        pointer's moves by small steps; a jump to the far side of its window it misses."""
        loc = self._xdotool("getmouselocation")
        cx, cy = (int(v) for v in re.match(r"x:(-?\d+) y:(-?\d+)", loc).groups())
        while (cx, cy) != (x, y):
            dx, dy = max(-40, min(40, x - cx)), max(-40, min(40, y - cy))
            self._xdotool("mousemove_relative", "--", str(dx), str(dy))
            cx, cy = cx + dx, cy + dy
        time.sleep(0.1)

    def click(self, x, y):
        self.move_pointer(x, y)
        self._xdotool("click", "1")

    def close_button(self):
        """Under weston: where the title bar's close button is, from the window's geometry.
        libdecor's plugin draws it at the right end of the title bar, above the picture."""
        x, y, w, _ = self._geometry
        return x + w - 12, y - 12

    def close_game(self):
        """Asks the game's window to close as a player does: under X, the window manager's
        WM_DELETE_WINDOW; under weston, a click on the title bar's close button."""
        if self.kind == "x11":
            r = self._run([self.probe, "close", self._game_window], text=True)
            if r.returncode != 0:
                raise RuntimeError("br_window_probe close: " + r.stderr.strip())
            return
        x, y = self.close_button()
        self.click(x, y)
        self.move_pointer(0, 0)  # back to its corner, off any window

    def weston_log(self):
        return self._tail(getattr(self, "_weston_log", ""))

    @staticmethod
    def _tail(path, lines=20):
        try:
            with open(path, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""
