#!/usr/bin/env python3
"""Compares a window's screenshot with a replay frame, pixel for pixel.

  same_picture.py SHOT.ppm FRAME.png

SHOT is the binary PPM that br_window_probe image writes; FRAME one of
beatrecall-replay's --frames (8-bit RGB or RGBA, not interlaced). The shot may
show the frame N times larger, each pixel an N x N block. Exit 0 when every
pixel matches, 1 with the first differing pixel otherwise, 2 on a bad file.
Only the standard library: the fresh machines have no imaging package.
"""
import struct
import sys
import zlib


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
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, head = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    w, h, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, [row[x * bpp:x * bpp + 3] for row in rows for x in range(w)]


def main():
    try:
        sw, sh, shot = read_ppm(sys.argv[1])
        fw, fh, frame = read_png(sys.argv[2])
    except (OSError, ValueError, IndexError, TypeError, zlib.error) as e:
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
