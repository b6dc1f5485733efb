#!/usr/bin/env python3
"""Dropouts of the game's sound on each audio stack, over a long stretch of
play beside busy loops; and the time its sound takes to come back after the
sound server restarts.

For each stack (PipeWire through pipewire-pulse; PulseAudio; SDL's ALSA
driver into PulseAudio's plugin), as an unprivileged user's daemons with a
null sink, under an Xvfb of its own: the game starts pinned to --cores, a
busy loop is started on each of those cores, Space is pressed every 1.5 s
(games follow one another, each opening with its count-in), and the null
sink's monitor is recorded for --seconds. A dropout is a run of at least
1 ms of exact-zero samples whose 10 ms before hold sound (above -50 dBFS).

    sudo python3 tools/measure/audio_stacks.py --build build [--seconds 60]
        [--cores 0,1] [--stacks pipewire,pulseaudio,alsa_pulse] [--frames N]
        [--restarts 3] [--keep DIR]

Prints, per stack: the server, the period granted, the server's buffering,
the dropouts, and the seconds from a kill of the server to the game's stream
on the new server (the mean of --restarts kills, 0 for none).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "desktop_stack"))
import display  # noqa: E402
import sound  # noqa: E402

STACKS = {
    "pipewire": ("pipewire", "pulseaudio"),
    "pulseaudio": ("pulseaudio", "pulseaudio"),
    "alsa_pulse": ("pulseaudio", "alsa"),
}


def busy_loops(cores):
    return [subprocess.Popen(["taskset", "-c", c, "sh", "-c", "while :; do :; done"]) for c in cores]


def launch(args, d, server, driver, folder):
    env = d.game_env(base={**os.environ, **server.env})
    env["PULSE_SERVER"] = "unix:" + os.path.join(server.runtime, "pulse", "native")
    env["SDL_AUDIODRIVER"] = driver
    if args.frames:
        env["BEATRECALL_AUDIO_FRAMES"] = str(args.frames)
    err = open(os.path.join(folder, "game-stderr.txt"), "wb")
    game = subprocess.Popen(sound.as_user() + ["taskset", "-c", args.cores, args.game, "--scale", "1"],
                            env=env, cwd=server.home, stdout=subprocess.DEVNULL, stderr=err)
    d.find_game_window(20)
    return game


def wait_stream(server, timeout=15):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        s = server.streams()
        if s:
            return s[0]
        time.sleep(0.1)
    return {}


def measure_dropouts(args, name, folder):
    kind, driver = STACKS[name]
    with sound.SoundServer(kind, os.path.join(folder, "sound")) as server, \
            display.Display("x11", args.probe) as d:
        wav = os.path.join(folder, "play.wav")
        os.makedirs(folder, exist_ok=True)
        game = launch(args, d, server, driver, folder)
        stream = wait_stream(server)
        loops = busy_loops(args.cores.split(","))
        try:
            recorder = server.record(wav)
            end = time.monotonic() + args.seconds
            while time.monotonic() < end:
                d.press("space")
                time.sleep(1.5)
            server.stop_recording(recorder)
            stream = server.streams()[0] if server.streams() else stream
        finally:
            for p in loops:
                p.kill()
                p.wait()
        d.close_game()
        game.wait(10)
        rate, channels, samples = sound.read_wav(wav)
        drops = sound.dropouts(samples, rate, channels)
        buffering = stream.get("node.latency") or f"{stream.get('buffer_ms')} ms"
        return server.server_name(), buffering, len(samples) // channels / rate, drops


def write_tone(path, seconds):
    """A 440 Hz tone at -12 dBFS, 16-bit stereo: sound in every millisecond."""
    import math
    import struct
    import wave
    frames = int(seconds * sound.RATE)
    one = bytearray()
    for i in range(sound.RATE):  # one second
        v = int(0.25 * 32767 * math.sin(2 * math.pi * 440 * i / sound.RATE))
        one += struct.pack("<hh", v, v)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(sound.RATE)
        for _ in range(frames // sound.RATE):
            w.writeframes(one)


def measure_bare(args, name, folder):
    """pacat playing a steady tone with the game's buffering, pinned and
    loaded as the game is: what the server and the machine give a bare client."""
    kind, _ = STACKS[name]
    tone = os.path.join(folder, "tone.wav")
    write_tone(tone, args.seconds + 2)
    with sound.SoundServer(kind, os.path.join(folder, "sound-bare")) as server:
        wav = os.path.join(folder, "bare.wav")
        loops = busy_loops(args.cores.split(","))
        try:
            recorder = server.record(wav)
            player = subprocess.run(sound.as_user() + ["taskset", "-c", args.cores, "pacat",
                                    f"--latency-msec={args.bare_ms}", "--file-format=wav", tone],
                                    env=server.env, capture_output=True, timeout=args.seconds + 30)
            server.stop_recording(recorder)
        finally:
            for p in loops:
                p.kill()
                p.wait()
        rate, channels, samples = sound.read_wav(wav)
        return len(samples) // channels / rate, sound.dropouts(samples, rate, channels), player.returncode


def measure_restarts(args, name, folder):
    kind, driver = STACKS[name]
    times = []
    with sound.SoundServer(kind, os.path.join(folder, "sound-restart")) as server, \
            display.Display("x11", args.probe) as d:
        game = launch(args, d, server, driver, folder)
        wait_stream(server)
        for n in range(args.restarts):
            d.press("space")
            time.sleep(1.0)
            killed = server.kill_server()
            time.sleep(0.5)
            server.start()
            back = None
            deadline = time.monotonic() + 15
            while back is None and time.monotonic() < deadline:
                if server.streams():
                    back = time.monotonic() - killed  # the game's stream is on the new server
                time.sleep(0.05)
            times.append(back)
            time.sleep(1.0)
        d.close_game()
        game.wait(10)
    return times


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build")
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--cores", default="0,1")
    p.add_argument("--stacks", default="pipewire,pulseaudio,alsa_pulse")
    p.add_argument("--frames", type=int, default=0, help="a period to try instead of the table's")
    p.add_argument("--restarts", type=int, default=3)
    p.add_argument("--keep", help="a folder to keep the recordings in")
    p.add_argument("--bare-ms", type=float, default=0,
                   help="also a bare client (pacat, a steady tone) with this buffering in ms")
    args = p.parse_args()
    args.game = os.path.abspath(os.path.join(args.build, "beatrecall"))
    args.probe = os.path.abspath(os.path.join(args.build, "br_window_probe"))
    base = args.keep or tempfile.mkdtemp(prefix="br-audio-stacks-")
    os.makedirs(base, exist_ok=True)
    sound.give_to_user(base)
    for name in args.stacks.split(","):
        folder = os.path.join(base, name)
        os.makedirs(folder, exist_ok=True)
        sound.give_to_user(folder)
        if args.bare_ms:
            seconds, drops, status = measure_bare(args, name, folder)
            print(f"{name}: bare pacat at {args.bare_ms} ms: {len(drops)} dropouts in {seconds:.1f} s"
                  + (f" (exit {status})" if status else ""), flush=True)
        server, buffering, seconds, drops = measure_dropouts(args, name, folder)
        print(f"{name}: server \"{server}\", buffering {buffering}, "
              f"{len(drops)} dropouts in {seconds:.1f} s"
              + (f" (first at ms: {[round(t) for t, _ in drops[:8]]})" if drops else ""), flush=True)
        if args.restarts:
            times = measure_restarts(args, name, folder)
            shown = ", ".join("none" if t is None else f"{t:.1f}" for t in times)
            print(f"{name}: the game's stream back after a kill of the server (s): {shown}", flush=True)


if __name__ == "__main__":
    main()
