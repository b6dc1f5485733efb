#!/usr/bin/env python3
"""Compares a window's screenshot with a replay frame, pixel for pixel.

  same_picture.py SHOT.ppm FRAME.png

SHOT is the binary PPM that br_window_probe image writes; FRAME one of
beatrecall-replay's --frames (8-bit RGB or RGBA, not interlaced). The shot may
show the frame N times larger, each pixel an N x N block. Exit 0 when every
pixel matches, 1 with the first differing pixel otherwise, 2 on a bad file.
Only the standard library: the fresh machines have no imaging package.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "desktop_stack"))
from display import read_png as read_rgb_png  # noqa: E402


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    w, h = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + 3 * w * h]
    if len(pixels) != 3 * w * h:
        raise ValueError(f"{path}: cut short")
    return w, h, [pixels[i:i + 3] for i in range(0, len(pixels), 3)]


def read_png(path):
    w, h, rgb = read_rgb_png(path)
    return w, h, [rgb[i:i + 3] for i in range(0, len(rgb), 3)]


def main():
    try:
        sw, sh, shot = read_ppm(sys.argv[1])
        fw, fh, frame = read_png(sys.argv[2])
    except (OSError, ValueError, IndexError, TypeError, NameError, struct.error, zlib.error) as e:
        print(f"same_picture: {e}", file=sys.stderr)
        return 2
    scale = sw // fw
    if scale < 1 or sw != fw * scale or sh != fh * scale:
        print(f"same_picture: the shot is {sw}x{sh}, the frame {fw}x{fh}: no whole scale")
        return 1
    for y in range(sh):
        for x in range(sw):
            want = frame[(y // scale) * fw + x // scale]
            got = shot[y * sw + x]
            if got != want:
                print(f"same_picture: ({x},{y}) is {tuple(got)}, the frame's ({x // scale},{y // scale}) "
                      f"{tuple(want)} (scale {scale})")
                return 1
    print(f"same_picture: {sw}x{sh}, the {fw}x{fh} frame {scale} times larger, every pixel the same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
