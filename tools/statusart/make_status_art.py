#!/usr/bin/env python3
"""Writes the status strip's artwork as XPM masks into ctrlmain/status/res/.

All images are drawn here from simple shapes (our own artwork).  They are
one-colour masks: the status strip fills them with the colour of the current
colour scheme, so one image serves both schemes.
  - StatusDigitL: frequency digits 0-9, seven-segment style, 22 x 34 each
  - StatusDigitS: the same at 15 x 24 (last digit pair at coarse steps)
  - StatusIcons:  24 x 24 icons: GPS reception, GPS position, daylight
                  saving (sun), lock, timer (hourglass), alarm (bell)
Run from anywhere:
    python3 tools/statusart/make_status_art.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ctrlmain", "status", "res")

# Segments a..g lit per digit.
SEGS = {
    0: "abcdef", 1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg",
    5: "acdfg", 6: "acdefg", 7: "abc", 8: "abcdefg", 9: "abcdfg",
}


def write_xpm(name, w, h, on):
    """on(x, y) -> bool; lit pixels become the mask."""
    lines = ["/* XPM */", "static const char* %s_xpm[] = {" % name,
             '"%d %d 2 1",' % (w, h), '"  c None",', '"x c white",']
    rows = ['"' + "".join("x" if on(x, y) else " " for x in range(w)) + '"' for y in range(h)]
    lines.append(",\n".join(rows))
    lines.append("};")
    with open(os.path.join(OUT, name + ".xpm"), "w") as f:
        f.write("\n".join(lines) + "\n")


def segment_digit(w, h, t):
    """Returns lit(d, x, y) for a digit cell w x h with stroke t."""
    m = t // 2 + 1  # margin
    top, mid, bot = m, h // 2, h - 1 - m
    left, right = m, w - 1 - m

    def hseg(x, y, yc):
        # horizontal bar with bevelled ends
        dy = abs(y - yc)
        return dy <= t // 2 and left + 1 + dy <= x <= right - 1 - dy

    def vseg(x, y, xc, y0, y1):
        dx = abs(x - xc)
        return dx <= t // 2 and y0 + 1 + dx <= y <= y1 - 1 - dx

    def lit(d, x, y):
        s = SEGS[d]
        return (("a" in s and hseg(x, y, top)) or ("g" in s and hseg(x, y, mid)) or
                ("d" in s and hseg(x, y, bot)) or
                ("f" in s and vseg(x, y, left, top, mid)) or ("b" in s and vseg(x, y, right, top, mid)) or
                ("e" in s and vseg(x, y, left, mid, bot)) or ("c" in s and vseg(x, y, right, mid, bot)))
    return lit


def digit_strip(name, w, h, t):
    lit = segment_digit(w, h, t)
    write_xpm(name, w * 10, h, lambda x, y: lit(x // w, x % w, y))


def icons():
    S = 24

    def gps_recv(x, y):  # dish: a quarter ring and a feed with radio waves
        cx, cy = 6, 18
        r = math.hypot(x - cx, y - cy)
        dish = 9 <= r <= 11 and x >= cx - 1 and y <= cy + 1
        feed = abs((x - cx) - (cy - y)) <= 1 and 0 <= x - cx <= 7
        wave = any(abs(math.hypot(x - 6, y - 18) - rr) <= 0.8 for rr in (15, 19)) and x > 9 and y < 15
        base = 20 <= y <= 22 and 2 <= x <= 12
        return dish or feed or wave or base

    def gps_pos(x, y):  # map pin with a hole
        cx, cy = 12, 9
        r = math.hypot(x - cx, y - cy)
        head = r <= 8 and r >= 3
        tail = y > cy and y <= 22 and abs(x - cx) <= (22 - y) * 0.55 and not r < 3
        return head or tail

    def sun(x, y):
        cx, cy = 11.5, 11.5
        r = math.hypot(x - cx, y - cy)
        if r <= 5:
            return True
        a = math.atan2(y - cy, x - cx)
        ray = abs(((a / (math.pi / 4)) + 8) % 1 - 0.5) > 0.38
        return 7.5 <= r <= 11 and ray

    def lock(x, y):
        body = 4 <= x <= 19 and 11 <= y <= 22
        hole = 11 <= x <= 12 and 15 <= y <= 18
        r = math.hypot(x - 11.5, y - 10)
        shackle = 5 <= r <= 7.5 and y <= 11
        return (body and not hole) or shackle

    def hourglass(x, y):
        if y <= 2 or y >= 21:
            return 3 <= x <= 20
        half = abs(y - 11.5)
        w = 1 + half * 0.8
        edge = abs(abs(x - 11.5) - w) <= 1.0
        sand = abs(x - 11.5) <= w - 1 and y >= 15
        return edge or sand

    def bell(x, y):
        cx = 11.5
        if y == 21 or y == 22:
            return abs(x - cx) <= 2
        if 18 <= y <= 19:
            return abs(x - cx) <= 10
        if 2 <= y < 18:
            w = 4 + (y - 2) * 0.35 + (2 if y > 12 else 0)
            return abs(x - cx) <= w
        return y == 1 and abs(x - cx) <= 1

    shapes = [gps_recv, gps_pos, sun, lock, hourglass, bell]
    write_xpm("StatusIcons", S * len(shapes), S, lambda x, y: shapes[x // S](x % S, y))


def main():
    os.makedirs(OUT, exist_ok=True)
    digit_strip("StatusDigitL", 22, 34, 4)
    digit_strip("StatusDigitS", 15, 24, 3)
    icons()


if __name__ == "__main__":
    main()
