#!/usr/bin/env python3
"""Draws the ending logo (800x480) and writes it as XPM text in a C++ header.

    make_logo.py OUT.h        the header compiled into EndingRogo
    make_logo.py --xpm OUT    the bare XPM file (to look at it)

The picture is this project's own: a night-blue gradient, a globe with a
latitude/longitude grid, a received-signal trace, the name "SIDECAR" and the
line "73 - SHUTTING DOWN" in a 5x7 pixel font drawn here, and a thin amber
frame.  Only the standard library is used.
"""
import math
import sys

W, H = 800, 480

# 5x7 glyphs, one string per row, '#' = ink.
FONT = {
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'C': [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    'D': ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'G': [" ####", "#    ", "#    ", "# ###", "#   #", "#   #", " ####"],
    'H': ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'I': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    'N': ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'U': ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'W': ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    '7': ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    '3': ["#### ", "    #", "    #", " ### ", "    #", "    #", "#### "],
    '-': ["     ", "     ", "     ", " ### ", "     ", "     ", "     "],
    ' ': ["     "] * 7,
}

FRAME = (0xD0, 0x80, 0x20)  # amber frame, 4 pixels wide (tests probe it)


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def draw():
    px = [[(0, 0, 0)] * W for _ in range(H)]
    # Background: 48 steps from night blue at the top to black at the bottom.
    top, bottom = (0x10, 0x20, 0x48), (0x00, 0x00, 0x08)
    for y in range(H):
        c = lerp(top, bottom, (y * 48 // H) / 47.0)
        px[y] = [c] * W
    # Globe: shaded disc (32 steps by distance from the lit side) and a grid.
    cx, cy, r = 210, 220, 140
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            dx, dy = x - cx, y - cy
            d2 = dx * dx + dy * dy
            if d2 > r * r:
                continue
            lit = math.hypot(dx + 50, dy + 50) / (2 * r)
            step = min(31, int(lit * 32))
            c = lerp((0x30, 0x90, 0xE0), (0x05, 0x20, 0x50), step / 31.0)
            # Latitude and longitude lines every 30 degrees (orthographic view).
            z = math.sqrt(max(0.0, r * r - d2))
            lat = math.degrees(math.asin(-dy / r))
            lon = math.degrees(math.atan2(dx, z))
            if abs(lat - round(lat / 30) * 30) < 0.9 or abs(lon - round(lon / 30) * 30) < 0.9:
                c = lerp(c, (0xC0, 0xE0, 0xFF), 0.5)
            px[y][x] = c
    # Signal trace: a decaying burst across the lower part, green.
    for x in range(40, W - 40):
        t = (x - 40) / (W - 80)
        amp = 38 * math.exp(-3.0 * t) + 4
        yv = int(410 + amp * math.sin(x / 6.0) * math.cos(x / 47.0))
        for k in (-1, 0, 1):
            if 0 <= yv + k < H:
                px[yv + k][x] = (0x40, 0xF0, 0x70) if k == 0 else (0x20, 0x90, 0x40)

    def text(s, x0, y0, scale, c0, c1):
        x = x0
        for ch in s:
            g = FONT[ch]
            for gy, row in enumerate(g):
                c = lerp(c0, c1, gy / 6.0)
                for gx, bit in enumerate(row):
                    if bit != '#':
                        continue
                    for yy in range(y0 + gy * scale, y0 + (gy + 1) * scale):
                        for xx in range(x + gx * scale, x + (gx + 1) * scale):
                            px[yy][xx] = c
            x += 6 * scale

    text("SIDECAR", 380, 140, 9, (0xFF, 0xE0, 0xA0), (0xE0, 0x80, 0x20))
    text("73 - SHUTTING DOWN", 392, 230, 3, (0xE0, 0xE8, 0xF0), (0x90, 0xA0, 0xB0))
    for y in range(H):
        for x in range(W):
            if x < 4 or y < 4 or x >= W - 4 or y >= H - 4:
                px[y][x] = FRAME
    return px


def to_xpm_lines(px):
    colours = {}
    for row in px:
        for c in row:
            if c not in colours:
                colours[c] = len(colours)
    if len(colours) > 251:
        raise SystemExit("too many colours: %d" % len(colours))
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-"
    code = {c: alphabet[i // 64] + alphabet[i % 64] for c, i in colours.items()}
    lines = ["%d %d %d 2" % (W, H, len(colours))]
    for c, i in sorted(colours.items(), key=lambda kv: kv[1]):
        lines.append("%s c #%02X%02X%02X" % (code[c], c[0], c[1], c[2]))
    for row in px:
        lines.append("".join(code[c] for c in row))
    return lines


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--xpm":
        lines = to_xpm_lines(draw())
        with open(args[1], "w") as f:
            f.write("/* XPM */\nstatic char *endingrogo_xpm[] = {\n")
            f.write(",\n".join('"%s"' % l for l in lines))
            f.write("};\n")
        return
    if len(args) != 1:
        raise SystemExit(__doc__)
    lines = to_xpm_lines(draw())
    tmp = args[0] + ".tmp"
    with open(tmp, "w") as f:
        f.write("// Generated by tools/logo/make_logo.py: the ending logo, 800x480 XPM, 2 characters per pixel.\n")
        f.write("#pragma once\n")
        f.write("static const char* const endingrogo_xpm[] = {\n")
        for l in lines:
            f.write('"%s",\n' % l)
        f.write("};\n")
    import os
    os.replace(tmp, args[0])


if __name__ == "__main__":
    main()
