#!/usr/bin/env python3
"""Writes the band-scope artwork as XPM into ctrlmain/scope/res/.

Every image is drawn here from simple shapes (our own artwork): backgrounds
with a graticule, level columns, marker lines, tags, edge arrows, the QMB
arrow and the small digit images.  Run from anywhere:
    python3 tools/scopeart/make_scope_art.py
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ctrlmain", "scope", "res")

# 5x7 glyphs for the tags and the digit images.
GLYPH = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11111", "00010", "00100", "00010", "00001", "10001", "01110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
}


def write_xpm(name, w, h, pix, palette):
    """pix(x, y) -> palette key (one character); palette: key -> colour."""
    keys = sorted(palette)
    lines = ["/* XPM */", "static const char* %s_xpm[] = {" % name,
             '"%d %d %d 1",' % (w, h, len(keys))]
    for k in keys:
        lines.append('"%s c %s",' % (k, palette[k]))
    rows = []
    for y in range(h):
        rows.append('"' + "".join(pix(x, y) for x in range(w)) + '"')
    lines.append(",\n".join(rows))
    lines.append("};")
    with open(os.path.join(OUT, name + ".xpm"), "w") as f:
        f.write("\n".join(lines) + "\n")


def solid(name, w, h, colour):
    write_xpm(name, w, h, lambda x, y: "a", {"a": colour})


def trace_background(name, w, h, base_x, base_y, px_per_level, top_y, tint):
    """Dark field with a level graticule every 10 units and columns every 75 px."""
    def pix(x, y):
        if x == 0 or y == 0 or x == w - 1 or y == h - 1:
            return "f"
        inside = base_x - 1 <= x <= base_x + 749 and top_y <= y <= base_y
        if not inside:
            return "b"
        if (base_y - y) % (10 * px_per_level) == 0 and x % 2 == 0:
            return "g"
        if (x - base_x) % 75 == 0 and y % 2 == 0:
            return "g"
        return "i"
    write_xpm(name, w, h, pix, {"b": "#0A0F1E", "i": tint, "g": "#2A3550", "f": "#3A4A70"})


def strip_background(name, w, h, accent):
    """Status strip: dark panel, a band along the top, a coloured rule."""
    def pix(x, y):
        if y < 26:
            return "t"
        if y in (27, 28):
            return "r"
        if x < 4 or x > w - 5 or y > h - 4:
            return "e"
        return "p"
    write_xpm(name, w, h, pix, {"t": "#16203A", "r": accent, "e": "#2A3550", "p": "#0C1426"})


def dual_status_background(name, w, h, accent):
    def pix(x, y):
        if x < 2 or y < 2 or x > w - 3 or y > h - 3:
            return "r"
        return "p"
    write_xpm(name, w, h, pix, {"r": accent, "p": "#101A30"})


def line(name, colour, dashed=False, h=241):
    def pix(x, y):
        if dashed and y % 9 >= 5:
            return " "
        return "a"
    write_xpm(name, 1, h, pix, {"a": colour, " ": "None"})


def tag(name, size, letter, bg):
    g = GLYPH[letter]
    ox = (size - 5) // 2
    oy = (size - 7) // 2

    def pix(x, y):
        gx, gy = x - ox, y - oy
        if 0 <= gx < 5 and 0 <= gy < 7 and g[gy][gx] == "1":
            return "k"
        return "a"
    write_xpm(name, size, size, pix, {"a": bg, "k": "#000000"})


def arrow(name, size, right, colour):
    mid = size // 2

    def pix(x, y):
        d = abs(y - mid)
        ok = x <= size - 1 - 2 * d if right else x >= 2 * d
        return "a" if ok else " "
    write_xpm(name, size, size, pix, {"a": colour, " ": "None"})


def qmb_arrow(name):
    def pix(x, y):
        return "a" if abs(x - 5) <= 5 - y else " "
    write_xpm(name, 11, 6, pix, {"a": "#FFFFFF", " ": "None"})


def digit(name, ch):
    g = GLYPH[ch]

    def pix(x, y):
        gx, gy = x - 5, y - 1
        if 0 <= gx < 5 and 0 <= gy < 7 and g[gy][gx] == "1":
            return "w"
        return "b"
    write_xpm(name, 16, 9, pix, {"w": "#FFA500", "b": "#0C1426"})


def main():
    os.makedirs(OUT, exist_ok=True)
    # Trace area (single and narrow-window screens): 793 x 256, level 0 at y 252.
    trace_background("spana_bg_nml", 793, 256, 22, 252, 3, 12, "#0E1630")
    # Dual halves: 800 x 176, level 0 at y 169, 2 px per level.
    trace_background("spana_bg_dual", 800, 176, 25, 169, 2, 9, "#0E1630")
    # Status strip (Area B): plain, narrow-window, fixed mode.
    strip_background("spana_strip_nml", 793, 92, "#4A78C8")
    strip_background("spana_strip_window", 793, 92, "#C84A4A")
    strip_background("spana_strip_fix", 793, 92, "#4AC878")
    # Dual status windows: plain and fixed mode.
    dual_status_background("spana_dstat_nml", 262, 63, "#4A78C8")
    dual_status_background("spana_dstat_fix", 262, 63, "#4AC878")
    # Level columns of the five colour sets.
    for s, c in zip("ABCDE", ["#7B93C3", "#FF9900", "#B3C3E4", "#FF9900", "#FF2000"]):
        solid("spana_level_" + s, 1, 241, c)
    # Marker lines (1 x 241; the dual screen uses the top 160 rows).
    line("spana_line_marker", "#FF0000")
    line("spana_line_a", "#EC8903")
    line("spana_line_b", "#FFFF00")
    line("spana_dash_a", "#EC8903", dashed=True)
    line("spana_dash_b", "#FFFF00", dashed=True)
    # Tags and arrows: 11 x 11 / 9 x 9 on the single screens, 9 x 9 on the dual.
    tag("spana_tag_a", 11, "A", "#EC8903")
    tag("spana_tag_b", 11, "B", "#FFFF00")
    tag("spana_dtag_a", 9, "A", "#EC8903")
    tag("spana_dtag_b", 9, "B", "#FFFF00")
    arrow("spana_arrow_r_a", 9, True, "#EC8903")
    arrow("spana_arrow_l_a", 9, False, "#EC8903")
    arrow("spana_arrow_r_b", 9, True, "#FFFF00")
    arrow("spana_arrow_l_b", 9, False, "#FFFF00")
    qmb_arrow("spana_qmb")
    # Eleven digit images (0-9 and the point), 16 x 9.
    for i, ch in enumerate("0123456789."):
        digit("spana_digit_%d" % i, ch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
