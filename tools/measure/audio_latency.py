#!/usr/bin/env python3
"""Frame to onset and output buffering of the game's sound on each audio
stack, through real sound servers with a null sink, beside a bare client
that does the same job on the same server.

For each stack ("pipewire": SDL's PulseAudio driver on pipewire-pulse;
"pulseaudio": PulseAudio 16; "alsa_pulse": SDL's ALSA driver into PulseAudio's
ALSA plugin), the servers run as the unprivileged user nobody with a null
sink (tests/desktop_stack/sound.py), the game under an Xvfb of its own
(display.py), pinned to --cores, with --busy a busy loop on each of those
cores. Three runs follow one another on the same server, each --seconds long
and recorded on its own:

 1. The game. Space starts a game, then Space, F or J is pressed every
    0.4-0.9 s at random (a game that ends goes back to the title, where Space
    starts the next). The moment the game's frame sends each note is taken
    without changing the game: noteon_log.c, preloaded, writes the monotonic
    time of every fluid_synth_noteon call (on the game's thread, before the
    synthesizer sees it). The note-ons of one frame (within 2 ms) count as
    one, at the first one's time; only frames with no other note-on within
    --gap ms on either side are used, so that each onset is unambiguous.
    Every step sounds the metronome, and a hit the player scores sounds
    within 3 x Speed ticks (75 ms) of a step, so the frames measured are the
    metronome's steps, some with the hit note the game plays back on the
    step while the player listens (reported apart); a smaller --gap-after
    lets in the rare press that scores just before a step.
 2. The bare client (this script, --role bare): libpulse-simple playback with
    the game's period as its block and the buffering the game's stream asked
    the server for, as PulseAudio's log gives it (tlength and minreq; on
    alsa_pulse that is what the ALSA plugin asked for the game, and the bare
    client stays a PulseAudio client, which, unlike the plugin, always asks
    for latency adjustment); on pipewire-pulse, which logs nothing, a
    tlength of one period, as SDL's PulseAudio driver asks. It writes blocks
    of silence back to back, and at request times 0.4-0.9 s apart puts a
    click (5 ms of a bright decaying tone) at the start of the first block
    it builds after the request. Each block is built as the previous write
    returns (pa_simple cannot wait for room first; SDL waits, then renders).
 3. The same bare client with --bare-ms of buffering, in blocks of half that.

The recording (--role record): libpulse-simple on the null sink's monitor,
float32 stereo at 48 kHz, read --fragment-ms at a time, the monotonic time
noted after each read. A read can only come late, never early, and the rate
is exact: sample i maps to T(i) = i / rate + the least (read time - frames
read so far / rate) of the reads within 50 ms of it (a local lower envelope,
see Clock: on PulseAudio the envelope steps as the null sink rewinds). T(i)
is the moment the server mixed sample i into the null sink and handed it to
the monitor, to within the sink's block (the sink's own latency, as the
server reports it), plus the fastest delivery of a read to this process
around then; nothing else is subtracted. The recorder runs on the cores
other than --cores.

An onset is the first frame, from the note-on's mapped time to 80 ms after,
at which a 0.5 ms window's sample-to-sample change energy is more than
JUMP (5) times that of the loudest such window in the 10 ms before it (the
tails of earlier notes are smooth, or, as the bass of the hit note, as sharp
in each cycle as in the last); frame to onset is T(onset) - the note-on
time (for the bare client, the request time).

    python3 tools/measure/audio_latency.py --build BUILD [--seconds 60]
        [--stacks pipewire,pulseaudio,alsa_pulse] [--cores 0,1] [--busy]
        [--frames N] [--bare-ms 10] [--no-bare] [--gap 80] [--gap-after MS]
        [--fragment-ms 2] [--keep DIR]
    python3 tools/measure/audio_latency.py --self-check

Run as root: the servers, the game, the recorder and the bare client run as
nobody. Prints per stack: the period the game asks for, what the server says
of the game's stream (PulseAudio: its log's requested and final latencies,
Buffer and Sink Latency, their median and range through the run; PipeWire:
node.latency, as pipewire-pulse 0.3 says 0 for the others), the notes
measured and the kinds of their frames, frame
to onset (median, p95, min-max) for the game and the bare clients, the game
minus the bare client at the median and p95, and the dropouts in the game's
recording (sound.dropouts, up to the game's close). --keep keeps the
recordings (.raw, float32 stereo; .reads), the note-on log and a CSV of
each measured frame's latency.
"""

import argparse
import array
import ctypes
import math
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "desktop_stack"))
import display  # noqa: E402
import sound  # noqa: E402

from audio_stacks import STACKS, busy_loops  # noqa: E402  the same stacks and load
RATE = sound.RATE
CHANNELS = sound.CHANNELS
FRAME_BYTES = 4 * CHANNELS
# The system's own interpreter: the children run as nobody, who cannot reach
# a per-user one.
CHILD_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

# The onset detector.
WINDOW_S = 0.0005
BEFORE_S = 0.010
SEARCH_S = 0.080
JUMP = 5.0
FLOOR = 1e-10  # change energy of a frame below which nothing has started


def period_asked(stack, server_name, frames):
    """The period the game asks for: --frames, else its table's entry for
    the driver and server (src/sound/device/audio_period.cpp; on PulseAudio
    the server's log says what was asked, and that is taken instead)."""
    if frames:
        return frames
    driver = STACKS[stack][1]
    if driver == "alsa":
        return 192
    if server_name.startswith("PulseAudio (on PipeWire 0."):
        return 256
    if server_name.startswith("PulseAudio (on PipeWire"):
        return 1024
    return 384


def period_from_log(stack, tlength, minreq):
    """The game's period from what its stream asked PulseAudio: SDL's
    PulseAudio driver asks a tlength of one period; through the ALSA plugin
    the minreq is one period (and the tlength three)."""
    return minreq if STACKS[stack][1] == "alsa" else tlength


def driver_buffer_frames(stack, period):
    """What the game's SDL driver asks the server to buffer at a period."""
    return 2 * period if STACKS[stack][1] == "alsa" else period


# ---------------------------------------------------------------------------
# libpulse-simple, by ctypes.

PA_STREAM_PLAYBACK, PA_STREAM_RECORD = 1, 2
PA_SAMPLE_FLOAT32LE = 5
NO_VALUE = 0xFFFFFFFF


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


class Simple:
    """One pa_simple stream."""

    def __init__(self, direction, device, name, attr):
        lib = ctypes.CDLL("libpulse-simple.so.0")
        self.pulse = ctypes.CDLL("libpulse.so.0")
        self.pulse.pa_strerror.restype = ctypes.c_char_p
        self.pulse.pa_strerror.argtypes = [ctypes.c_int]
        lib.pa_simple_new.restype = ctypes.c_void_p
        lib.pa_simple_new.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                                      ctypes.c_char_p, ctypes.POINTER(SampleSpec), ctypes.c_void_p,
                                      ctypes.POINTER(BufferAttr), ctypes.POINTER(ctypes.c_int)]
        for f in (lib.pa_simple_read, lib.pa_simple_write):
            f.restype = ctypes.c_int
            f.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_int)]
        lib.pa_simple_drain.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        lib.pa_simple_free.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.error = ctypes.c_int(0)
        sample_format = SampleSpec(PA_SAMPLE_FLOAT32LE, RATE, CHANNELS)
        self.s = lib.pa_simple_new(None, b"beatrecall-measure", direction,
                                   device.encode() if device else None, name.encode(),
                                   ctypes.byref(sample_format), None, ctypes.byref(attr), ctypes.byref(self.error))
        if not self.s:
            raise RuntimeError("pa_simple_new: " + self.why())

    def why(self):
        return self.pulse.pa_strerror(self.error.value).decode()

    def read(self, buf):
        if self.lib.pa_simple_read(self.s, buf, len(buf), ctypes.byref(self.error)) < 0:
            raise RuntimeError("pa_simple_read: " + self.why())

    def write(self, data):
        if self.lib.pa_simple_write(self.s, data, len(data), ctypes.byref(self.error)) < 0:
            raise RuntimeError("pa_simple_write: " + self.why())

    def close(self, drain=False):
        if drain:
            self.lib.pa_simple_drain(self.s, ctypes.byref(self.error))
        self.lib.pa_simple_free(self.s)


def role_record(args):
    """The recorder: PREFIX.raw the samples, PREFIX.reads (frames so far,
    monotonic ns) after each read, PREFIX.ready once the first read is in."""
    stop = []
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.append(1))
    frames = max(1, round(args.fragment_ms * RATE / 1000))
    attr = BufferAttr(NO_VALUE, NO_VALUE, NO_VALUE, NO_VALUE, frames * FRAME_BYTES)
    s = Simple(PA_STREAM_RECORD, sound.SINK + ".monitor", "monitor recorder", attr)
    buf = ctypes.create_string_buffer(frames * FRAME_BYTES)
    reads = array.array("q")
    total = 0
    with open(args.out + ".raw", "wb") as raw:
        while not stop:
            try:
                s.read(buf)
            except RuntimeError as e:  # the server went: what came is kept
                print(e, file=sys.stderr)
                break
            t = time.monotonic_ns()
            total += frames
            raw.write(buf.raw)
            reads.append(total)
            reads.append(t)
            if total == frames:
                open(args.out + ".ready", "w").close()
    s.close()
    with open(args.out + ".reads", "wb") as f:
        reads.tofile(f)
    return 0 if stop else 1


def click(frames=int(0.005 * RATE)):
    """5 ms of a 3 kHz tone decaying with a 1.5 ms time constant, starting
    at its peak: bright from its first sample."""
    out = array.array("f")
    for n in range(frames):
        v = 0.4 * math.exp(-n / (0.0015 * RATE)) * math.cos(2 * math.pi * 3000 * n / RATE)
        out.extend([v] * CHANNELS)
    return out


def role_bare(args):
    """The bare client: PREFIX.requests, one line a click, "request_ns
    built_ns" (the request time and the moment its block was built)."""
    period = args.period
    attr = BufferAttr(NO_VALUE, args.buffer_frames * FRAME_BYTES, NO_VALUE,
                      args.minreq_frames * FRAME_BYTES if args.minreq_frames else NO_VALUE, NO_VALUE)
    s = Simple(PA_STREAM_PLAYBACK, None, "bare click", attr)
    rng = random.Random(args.seed)
    tone = click()
    silence = array.array("f", [0.0]) * (period * CHANNELS)
    pending = len(tone)  # where in the click the next block goes on; len(tone): none
    start = time.monotonic_ns()
    end = start + int(args.seconds * 1e9)
    next_request = start + int(1e9)
    log = []
    while True:
        now = time.monotonic_ns()
        if now >= end:
            break
        block = silence
        if now >= next_request and pending == len(tone):
            log.append((next_request, now))
            pending = 0
            while next_request <= now:
                next_request += int(rng.uniform(0.4, 0.9) * 1e9)
        if pending < len(tone):
            block = array.array("f", silence)
            take = min(len(tone) - pending, len(block))
            block[0:take] = tone[pending:pending + take]
            pending += take
        s.write(block.tobytes())
    s.close(drain=True)
    with open(args.out + ".requests", "w") as f:
        f.writelines(f"{r} {b}\n" for r, b in log)


# ---------------------------------------------------------------------------
# The analysis.

ENVELOPE_S = 0.050  # each side of a frame: the reads its time is taken from
BIN_S = 0.010


class Clock:
    """Frame index to monotonic time from the recorder's reads, (frames so
    far, monotonic ns) each: frame i maps to i / rate plus the least
    (read time - frames so far / rate) of the reads within ENVELOPE_S of it.
    The envelope is local, not a line through the whole recording: with
    PulseAudio's null sink it holds still for a second or two, then steps by
    up to a couple of ms (the sink's blocks and rewinds as its clients come
    and go), which a line would spread over every note."""

    def __init__(self, reads, rate=RATE):
        self.rate = rate
        bins = {}
        for frames, t in reads:
            k = int(frames / rate / BIN_S)
            y = t / 1e9 - frames / rate
            if k not in bins or y < bins[k]:
                bins[k] = y
        self.bins = bins
        self.reach = max(1, round(ENVELOPE_S / BIN_S))
        # How far the envelope moves over the recording, its first second
        # left out (the stream's start): the 100 ms minima's 2nd to 98th
        # percentile.
        tenths = {}
        for k, y in bins.items():
            if k * BIN_S >= 1.0:
                j = int(k * BIN_S * 10)
                tenths[j] = min(tenths.get(j, y), y)
        v = sorted(tenths.values())
        self.spread = (percentile(v, 98) - percentile(v, 2)) if v else float("nan")

    def offset(self, i):
        k = int(i / self.rate / BIN_S)
        near = [self.bins[j] for j in range(k - self.reach, k + self.reach + 1) if j in self.bins]
        return min(near) if near else None

    def time_of(self, i):
        m = self.offset(i)
        return None if m is None else i / self.rate + m

    def frame_at(self, t):
        """The first frame whose time is t or later (None: outside the reads)."""
        i = 0.0
        for _ in range(3):
            m = self.offset(max(0, int(i)))
            if m is None:
                return None
            i = (t - m) * self.rate
        return math.ceil(i)


def find_onset(samples, channels, rate, start, stop):
    """The first frame in [start, stop) at which a WINDOW_S window's
    sample-to-sample change energy is more than JUMP times that of the
    loudest such window in the BEFORE_S before it (the loudest, not the
    mean: a low note with one sharp edge a cycle, as the hit note's bass
    has, would otherwise trigger at each edge), then the first frame in that
    window whose change alone is above that level; None if there is none."""
    from collections import deque
    frames = len(samples) // channels
    w = max(1, round(rate * WINDOW_S))
    b = max(w, round(rate * BEFORE_S))
    start = max(1, start)
    stop = min(stop, frames - w)
    if stop <= start:
        return None
    lo = max(1, start - b)
    d = []
    for f in range(lo, stop + w):
        e = 0.0
        base = f * channels
        for c in range(channels):
            v = samples[base + c] - samples[base + c - channels]
            e += v * v
        d.append(e)
    prefix = [0.0]
    for e in d:
        prefix.append(prefix[-1] + e)
    energy = [(prefix[k + w] - prefix[k]) / w for k in range(len(d) - w + 1)]
    # The windows wholly before frame f, back to BEFORE_S: a sliding maximum.
    window = deque()  # indices into energy, their values decreasing
    nxt = 0
    for f in range(start, stop):
        k = f - lo
        while nxt <= k - w:
            while window and energy[window[-1]] <= energy[nxt]:
                window.pop()
            window.append(nxt)
            nxt += 1
        while window and window[0] < k - b:
            window.popleft()
        before = energy[window[0]] if window else 0.0
        level = max(JUMP * before, FLOOR)
        if energy[k] > level:
            for j in range(k, k + w):
                if d[j] > level:
                    return lo + j
            return f
    return None


FRAME_GROUP_S = 0.002  # note-ons this close come from one frame (25 ms apart)


def by_frame(events):
    """Note-ons [(s, label)] sorted, those of one frame as one: (the first's
    time, the labels)."""
    out = []
    for t, label in sorted(events):
        if out and t - out[-1][0] < FRAME_GROUP_S:
            out[-1] = (out[-1][0], out[-1][1] + (label,))
        else:
            out.append((t, (label,)))
    return out


def isolated(times, gap_before, gap_after):
    """Indices of the sorted times with no other time within gap_before
    before nor gap_after after."""
    keep = []
    for i, t in enumerate(times):
        if i > 0 and t - times[i - 1] < gap_before:
            continue
        if i + 1 < len(times) and times[i + 1] - t < gap_after:
            continue
        keep.append(i)
    return keep


def latencies(samples, reads, events, rate=RATE):
    """For events [(monotonic s, label)]: [(label, latency s or None)], the
    onset searched from each event's mapped time to SEARCH_S after; and the
    Clock."""
    clock = Clock(reads, rate)
    frames = len(samples) // CHANNELS
    out = []
    for t, label in events:
        first, last = clock.frame_at(t), clock.frame_at(t + SEARCH_S)
        if first is None or last is None or first < round(rate * (1.0 + BEFORE_S)) or last >= frames:
            continue  # outside the recording, or in its first second
        onset = find_onset(samples, CHANNELS, rate, first, last)
        out.append((label, None if onset is None else clock.time_of(onset) - t))
    return out, clock


def load_recording(prefix):
    samples = array.array("f")
    with open(prefix + ".raw", "rb") as f:
        samples.frombytes(f.read())
    raw = array.array("q")
    with open(prefix + ".reads", "rb") as f:
        raw.frombytes(f.read())
    return samples, list(zip(raw[0::2], raw[1::2]))


def percentile(values, p):
    v = sorted(values)
    if not v:
        return float("nan")
    k = (len(v) - 1) * p / 100
    lo = math.floor(k)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (k - lo)


def summary(values):
    ms = [1000 * v for v in values]
    if not ms:
        return "none"
    return (f"n {len(ms)}, median {percentile(ms, 50):.1f} ms, p95 {percentile(ms, 95):.1f}, "
            f"min-max {min(ms):.1f}-{max(ms):.1f}")


# ---------------------------------------------------------------------------
# The servers' own report.

def sink_inputs(server, what="sink-inputs"):
    """Each sink input's (or source output's) Buffer and Sink (or Source)
    Latency (ms) and its properties."""
    found, current = [], None
    for line in server.pactl("list", what).splitlines():
        line = line.strip()
        if line.startswith(("Sink Input #", "Source Output #")):
            current = {}
            found.append(current)
        elif current is None:
            continue
        elif line.startswith(("Buffer Latency: ", "Sink Latency: ", "Source Latency: ")):
            current[line.split(":")[0]] = int(line.split()[2]) / 1000.0
        elif " = " in line:
            key, _, value = line.partition(" = ")
            current[key] = value.strip('"')
    return found


def describe_stream(s, seen=()):
    """seen: the stream as sampled through the run, for the spread of its
    Buffer Latency (a moment's fill, which moves as the client writes)."""
    if not s:
        return "no stream seen"
    parts = [f"{k} {s[k]:.2f} ms" for k in ("Buffer Latency", "Sink Latency", "Source Latency") if k in s]
    buffered = [x["Buffer Latency"] for x in seen if "Buffer Latency" in x]
    if len(buffered) > 1:
        parts.append(f"Buffer Latency over {len(buffered)} looks: median {percentile(buffered, 50):.2f} ms,"
                     f" {min(buffered):.2f}-{max(buffered):.2f}")
    parts += [f"{k} {v}" for k, v in s.items() if "latency" in k and " " not in k]
    return ", ".join(parts)


def sink_latency(server):
    for line in server.pactl("list", "sinks").splitlines():
        if line.strip().startswith("Latency:"):
            return line.strip()
    return ""


class ServerLog:
    """PulseAudio's own account of each playback stream's buffer request
    (its debug log, turned on through its command line socket); nothing for
    pipewire-pulse."""

    def __init__(self, server):
        self.path = os.path.join(server.scratch, "pulseaudio.log")
        self.on = server.kind == "pulseaudio"
        if self.on:
            import socket
            server.pactl("load-module", "module-cli-protocol-unix")
            c = socket.socket(socket.AF_UNIX)
            c.settimeout(1)
            display.wait_for("PulseAudio's command line socket", lambda: os.path.exists(
                os.path.join(server.runtime, "pulse", "cli")), 10)
            c.connect(os.path.join(server.runtime, "pulse", "cli"))
            c.sendall(b"set-log-level 4\n")
            try:
                while c.recv(4096):  # its welcome and prompt; it keeps the line open
                    pass
            except socket.timeout:
                pass
            c.close()
        self.mark()

    def mark(self):
        self.offset = os.path.getsize(self.path) if self.on and os.path.exists(self.path) else 0

    def since_mark(self):
        if not self.on:
            return []
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            text = f.read().decode(errors="replace")
        keep = ("Requested tlength", "Final latency", "Requested latency", "nderrun")
        lines = [line.split("] ", 1)[-1].strip() for line in text.splitlines() if any(k in line for k in keep)]
        underruns = sum(1 for line in lines if "nderrun" in line)
        lines = [line for line in lines if "nderrun" not in line]
        return sorted(set(lines), key=lines.index) + ([f"({underruns} underrun lines)"] if underruns else [])


# ---------------------------------------------------------------------------
# The runs.

def other_cores(cores):
    pinned = {int(c) for c in cores.split(",")}
    rest = sorted(set(os.sched_getaffinity(0)) - pinned)
    return ",".join(str(c) for c in rest) or cores


def start_child(args, server, folder, role, extra, cores):
    me = os.path.abspath(__file__)  # nobody reads the checkout
    log = open(os.path.join(folder, f"{role}-{extra[1].rsplit('/', 1)[-1]}.log"), "wb")
    return subprocess.Popen(sound.as_user() + ["taskset", "-c", cores, CHILD_PYTHON, me, "--role", role]
                            + extra, env=server.env, cwd=folder, stdout=log, stderr=subprocess.STDOUT)


SERVER_WENT = []  # the recordings during which the server went away


class Recorder:
    def __init__(self, args, server, folder, name):
        self.prefix = os.path.join(folder, name)
        self.p = start_child(args, server, folder, "record",
                             ["--out", self.prefix, "--fragment-ms", str(args.fragment_ms)],
                             other_cores(args.cores))
        display.wait_for(f"the recorder {name}", lambda: os.path.exists(self.prefix + ".ready")
                         or self.p.poll() is not None, 15)
        if self.p.poll() is not None:
            raise RuntimeError(f"the recorder stopped; see {folder}")

    def stop(self):
        if self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
        if self.p.wait(10) != 0:
            SERVER_WENT.append(os.path.basename(self.prefix))
        return load_recording(self.prefix)


def compile_shim(folder):
    out = os.path.join(folder, "noteon_log.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", out, os.path.join(HERE, "noteon_log.c"),
                    "-ldl", "-lpthread"], check=True)
    os.chmod(out, 0o755)
    return out


def newest_stream(server, binary=None):
    streams = sink_inputs(server)
    if binary:
        mine = [s for s in streams if s.get("application.process.binary") == binary]
        streams = mine or streams
    return streams[-1] if streams else {}


def run_game(args, stack, server, folder, shim, period, log):
    kind, driver = STACKS[stack]
    notes = os.path.join(folder, "noteons.txt")
    open(notes, "w").close()
    sound.give_to_user(notes)
    rec = Recorder(args, server, folder, "game")
    with display.Display("x11", args.probe) as d:
        env = d.game_env(base={**os.environ, **server.env})
        env["PULSE_SERVER"] = "unix:" + os.path.join(server.runtime, "pulse", "native")
        env["SDL_AUDIODRIVER"] = driver
        env["LD_PRELOAD"] = shim
        env["BR_NOTEON_LOG"] = notes
        if args.frames:
            env["BEATRECALL_AUDIO_FRAMES"] = str(args.frames)
        log.mark()
        err = open(os.path.join(folder, "game-stderr.txt"), "wb")
        game = subprocess.Popen(sound.as_user() + ["taskset", "-c", args.cores, args.game, "--scale", "1"],
                                env=env, cwd=server.home, stdout=subprocess.DEVNULL, stderr=err)
        d.find_game_window(20)
        rng = random.Random(args.seed)
        end = time.monotonic() + args.seconds
        stream, seen = {}, []
        d.press("space")
        while time.monotonic() < end:
            time.sleep(rng.uniform(0.4, 0.9))
            d.press(rng.choice(("space", "f", "j")))
            stream = newest_stream(server, "beatrecall") or stream
            if stream:
                seen.append(stream)
        sink = sink_latency(server)
        closed = time.monotonic()  # the game's sound stops here, mid-note
        recorder = sink_inputs(server, "source-outputs")
        sink += "; the recorder's stream: " + (describe_stream(recorder[-1]) if recorder else "not seen")
        d.close_game()
        game.wait(10)
    samples, reads = rec.stop()
    events = []
    with open(notes) as f:
        for line in f:
            t, ch, key, vel = (int(v) for v in line.split())
            events.append((t / 1e9, (ch, key, vel)))
    # Dropouts are counted up to the close, less the time the sound takes.
    end = Clock(reads).frame_at(closed - 0.1)
    return samples, reads, sorted(events), (stream, seen), sink, log.since_mark(), end


def asked_of_server(said):
    """(tlength, minreq) in frames of the game's stream, from PulseAudio's
    log; None without one."""
    for line in said:
        if line.startswith("protocol-native.c: Requested tlength="):
            t, m = (float(part.split("=")[1].split()[0]) for part in line.split(": ", 1)[1].split(", "))
            return round(t * RATE / 1000), round(m * RATE / 1000)
    return None


def run_bare(args, server, folder, name, period, buffer_frames, log, minreq=0):
    rec = Recorder(args, server, folder, name)
    log.mark()
    prefix = os.path.join(folder, name)
    p = start_child(args, server, folder, "bare",
                    ["--out", prefix, "--period", str(period), "--buffer-frames", str(buffer_frames),
                     "--minreq-frames", str(minreq),
                     "--seconds", str(args.seconds), "--seed", str(args.seed)], args.cores)
    stream, seen = {}, []
    while p.poll() is None:
        time.sleep(0.5)
        stream = newest_stream(server) or stream
        if stream:
            seen.append(stream)
    samples, reads = rec.stop()
    if p.returncode != 0:
        raise RuntimeError(f"the bare client failed; see {folder}")
    events = []
    with open(prefix + ".requests") as f:
        for line in f:
            events.append((int(line.split()[0]) / 1e9, "click"))
    return samples, reads, events, (stream, seen), log.since_mark()


def label_kind(labels):
    """What a frame's note-ons were: "click", "metronome", "hit note +
    metronome", ..."""
    kinds = []
    for one in labels:
        kind = "click" if one == "click" else \
            {0: "hit note", 1: "count-in chord", 9: "metronome"}.get(one[0], f"channel {one[0]}")
        if kind not in kinds:
            kinds.append(kind)
    return " + ".join(sorted(kinds))


def report_latencies(what, samples, reads, events, gap_before, gap_after, out, csv_path):
    events = by_frame(events)
    times = [t for t, _ in events]
    keep = isolated(times, gap_before, gap_after)
    measured, clock = latencies(samples, reads, [events[i] for i in keep])
    with open(csv_path, "w") as f:
        f.write("monotonic_s,note,latency_ms\n")
        for (t, label), (_, v) in zip([events[i] for i in keep], measured):
            f.write(f"{t:.6f},{' '.join('/'.join(map(str, one)) if one != 'click' else one for one in label)},"
                    f"{'' if v is None else f'{1000 * v:.3f}'}\n")
    found = [v for _, v in measured if v is not None]
    lost = sum(1 for _, v in measured if v is None)
    out(f"  {what}: {len(events)} frames with note-ons, {len(keep)} isolated, {len(measured)} in the recording, "
        f"{lost} with no onset in {SEARCH_S * 1000:.0f} ms; the recorder's clock envelope moves "
        f"{clock.spread * 1000:.2f} ms over the recording")
    out(f"    frame to onset: {summary(found)}")
    kinds = sorted({label_kind(l) for l, _ in measured})
    if kinds != ["click"]:
        for k in kinds:
            out(f"      {k}: {summary([v for l, v in measured if v is not None and label_kind(l) == k])}")
    return found


def measure_stack(args, stack, folder, out):
    kind, driver = STACKS[stack]
    os.makedirs(folder, exist_ok=True)
    sound.give_to_user(folder)
    shim = compile_shim(folder)
    with sound.SoundServer(kind, os.path.join(folder, "sound")) as server:
        name = server.server_name()
        period = period_asked(stack, name, args.frames)
        log = ServerLog(server)
        loops = busy_loops(args.cores.split(",")) if args.busy else []
        try:
            samples, reads, events, stream, sink, said, end = run_game(args, stack, server, folder, shim, period, log)
            asked = asked_of_server(said)
            if asked and not args.frames:
                period = period_from_log(stack, *asked)
            bares = []
            if not args.no_bare:
                tlength, minreq = asked or (driver_buffer_frames(stack, period), 0)
                bares.append((f"bare client, {period}-frame blocks, tlength {tlength} frames"
                               + (f", minreq {minreq}" if minreq else ""),
                               run_bare(args, server, folder, "bare", period, tlength, log, minreq)))
                if args.bare_ms:
                    low = round(args.bare_ms * RATE / 1000)
                    bares.append((f"bare client, {low // 2}-frame blocks, buffering {low} frames "
                                  f"({args.bare_ms:g} ms)", run_bare(args, server, folder, "bare-low", low // 2,
                                                                     low, log)))
        finally:
            for p in loops:
                p.kill()
                p.wait()
    drops = sound.dropouts(samples[:end * CHANNELS] if end else samples, RATE, CHANNELS)
    out(f"{stack}: server \"{name}\", SDL driver {driver}, cores {args.cores}"
        f"{' with busy loops' if args.busy else ''}, {args.seconds:g} s; period asked {period} frames "
        f"({1000 * period / RATE:.1f} ms)"
        + (" (--frames)" if args.frames else " (from the server's log)" if asked else " (the game's table)"))
    if SERVER_WENT:
        out(f"  the server went away during the recording of: {', '.join(SERVER_WENT)}"
            " (its log is in the stack's sound folder)")
        del SERVER_WENT[:]
    out(f"  the game's stream, as the server reports it: {describe_stream(*stream)}; sink: {sink}")
    for line in said:
        out(f"    server log: {line}")
    game = report_latencies("game", samples, reads, events, args.gap / 1000,
                            (args.gap_after if args.gap_after is not None else args.gap) / 1000, out,
                            os.path.join(folder, "game-latency.csv"))
    out(f"  dropouts in the game's recording: {len(drops)}"
        + (f" (at s: {[round(t / 1000, 1) for t, _ in drops[:10]]})" if drops else ""))
    for (what, (bs, br, be, bstream, bsaid)), name in zip(bares, ("bare", "bare-low")):
        out(f"  {what}: {describe_stream(*bstream)}")
        for line in bsaid:
            out(f"    server log: {line}")
        bare = report_latencies(what.split(",")[0], bs, br, be, 0, 0, out,
                                os.path.join(folder, f"{name}-latency.csv"))
        if game and bare:
            out(f"    game minus this bare client: median {1000 * (percentile(game, 50) - percentile(bare, 50)):+.1f} ms,"
                f" p95 {1000 * (percentile(game, 95) - percentile(bare, 95)):+.1f} ms")


# ---------------------------------------------------------------------------
# The detector's and the clock fit's own check, on synthetic recordings.

def self_check():
    import wave
    rng = random.Random(7)
    n = RATE // 5  # 200 ms a case
    at = RATE // 10  # the onset, 100 ms in

    def low_tail(i):  # a loud low note ringing down: smooth
        return 0.4 * math.exp(-i / RATE / 0.3) * math.sin(2 * math.pi * 110 * i / RATE)

    def bright(i, amp=0.1):  # a click from i = 0
        return amp * math.exp(-i / (0.002 * RATE)) * math.cos(2 * math.pi * 3000 * i / RATE) if i >= 0 else 0.0

    def ramp_tone(i):  # a 660 Hz tone fading in over 2 ms
        return 0.3 * min(1.0, i / (0.002 * RATE)) * math.sin(2 * math.pi * 660 * i / RATE) if i >= 0 else 0.0

    def saw(i):  # 131 Hz, as the hit note, whose change is one spike a cycle
        return 0.03 * (2 * ((i * 131 / RATE) % 1.0) - 1)

    noise = [rng.gauss(0, 0.001) for _ in range(n)]
    cases = [
        # name, signal, search start, expected onset (None: none), tolerance in frames
        ("a click in silence", lambda i: bright(i - at), at - 2000, at, 0),
        ("a click under a loud low tail", lambda i: low_tail(i) + bright(i - at), at - 2000, at, 0),
        # 16 dB under the tail; at 26 dB under, its change energy is less than
        # twice the tail's, and it is not found.
        ("a quieter click under a loud low tail", lambda i: low_tail(i) + bright(i - at, 0.06), at - 2000, at, 2),
        ("a click under a low tone with one sharp edge a cycle",
         lambda i: saw(i) + bright(i - at, 0.2), at - 2000, at, 0),
        ("a low tone with one sharp edge a cycle only", saw, at - 2000, None, 0),
        ("a tone fading in over noise", lambda i: noise[i] + ramp_tone(i - at), at - 2000, at, RATE // 1000),
        ("a smooth tail only", low_tail, at - 2000, None, 0),
        ("an earlier click's ringing at the start", lambda i: low_tail(i) + bright(i - at + 200), at, None, 0),
        ("the first of two clicks", lambda i: bright(i - at) + bright(i - at - 960), at - 2000, at, 0),
    ]
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, signal_at, start, expected, tol in cases:
            path = os.path.join(tmp, "case.wav")
            frames = array.array("f")
            for i in range(n):
                frames.extend([signal_at(i)] * CHANNELS)
            with wave.open(path, "wb") as w:  # 16-bit: the WAV module writes nothing else
                w.setnchannels(CHANNELS)
                w.setsampwidth(2)
                w.setframerate(RATE)
                w.writeframes(array.array("h", (max(-32768, min(32767, round(v * 32767))) for v in frames)).tobytes())
            rate, channels, samples = sound.read_wav(path)
            got = find_onset(samples, channels, rate, start, start + round(SEARCH_S * rate))
            ok = (got is None) if expected is None else (got is not None and 0 <= got - expected <= tol)
            failed += not ok
            print(f"{'ok  ' if ok else 'FAIL'} onset, {name}: expected {expected}, found {got}")
    # The clock: reads of 96 frames whose wakeups come up to 3 ms late, now
    # and then 30 ms late (the data then comes in a burst), and an offset
    # that steps by +1.5 ms at 20 s and by -2 ms at 40 s.
    def true_offset(frames):
        x = frames / RATE
        return 1234.5 + (0.0015 if x >= 20 else 0) - (0.002 if x >= 40 else 0)

    reads, frames, late_until = [], 0, 0
    for k in range(60 * RATE // 96):
        frames += 96
        due = frames / RATE + true_offset(frames)
        if rng.random() < 0.002:
            late_until = due + 0.030
        t = max(due + min(rng.expovariate(1 / 0.001), 0.003), late_until)
        reads.append((frames, round(t * 1e9)))
    clock = Clock(reads)
    probes = [i * RATE // 10 for i in range(10, 590) if abs(i / 10 - 20) > 0.1 and abs(i / 10 - 40) > 0.1]
    err = max(abs(clock.time_of(i) - (i / RATE + true_offset(i))) for i in probes)
    back = max(abs(clock.frame_at(clock.time_of(i)) - i) for i in probes)
    ok = err < 0.0002 and back <= RATE // 5000  # 0.2 ms
    failed += not ok
    print(f"{'ok  ' if ok else 'FAIL'} clock: off by at most {err * 1e6:.0f} us away from its steps,"
          f" time to frame and back within {back} frames")
    isolated_ok = isolated([0.0, 0.05, 0.2, 0.35, 0.36, 0.6], 0.08, 0.08) == [2, 5]
    failed += not isolated_ok
    print(f"{'ok  ' if isolated_ok else 'FAIL'} isolated note-ons")
    return 1 if failed else 0


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default="build")
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--stacks", default="pipewire,pulseaudio,alsa_pulse")
    p.add_argument("--cores", default="0,1")
    p.add_argument("--busy", action="store_true", help="a busy loop on each of --cores")
    p.add_argument("--frames", type=int, default=0, help="a period to try instead of the table's")
    p.add_argument("--bare-ms", type=float, default=10, help="the bare client's fixed low buffering (0: none)")
    p.add_argument("--no-bare", action="store_true", help="the game alone")
    p.add_argument("--gap", type=float, default=80, help="ms with no other note-on around one measured")
    p.add_argument("--gap-after", type=float, help="ms with no other note-on after one measured (default --gap)")
    p.add_argument("--fragment-ms", type=float, default=2, help="the recorder's read size")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--keep", help="a folder to keep the recordings and logs in")
    p.add_argument("--self-check", action="store_true", help="check the onset detector and the clock fit")
    p.add_argument("--role", choices=("record", "bare"), help=argparse.SUPPRESS)
    p.add_argument("--out", help=argparse.SUPPRESS)
    p.add_argument("--period", type=int, help=argparse.SUPPRESS)
    p.add_argument("--buffer-frames", type=int, help=argparse.SUPPRESS)
    p.add_argument("--minreq-frames", type=int, default=0, help=argparse.SUPPRESS)
    args = p.parse_args()
    if args.role == "record":
        return role_record(args)
    if args.role == "bare":
        return role_bare(args)
    if args.self_check:
        return self_check()
    if os.geteuid() != 0:
        sys.exit("audio_latency.py: run as root (the servers and the game run as nobody)")
    args.game = os.path.abspath(os.path.join(args.build, "beatrecall"))
    args.probe = os.path.abspath(os.path.join(args.build, "br_window_probe"))
    base = args.keep or tempfile.mkdtemp(prefix="br-audio-latency-")
    os.makedirs(base, exist_ok=True)
    sound.give_to_user(base)

    def out(line):
        print(line, flush=True)

    print(f"# {' '.join(sys.argv)}", flush=True)
    for stack in args.stacks.split(","):
        measure_stack(args, stack, os.path.join(base, stack), out)
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
