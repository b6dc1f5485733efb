"""The sound servers a Linux desktop user runs, started as that user's own
daemons with a null sink, its monitor recorded, and what the recording holds.

Kinds: "pipewire" (PipeWire with pipewire-pulse and wireplumber, on a private
session bus) and "pulseaudio" (PulseAudio 16). Run as root, everything here
and the game run as the unprivileged user nobody, with a runtime folder of
its own (mode 0700): as on a desktop, no system bus and no system service.
"""

import array
import math
import os
import shutil
import signal
import subprocess
import sys
import time

SINK = "beatrecall_null"
RATE = 48000
CHANNELS = 2

# What each kind needs, by executable and by the Debian package that brings it.
NEEDS = {
    "pipewire": {"pipewire": "pipewire", "pipewire-pulse": "pipewire-pulse",
                 "wireplumber": "wireplumber", "dbus-daemon": "dbus-daemon",
                 "parec": "pulseaudio-utils", "pactl": "pulseaudio-utils"},
    "pulseaudio": {"pulseaudio": "pulseaudio", "parec": "pulseaudio-utils",
                   "pactl": "pulseaudio-utils"},
}

NOBODY = 65534


def missing(kind):
    """The packages of a kind whose executables are not installed."""
    return sorted({pkg for exe, pkg in NEEDS[kind].items() if shutil.which(exe) is None})


def as_user():
    """The prefix that runs a command as the unprivileged user, when root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"]


# What a desktop's rtkit grants a sound server at its request: its data
# threads a realtime priority, and its main thread, which answers the
# clients' requests for more sound, a nice level of -11 (the default of
# both PulseAudio and PipeWire). Without the nice level a client's stream on
# two cores runs dry now and then, the server having answered late.
SERVER_NICE = -11


def desktop_priorities(pid):
    """Gives a sound server the priorities a desktop gives it; without a
    system bus, root does it here. The PIDs go through the helper
    stack_test.py keeps as root when it gives root up."""
    if os.geteuid() != 0:
        if os.environ.get("BR_REALTIME_FD"):
            os.write(int(os.environ["BR_REALTIME_FD"]), f"{pid}\n".encode())
        return
    try:
        os.setpriority(os.PRIO_PROCESS, pid, SERVER_NICE)  # the main thread only
        tasks = [t for t in os.listdir(f"/proc/{pid}/task") if t != str(pid)]
    except OSError:
        return  # the server has gone
    for tid in tasks:
        subprocess.run(["chrt", "--fifo", "--pid", "20", tid], capture_output=True)


def give_to_user(path):
    if os.geteuid() == 0:
        os.chown(path, NOBODY, NOBODY)


class SoundServer:
    """A user's sound server with a null sink as the default output."""

    def __init__(self, kind, scratch):
        assert kind in NEEDS, kind
        self.kind = kind
        self.scratch = scratch
        self.home = os.path.join(scratch, "home")
        self.runtime = os.path.join(scratch, "run")
        self.env = {}
        self._bus = None
        self._daemons = []  # (name, Popen), the server first
        self._logs = []

    def __enter__(self):
        for d in (self.scratch, self.home, self.runtime):
            os.makedirs(d, exist_ok=True)
            give_to_user(d)
        os.chmod(self.runtime, 0o700)
        self.env = {
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        }
        if self.kind == "pipewire":
            # wireplumber asks the session bus for device reservation and
            # portals; a private one stands in for a desktop session's.
            address = f"unix:path={self.runtime}/bus"
            self._bus = self._spawn("dbus-daemon", ["dbus-daemon", "--session", f"--address={address}",
                                                    "--nofork", "--nopidfile"])
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            self._wait_for(lambda: os.path.exists(f"{self.runtime}/bus"), "the session bus")
        try:
            self.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self._stop_daemons()
        if self._bus is not None:
            self._end(self._bus)
            self._bus = None
        for log in self._logs:
            log.close()
        self._logs = []

    # The server itself.

    def start(self):
        """Starts the server (again, after kill_server) and its null sink."""
        # No client asks before the server's socket is there: libpulse would
        # make the socket's folder, which pipewire-pulse 0.3.65 then fails on.
        native = os.path.join(self.runtime, "pulse", "native")
        if os.path.exists(native):
            os.unlink(native)  # the killed server's
        if self.kind == "pipewire":
            self._daemons = [("pipewire", self._spawn("pipewire", ["pipewire"]))]
            self._wait_for(lambda: os.path.exists(f"{self.runtime}/pipewire-0"), "pipewire")
            self._daemons.append(("pipewire-pulse", self._spawn("pipewire-pulse", ["pipewire-pulse"])))
            self._daemons.append(("wireplumber", self._spawn("wireplumber", ["wireplumber"])))
        else:
            # The sink is there before the first client can connect, as a
            # desktop's sound cards are: a client that finds the server just
            # after a restart then plays to it at once.
            self._daemons = [("pulseaudio", self._spawn("pulseaudio", [
                "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "--log-target=stderr",
                "-L", f"module-null-sink sink_name={SINK} rate={RATE} format=float32le channels={CHANNELS}",
                "-L", "module-native-protocol-unix", "-L", "module-always-sink"]))]
        self._wait_for(lambda: os.path.exists(native), f"{self.kind}'s PulseAudio socket")
        self._wait_for(lambda: self._pactl_ok("info"), f"{self.kind}'s PulseAudio server")
        if self.kind == "pipewire":
            self.pactl("load-module", "module-null-sink", f"sink_name={SINK}", f"rate={RATE}",
                       "format=float32le", f"channels={CHANNELS}")
        # PipeWire 1.4 (Debian 13) makes the sink's node a moment after the
        # module loads: until then the sink is not there to be chosen.
        self._wait_for(lambda: self._pactl_ok("set-default-sink", SINK), "the null sink")
        self._wait_for(lambda: f"Default Sink: {SINK}" in self.pactl("info"), "the null sink as default")
        for name, daemon in self._daemons:  # the null sink's thread is there by now
            if name != "wireplumber":
                desktop_priorities(daemon.pid)

    def server_pid(self):
        return self._daemons[0][1].pid

    def kill_server(self):
        """Kills the server by its PID, as a crash would; the rest of the
        stack (pipewire-pulse, wireplumber) goes with it. Gives the monotonic
        time of the kill."""
        os.kill(self.server_pid(), signal.SIGKILL)
        killed = time.monotonic()
        self._stop_daemons()
        return killed

    def server_name(self):
        for line in self.pactl("info").splitlines():
            if line.startswith("Server Name: "):
                return line[len("Server Name: "):]
        return ""

    def pactl(self, *args):
        return subprocess.run(as_user() + ["pactl", *args], env=self.env, capture_output=True,
                              text=True, timeout=10, check=True).stdout

    def streams(self):
        """Each playing stream's properties of note: the application's and
        the media's name, and the server's buffer latency in ms."""
        found, current = [], None
        for line in self.pactl("list", "sink-inputs").splitlines():
            line = line.strip()
            if line.startswith("Sink Input #"):
                current = {}
                found.append(current)
            elif current is None:
                continue
            elif line.startswith("Buffer Latency: "):
                current["buffer_ms"] = int(line.split()[2]) / 1000.0
            elif " = " in line:
                key, _, value = line.partition(" = ")
                current[key] = value.strip('"')
        return found

    def record(self, path):
        """Starts recording the null sink's monitor, float samples as the
        sink mixes them, to a WAV file; stop with stop_recording."""
        give_to_user(os.path.dirname(path))
        return self._spawn("parec", [
            "parec", f"--device={SINK}.monitor", "--format=float32le", f"--rate={RATE}",
            f"--channels={CHANNELS}", "--file-format=wav", "--latency-msec=20", path])

    @staticmethod
    def stop_recording(recorder):
        if recorder.poll() is None:
            recorder.send_signal(signal.SIGINT)  # parec writes the WAV header's sizes on the way out
            try:
                recorder.wait(timeout=5)
            except subprocess.TimeoutExpired:
                recorder.kill()
                recorder.wait()

    # Helpers.

    def _spawn(self, name, argv):
        log = open(os.path.join(self.scratch, f"{name}.log"), "ab")
        self._logs.append(log)
        return subprocess.Popen(as_user() + argv, env=self.env, cwd=self.home, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)

    def _pactl_ok(self, *args):
        return subprocess.run(as_user() + ["pactl", *args], env=self.env, capture_output=True,
                              timeout=10).returncode == 0

    def _wait_for(self, ready, what, timeout=15):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if ready():
                return
            time.sleep(0.05)
        raise RuntimeError(f"{what} did not come up in {timeout} s; logs in {self.scratch}")

    def _stop_daemons(self):
        for _, p in reversed(self._daemons):
            self._end(p)
        self._daemons = []

    @staticmethod
    def _end(p):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


# The recording.

def read_wav(path):
    """(rate, channels, samples): a WAV file of 32-bit float or 16-bit samples,
    interleaved. A file whose writer died keeps the data it has."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "little")
        body = data[pos + 8:pos + 8 + size] if chunk != b"data" or size not in (0, 0xFFFFFFFF) else data[pos + 8:]
        if chunk == b"fmt ":
            fmt = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"),
                   int.from_bytes(body[4:8], "little"), int.from_bytes(body[14:16], "little"))
        elif chunk == b"data":
            samples = body
            break
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, channels, rate, bits = fmt
    if tag in (3, 0xFFFE) and bits == 32:
        values = array.array("f")
    elif tag in (1, 0xFFFE) and bits == 16:
        values = array.array("h")
    else:
        raise ValueError(f"{path}: format {tag}/{bits} bits not read here")
    whole = len(samples) - len(samples) % (values.itemsize * channels)
    values.frombytes(samples[:whole])
    if sys.byteorder != "little":
        values.byteswap()
    if values.typecode == "h":
        values = array.array("f", (v / 32768.0 for v in values))
    return rate, channels, values


def frame_peaks(samples, channels):
    """The larger magnitude of each frame's channels."""
    if channels == 1:
        return [abs(v) for v in samples]
    return [max(abs(samples[i]), abs(samples[i + 1])) for i in range(0, len(samples) - 1, channels)]


SOUND_DBFS = -50.0


def dropouts(samples, rate, channels):
    """Dropouts, as (start ms, length ms): a run of at least 1 ms of exact
    zero samples whose 10 ms before hold sound (RMS above -50 dBFS)."""
    peaks = frame_peaks(samples, channels)
    shortest, before = rate // 1000, rate // 100
    floor = 10 ** (SOUND_DBFS / 20)
    found, i, n = [], 0, len(peaks)
    while i < n:
        if peaks[i] != 0.0:
            i += 1
            continue
        start = i
        while i < n and peaks[i] == 0.0:
            i += 1
        if i - start >= shortest and start >= before:
            window = peaks[start - before:start]
            rms = math.sqrt(sum(v * v for v in window) / len(window))
            if rms > floor:
                found.append((1000.0 * start / rate, 1000.0 * (i - start) / rate))
    return found


def onsets(samples, rate, channels):
    """Onsets in ms: a 5 ms window whose sample-to-sample change carries far
    more energy than the four before it (a click or a bell is bright, so it
    stands out even under a chord still ringing); 100 ms apart at least."""
    window = rate // 200
    frames = len(samples) // channels
    energy = []
    for w in range(frames // window):
        lo = max(w * window * channels, channels)
        hi = (w + 1) * window * channels
        total = 0.0
        for i in range(lo, hi):
            d = samples[i] - samples[i - channels]
            total += d * d
        energy.append(total / (window * channels))
    found = []
    for w in range(4, len(energy)):
        before = max(energy[w - 4:w])
        t = 5.0 * w
        if energy[w] > 1e-9 and energy[w] > 4 * before and (not found or t - found[-1] > 100):
            found.append(t)
    return found


def count_in_steps(times, low=290, high=360):
    """How many neighbouring onsets lie one count-in step apart."""
    return sum(1 for a, b in zip(times, times[1:]) if low < b - a < high)


def first_sound_ms(samples, rate, channels):
    """When the recording first holds a sample above -50 dBFS; None if never."""
    floor = 10 ** (SOUND_DBFS / 20)
    for i in range(0, len(samples)):
        if abs(samples[i]) > floor:
            return 1000.0 * (i // channels) / rate
    return None
