#!/usr/bin/env python3
"""Draws assets/bezel.png, the default bezel: a slim PICO-8-blue frame around a clear square
window of 256 x 256 (the 128 x 128 picture's proportions). Standard library only; run by hand
after a change and commit the picture."""
import math
import os
import struct
import zlib

WINDOW = 256
BORDER = 16
SIZE = WINDOW + 2 * BORDER
OUTER_RADIUS = 10

DARK = (0x1d, 0x2b, 0x53)
MID = (0x2a, 0x3c, 0x70)
LIGHT = (0x5f, 0x74, 0xb0)
SHADOW = (0x0b, 0x10, 0x22)
SCREW = (0xc2, 0xc3, 0xc7)


def rounded_inside(x, y, w, h, r):
    """Coverage (0..1) of pixel (x, y) by a w x h rectangle with corner radius r, 4x4 samples."""
    hits = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            cx = min(max(px, r), w - r)
            cy = min(max(py, r), h - r)
            if (px - cx) ** 2 + (py - cy) ** 2 <= r * r:
                hits += 1
    return hits / 16


def pixel(x, y):
    inside_window = BORDER <= x < BORDER + WINDOW and BORDER <= y < BORDER + WINDOW
    if inside_window:
        return (0, 0, 0, 0)
    cover = rounded_inside(x, y, SIZE, SIZE, OUTER_RADIUS)
    if cover == 0:
        return (0, 0, 0, 0)
    # Distance from the window's edge and from the outer edge give the bevels.
    dx = max(BORDER - x, x - (BORDER + WINDOW - 1), 0)
    dy = max(BORDER - y, y - (BORDER + WINDOW - 1), 0)
    to_window = max(dx, dy)
    to_outside = min(x, y, SIZE - 1 - x, SIZE - 1 - y)
    colour = MID
    if to_window <= 2:
        colour = SHADOW  # a dark lip around the picture
    elif to_window == 3:
        colour = DARK
    elif to_outside <= 1:
        colour = DARK
    elif to_outside == 2:
        colour = LIGHT if (x + y) < SIZE else DARK  # light from the top left
    # Four screws in the corners of the frame.
    for sx, sy in ((BORDER / 2, BORDER / 2), (SIZE - BORDER / 2, BORDER / 2), (BORDER / 2, SIZE - BORDER / 2),
                   (SIZE - BORDER / 2, SIZE - BORDER / 2)):
        d = math.hypot(x + 0.5 - sx, y + 0.5 - sy)
        if d <= 2.6:
            colour = SCREW if d <= 1.8 else SHADOW
    return colour + (int(round(255 * cover)),)


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "bezel.png")
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    write_png(os.path.normpath(out), SIZE, SIZE, rows)
    print("wrote", os.path.normpath(out))
