#!/usr/bin/env python3
"""The title's frames while the soundfont loads from a slow disk, and the
count-in of a game started once it has loaded.

The soundfont is copied to an ext2 file system on a loop device, mounted
afresh (nothing of it cached) and read through a blkio cgroup whose read
limit makes the game's loading take about --seconds: a first run, unlimited,
counts the bytes the loading reads (the stream reaching the sound server
marks its end). The game then runs in the cgroup under br_frame_watch, its
sound into a user's PulseAudio null sink, recorded: the title's frame
periods from the first frame on, then Space once the stream is there, and
the count-in's onsets. Root only (loop device, mount, cgroup).

    sudo python3 tools/measure/slow_soundfont.py --build build [--seconds 5]
        [--server pulseaudio|pipewire]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "desktop_stack"))
import display  # noqa: E402
import sound  # noqa: E402

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
BLKIO = "/sys/fs/cgroup/blkio"


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.strip()


class SlowDisk:
    """The soundfont on a loop device, read through a cgroup of its own."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.image = os.path.join(scratch, "disk.img")
        self.mount = os.path.join(scratch, "disk")
        self.cgroup = os.path.join(BLKIO, f"br_slow_{os.getpid()}")
        self.loop = None

    def __enter__(self):
        size = os.path.getsize(SOUNDFONT) + 32 * 2 ** 20
        with open(self.image, "wb") as f:
            f.truncate(size)
        run("mkfs.ext2", "-q", "-F", self.image)
        self.loop = run("losetup", "--find", "--show", self.image)
        os.makedirs(self.mount)
        run("mount", self.loop, self.mount)
        shutil.copy(SOUNDFONT, self.mount)
        os.chmod(os.path.join(self.mount, os.path.basename(SOUNDFONT)), 0o644)
        os.makedirs(self.cgroup)
        self.soundfont = os.path.join(self.mount, os.path.basename(SOUNDFONT))
        return self

    def __exit__(self, *exc):
        if os.path.ismount(self.mount):
            run("umount", self.mount)
        if self.loop:
            run("losetup", "-d", self.loop)
        if os.path.isdir(self.cgroup):
            os.rmdir(self.cgroup)

    def cold(self):
        """Nothing of the soundfont in the page cache: mounted again."""
        run("umount", self.mount)
        run("mount", self.loop, self.mount)

    def limit(self, bytes_per_s):
        dev = os.stat(self.loop).st_rdev
        with open(os.path.join(self.cgroup, "blkio.throttle.read_bps_device"), "w") as f:
            f.write(f"{os.major(dev)}:{os.minor(dev)} {int(bytes_per_s) if bytes_per_s else 0}\n")

    def bytes_read(self):
        dev = os.stat(self.loop).st_rdev
        key = f"{os.major(dev)}:{os.minor(dev)} Read "
        with open(os.path.join(self.cgroup, "blkio.throttle.io_service_bytes")) as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[2])
        return 0

    def wrap(self, argv):
        """argv run inside the cgroup."""
        procs = os.path.join(self.cgroup, "cgroup.procs")
        return ["sh", "-c", f'echo $$ > {procs} && exec "$@"', "sh", *argv]


def one_run(args, disk, server, title_s, play_s, folder):
    with display.Display("x11", args.probe) as d:
        env = d.game_env(base={**os.environ, **server.env})
        env["PULSE_SERVER"] = "unix:" + os.path.join(server.runtime, "pulse", "native")
        env["SDL_AUDIODRIVER"] = "pulseaudio"
        wav = os.path.join(folder, "run.wav")
        recorder = server.record(wav)
        periods = os.path.join(folder, "periods.txt")
        watch = [os.path.join(args.build, "br_frame_watch"), "--first", "60,97=0,0,128",
                 "--settle", "0", "--title", str(title_s), "--play", str(play_s), "--periods", periods,
                 "--"] + disk.wrap([os.path.join(args.build, "beatrecall"), "--scale", "1",
                                    "--soundfont", disk.soundfont])
        started = time.monotonic()
        joined = {}

        def watch_stream():
            while time.monotonic() < started + title_s + 10 and "at" not in joined:
                streams = server.streams()
                if streams:
                    joined["at"] = time.monotonic() - started
                    joined["stream"] = streams
                    joined["bytes"] = disk.bytes_read()
                time.sleep(0.05)

        poller = threading.Thread(target=watch_stream)
        poller.start()
        out = subprocess.run(watch, env=env, cwd=server.home, capture_output=True, text=True).stdout
        poller.join()
        server.stop_recording(recorder)
        figures = dict(line.split(" ", 1) for line in out.splitlines() if " " in line)
        title = [float(v) for s, v in (line.split() for line in open(periods)) if s == "title"]
        rate, channels, samples = sound.read_wav(wav)
        onsets = sound.onsets(samples, rate, channels)
        return figures, title, joined, onsets


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build")
    p.add_argument("--seconds", type=float, default=5)
    p.add_argument("--server", default="pulseaudio", choices=["pulseaudio", "pipewire"])
    args = p.parse_args()
    args.build = os.path.abspath(args.build)
    args.probe = os.path.join(args.build, "br_window_probe")
    if os.geteuid() != 0:
        sys.exit("slow_soundfont.py: root only (a loop device, a mount, a cgroup)")
    scratch = tempfile.mkdtemp(prefix="br-slow-sf-")
    os.chmod(scratch, 0o755)
    try:
        with SlowDisk(scratch) as disk, sound.SoundServer(args.server, os.path.join(scratch, "sound")) as server:
            disk.cold()
            _, _, joined, _ = one_run(args, disk, server, 3, 0, scratch)
            load_bytes = joined.get("bytes", 0)
            print(f"unlimited: joined after {joined.get('at', 0):.2f} s, {load_bytes / 2**20:.1f} MiB read",
                  flush=True)
            disk.cold()
            disk.limit(load_bytes / args.seconds)
            figures, title, joined, onsets = one_run(args, disk, server, args.seconds + 3, 5, scratch)
            late = [t for t in title if t > 30]
            print(f"limited to {load_bytes / args.seconds / 2**20:.1f} MiB/s: joined after "
                  f"{joined.get('at', float('nan')):.2f} s; first frame {figures.get('first_frame_ms')} ms; "
                  f"title frames {len(title)}, median {figures.get('title_median_ms')} ms, "
                  f"max {max(title) if title else None:.1f} ms, {len(late)} over 30 ms", flush=True)
            steps = sound.count_in_steps(onsets)
            print(f"count-in after the load: {len(onsets)} onsets, {steps} one step apart "
                  f"(a whole count-in: 8 onsets, 7 steps); at ms {[round(t) for t in onsets[:10]]}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
