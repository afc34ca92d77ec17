#!/usr/bin/env python3
"""Draws the main screen's packaged pictures into assets/ (Python 3 standard library only).

Each picture is drawn as pixel art on a small grid in PICO-8's colours and then blown up by a
whole factor, so its edges stay hard. Run it from anywhere; it rewrites the files below (or
writes them under the folder given with --out), and the same script always writes the same bytes:

  keycap.png, keycap_pressed.png, key_locked.png   96 x 96, nine-patch margins (texels):
                                                   left 16, top 20, right 16, bottom 20
  dpad.png, dpad_lit.png                           192 x 192, a 3 x 3 grid of 64-texel cells;
                                                   the lit image holds only the four arms
  button_o.png, button_x.png (+ _pressed)          128 x 128 round action buttons
  button_small.png (+ _pressed)                    128 x 64 pill for Escape and Pause
  btn_poweroff_normal.png, btn_poweroff_pressed.png 128 x 64, the pill's shape in red
  icons/adaptive_top.png                           512 x 512 dark background for the lists
"""
import argparse
import os
import struct
import zlib

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def hexcolour(h):
    return (int(h[1:3], 16), int(h[3:5], 16), int(h[5:7], 16), 255)


# PICO-8's sixteen colours and the extra ones it can show.
BLACK, DARK_BLUE, DARK_PURPLE, DARK_GREEN = map(hexcolour, ["#000000", "#1d2b53", "#7e2553", "#008751"])
BROWN, DARK_GREY, LIGHT_GREY, WHITE = map(hexcolour, ["#ab5236", "#5f574f", "#c2c3c7", "#fff1e8"])
RED, ORANGE, YELLOW, GREEN = map(hexcolour, ["#ff004d", "#ffa300", "#ffec27", "#00e436"])
BLUE, LAVENDER, PINK, PEACH = map(hexcolour, ["#29adff", "#83769c", "#ff77a8", "#ffccaa"])
DARKER_BLUE, DEEP_RED, TRUE_BLUE, MAUVE = map(hexcolour, ["#111d35", "#be1250", "#065ab5", "#754665"])
CLEAR = (0, 0, 0, 0)


class Grid:
    """A picture of w x h cells, each one colour."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.cells = [CLEAR] * (w * h)

    def get(self, x, y):
        return self.cells[y * self.w + x] if 0 <= x < self.w and 0 <= y < self.h else CLEAR

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.cells[y * self.w + x] = c

    def paint(self, inside, c):
        """Sets every cell whose centre passes inside(cx, cy)."""
        for y in range(self.h):
            for x in range(self.w):
                if inside(x + 0.5, y + 0.5):
                    self.set(x, y, c)

    def outline(self, c):
        """Colours each empty cell that touches a filled one (sides only)."""
        ring = []
        for y in range(self.h):
            for x in range(self.w):
                if self.get(x, y)[3]:
                    continue
                if any(self.get(x + dx, y + dy)[3] for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    ring.append((x, y))
        for x, y in ring:
            self.set(x, y, c)

    def clear_box(self, x0, y0, x1, y1):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, CLEAR)

    def scaled(self, k):
        rows = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                row += bytes(self.get(x, y)) * k
            rows.extend([bytes(row)] * k)
        return self.w * k, self.h * k, rows


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


OUT = ASSETS


def save(grid, name, k):
    write_png(os.path.join(OUT, name), *grid.scaled(k))


# --- shapes, as tests on a cell's centre --------------------------------------------------------

def rounded_box(x0, y0, x1, y1, r):
    """The box [x0, x1) x [y0, y1) with corners rounded by r cells."""
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 0.25
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def capsule(ax, ay, bx, by, r):
    """All points within r of the segment from (ax, ay) to (bx, by)."""
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        length = dx * dx + dy * dy
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= r * r
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# --- key caps -----------------------------------------------------------------------------------
# 24 x 24 cells of 4 texels. The cap's top face sits on a darker side band; pressed and locked
# caps sink by two cells, so only one row of the side shows. Rows 5 to 18 and columns 4 to 19 are
# each alike, which is what the nine-patch stretches; the glint and the shaded right edge lie in
# the margins.

def keycap(face, shade, side, pressed):
    g = Grid(24, 24)
    top = 3 if pressed else 1
    cap = rounded_box(1, top, 23, 23, 3)
    face_end = 21 if pressed else 19  # the face's last row and the shade below it are straight
    g.paint(cap, side)
    g.paint(lambda x, y: cap(x, y) and y < face_end + 1, shade)
    g.paint(lambda x, y: cap(x, y) and y < face_end, face)
    # The face's right edge in shade, and a glint in its top-left corner where it shows.
    g.paint(lambda x, y: 21 <= x < 22 and top + 2 <= y < face_end, shade)
    if face != WHITE:
        for x, y in ((2, top), (3, top), (2, top + 1)):
            g.set(x, y, WHITE)
    g.outline(BLACK)
    return g


# --- d-pad --------------------------------------------------------------------------------------
# 48 x 48 cells of 4 texels; the arms are the middle column and row of the 3 x 3 grid, each 16
# cells wide. The round base plate shows the eight directions with dots between the arms.

def cross_arms(face, shade, arrow, with_base):
    g = Grid(48, 48)
    if with_base:
        g.paint(disc(24, 24, 23), DARKER_BLUE)
        g.paint(minus(disc(24, 24, 23), disc(24, 24, 22)), DARK_BLUE)
        for sx in (-1, 1):
            for sy in (-1, 1):
                g.paint(disc(24 + sx * 12.5, 24 + sy * 12.5, 1.6), LAVENDER)
    arms = union(rounded_box(17, 2, 31, 46, 2), rounded_box(2, 17, 46, 31, 2))
    lower_edge = union(rounded_box(17, 44, 31, 46, 2), rounded_box(2, 29, 17, 31, 0), rounded_box(31, 29, 46, 31, 0),
                       rounded_box(2, 29, 4, 31, 2), rounded_box(44, 29, 46, 31, 2))
    g.paint(arms, face)
    g.paint(lambda x, y: arms(x, y) and lower_edge(x, y), shade)
    # Outline by hand: the base plate is not empty, so Grid.outline would not find the edge.
    edge = minus(union(rounded_box(16, 1, 32, 47, 3), rounded_box(1, 16, 47, 32, 3)), arms)
    g.paint(edge, BLACK)
    # Arrows pointing out of each arm, and the dimple in the middle.
    g.paint(lambda x, y: 5 <= y <= 10 and abs(x - 24) <= (y - 5) * 0.8 + 0.5, arrow)
    g.paint(lambda x, y: 38 <= y <= 43 and abs(x - 24) <= (43 - y) * 0.8 + 0.5, arrow)
    g.paint(lambda x, y: 5 <= x <= 10 and abs(y - 24) <= (x - 5) * 0.8 + 0.5, arrow)
    g.paint(lambda x, y: 38 <= x <= 43 and abs(y - 24) <= (43 - x) * 0.8 + 0.5, arrow)
    return g


def dpad():
    g = cross_arms(LIGHT_GREY, DARK_GREY, DARK_GREY, with_base=True)
    # A dimple in the middle: shadow on its upper rim.
    g.paint(disc(24, 24, 4), DARK_GREY)
    g.paint(disc(24, 24.9, 3.6), LIGHT_GREY)
    return g


def dpad_lit():
    g = cross_arms(BLUE, TRUE_BLUE, WHITE, with_base=False)
    # Only the arm cells are ever shown; leave the middle and the corners empty.
    for cx, cy in ((0, 0), (2, 0), (1, 1), (0, 2), (2, 2)):
        g.clear_box(cx * 16, cy * 16, cx * 16 + 16, cy * 16 + 16)
    return g


# --- round action buttons -----------------------------------------------------------------------
# 32 x 32 cells of 4 texels: a disc on a darker side, sunk by two cells when pressed.

def round_button(face, side, symbol_colour, symbol, pressed):
    g = Grid(32, 32)
    cy = 17.5 if pressed else 15.5
    g.paint(union(disc(16, cy, 14), disc(16, 17.5, 14)), side)
    g.paint(disc(16, cy, 14), face)
    g.outline(BLACK)
    for x, y in ((8, cy - 8), (9, cy - 9), (8, cy - 7), (10, cy - 10)):
        g.set(int(x), int(y), WHITE)
    shadow = side
    if symbol == "o":
        ring = minus(disc(16, cy, 7), disc(16, cy, 4.2))
        g.paint(lambda x, y: ring(x, y - 1), shadow)
        g.paint(ring, symbol_colour)
    else:
        strokes = union(capsule(11, cy - 5, 21, cy + 5, 1.7), capsule(21, cy - 5, 11, cy + 5, 1.7))
        g.paint(lambda x, y: strokes(x, y - 1), shadow)
        g.paint(strokes, symbol_colour)
    return g


# --- pill buttons -------------------------------------------------------------------------------
# 32 x 16 cells of 4 texels, for Escape and Pause, and the power-off key that stands in for
# Escape when another app started the cart.

def pill(face, side, pressed, power_symbol=False):
    g = Grid(32, 16)
    cy = 8.5 if pressed else 7
    g.paint(union(capsule(8, cy, 24, cy, 6.5), capsule(8, 8.5, 24, 8.5, 6.5)), side)
    g.paint(capsule(8, cy, 24, cy, 6.5), face)
    g.outline(BLACK)
    for x, y in ((6, cy - 4), (7, cy - 4), (5, cy - 3)):
        g.set(int(x), int(y), WHITE)
    if power_symbol:
        ring = minus(minus(disc(16, cy + 0.5, 4.6), disc(16, cy + 0.5, 3)), lambda x, y: abs(x - 16) < 2.2 and y < cy)
        bar = lambda x, y: abs(x - 16) < 1 and cy - 4.5 < y < cy + 0.8
        g.paint(lambda x, y: ring(x, y - 1) or bar(x, y - 1), side)
        g.paint(union(ring, bar), WHITE)
    return g


# --- list background ----------------------------------------------------------------------------
# 128 x 128 cells of 4 texels: dark blue fading to a deeper blue with an ordered dither, and a
# sparse lattice of dim dots, calm enough to sit behind text.

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def list_background():
    g = Grid(128, 128)
    for y in range(128):
        level = y / 127.0
        for x in range(128):
            g.set(x, y, DARKER_BLUE if level * 16 > BAYER4[y % 4][x % 4] + 0.5 else DARK_BLUE)
    for y in range(8, 128, 16):
        for x in range(8 + (y // 16 % 2) * 8, 128, 16):
            g.set(x, y, DARK_PURPLE)
    return g


def main():
    global OUT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=ASSETS, help="folder to write into (default: assets/)")
    OUT = parser.parse_args().out
    save(keycap(WHITE, LIGHT_GREY, LAVENDER, pressed=False), "keycap.png", 4)
    save(keycap(LIGHT_GREY, LAVENDER, DARK_GREY, pressed=True), "keycap_pressed.png", 4)
    save(keycap(YELLOW, ORANGE, BROWN, pressed=True), "key_locked.png", 4)
    save(dpad(), "dpad.png", 4)
    save(dpad_lit(), "dpad_lit.png", 4)
    save(round_button(RED, DARK_PURPLE, WHITE, "o", False), "button_o.png", 4)
    save(round_button(DEEP_RED, DARK_PURPLE, LIGHT_GREY, "o", True), "button_o_pressed.png", 4)
    save(round_button(BLUE, TRUE_BLUE, WHITE, "x", False), "button_x.png", 4)
    save(round_button(TRUE_BLUE, DARK_BLUE, LIGHT_GREY, "x", True), "button_x_pressed.png", 4)
    save(pill(LIGHT_GREY, DARK_GREY, False), "button_small.png", 4)
    save(pill(LAVENDER, DARK_GREY, True), "button_small_pressed.png", 4)
    save(pill(RED, DARK_PURPLE, False, power_symbol=True), "btn_poweroff_normal.png", 4)
    save(pill(DEEP_RED, DARK_PURPLE, True, power_symbol=True), "btn_poweroff_pressed.png", 4)
    save(list_background(), "icons/adaptive_top.png", 4)


if __name__ == "__main__":
    main()
