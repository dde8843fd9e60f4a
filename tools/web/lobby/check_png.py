#!/usr/bin/env python3
"""Checks that a screenshot of the game's page shows the lobby over stage 0.

Reads the PNG with the standard library only (8-bit RGB or RGBA, non-interlaced, as Chromium
writes them) and checks its size and colours: most of the picture is stage 0's coral (the sky
and the playfield behind the lobby), the lobby's navy buttons are along the top, and
the balloons' shaded sides are in the upper half. The layout adapts to the aspect ratio, so the
checks look at bands of the picture rather than exact places.

Usage: check_png.py FILE.png WIDTH HEIGHT
Prints one line per check; exit code 0 when all passed, 1 when one failed, 2 when the file is not
a PNG it can read.
"""

import pathlib
import struct
import sys
import zlib

STAGE = (0xFF, 0x6F, 0x61)
LOBBY_BUTTON = (0x1D, 0x25, 0x40)


def read_png(path):
    data = pathlib.Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unsupported PNG (depth {depth}, colour type {colour})")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def share(rows, channels, width, top, bottom, test, step=3):
    hits = total = 0
    for y in range(top, bottom, step):
        line = rows[y]
        for x in range(0, width, step):
            pixel = line[x * channels:x * channels + 3]
            total += 1
            hits += test(pixel)
    return hits / max(total, 1)


def near(colour, tolerance):
    return lambda p: all(abs(p[i] - colour[i]) <= tolerance for i in range(3))


def main():
    path, want_width, want_height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    try:
        width, height, channels, rows = read_png(path)
    except (OSError, ValueError, zlib.error, struct.error, TypeError) as error:
        print(f"lobby: picture FAIL cannot read {path}: {error}")
        return 2
    checks = []
    checks.append(("size", (width, height) == (want_width, want_height), f"{width}x{height}"))
    coral = share(rows, channels, width, 0, height, near(STAGE, 60))
    checks.append(("stage colour", coral > 0.5, f"{coral:.2f} of the picture is coral"))
    buttons = share(rows, channels, width, 0, height // 8, near(LOBBY_BUTTON, 30))
    checks.append(("lobby buttons", buttons > 0.05, f"{buttons:.2f} of the top band"))
    # The balloons' shaded sides: clearly darker than the stage, still reddish.
    shaded = share(rows, channels, width, height // 8, height // 2,
                   lambda p: p[0] < 200 and p[0] > p[2] + 30 and p[0] > 60)
    checks.append(("balloons", shaded > 0.01, f"{shaded:.3f} of the upper half is shading"))
    failed = 0
    for name, ok, detail in checks:
        print(f"lobby: {name} {'ok' if ok else 'FAIL'} {detail}")
        failed += not ok
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
