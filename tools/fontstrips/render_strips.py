#!/usr/bin/env python3
"""Draws the display's bitmap-font strips and the start-up logo as XPM.

Glyphs are rendered with ImageMagick from DejaVu Sans Bold (fonts-dejavu-core,
free licence, see NOTICE), thresholded to one bit and packed into strips whose
glyph widths are the fixed tables of ctrlmain/display/core/BitmapFont.cpp.
Background pixels are "None", so XpmCreatePixmapFromData gives the clip mask.

usage: render_strips.py OUTDIR   (writes ZB410Q_FONT10.xpm, ZB410Q_FONT9.xpm,
                                  ZB410Q_FONT_AF.xpm, FullScreenRogo.xpm)
"""
import os
import subprocess
import sys

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def render(text, w, h, size):
    """Returns h rows of w booleans: the text centred in a w x h box."""
    out = subprocess.run(
        ["convert", "-size", f"{w}x{h}", "xc:black", "-font", FONT, "-pointsize", str(size),
         "-fill", "white", "-gravity", "center", "-annotate", "+0+0", text,
         "-depth", "8", "gray:-"], check=True, capture_output=True).stdout
    assert len(out) == w * h, (text, len(out))
    return [[out[y * w + x] >= 110 for x in range(w)] for y in range(h)]


def strip(name, glyphs, height, size):
    width = sum(w for _, w in glyphs)
    rows = [[False] * width for _ in range(height)]
    x0 = 0
    for text, w in glyphs:
        g = render(text, w, height, size)
        for y in range(height):
            for x in range(w):
                rows[y][x0 + x] = g[y][x]
        x0 += w
    return xpm(name, rows, {False: "None", True: "white"})


def xpm(name, rows, colours):
    h, w = len(rows), len(rows[0])
    chars = {k: c for k, c in zip(colours, " #.+@")}
    lines = [f'"{w} {h} {len(colours)} 1",']
    for k, col in colours.items():
        lines.append(f'"{chars[k]} c {col}",')
    for r in rows:
        lines.append('"' + "".join(chars[v] for v in r) + '",')
    lines[-1] = lines[-1].rstrip(",")
    return ("/* XPM */\n/* drawn by tools/fontstrips/render_strips.py from DejaVu Sans Bold */\n"
            f"static const char* {name}[] = {{\n" + "\n".join(lines) + "\n};\n")


def logo():
    w, h = 480, 160
    big = render("SIDECAR", w, 110, 64)
    small = render("station display unit", w, 50, 20)
    rows = [[0] * w for _ in range(h)]
    for y in range(110):
        for x in range(w):
            if big[y][x]:
                rows[y][x] = 1
    for y in range(50):
        for x in range(w):
            if small[y][x]:
                rows[110 + y][x] = 2
    for x in range(40, w - 40):  # a rule under the name
        rows[104][x] = rows[105][x] = 2
    return xpm("FullScreenRogo_xpm", rows, {0: "black", 1: "#f0c040", 2: "#a0c8f0"})


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    label = [(chr(ord("A") + i), 14) for i in range(26)] + [("/", 8)]
    label[8] = ("I", 4)
    label[9] = ("J", 10)
    meter = [(str(i), 6) for i in range(10)] + [(".", 2), ("I", 16), ("V", 6), ("%", 8), ("C", 9)]
    meter[1] = ("1", 2)
    af = [("500", 28), ("1k", 19), ("2k", 23), ("3k", 24), ("4k", 23)]
    files = {
        "ZB410Q_FONT10.xpm": strip("ZB410Q_FONT10_xpm", label, 10, 12),
        "ZB410Q_FONT9.xpm": strip("ZB410Q_FONT9_xpm", meter, 9, 10),
        "ZB410Q_FONT_AF.xpm": strip("ZB410Q_FONT_AF_xpm", af, 12, 11),
        "FullScreenRogo.xpm": logo(),
    }
    for name, text in files.items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
