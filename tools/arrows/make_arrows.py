#!/usr/bin/env python3
"""Draws the four arrow images of the function-key bar (cursor down, up, left,
right) as one XPM header: ctrlmain/display/res/FKeyArrows.xpm.

Our own artwork: a filled triangle on a short shaft with a dark outline,
computed from plain geometry (no fonts, no input files).  Run from anywhere:
    python3 tools/arrows/make_arrows.py [OUTPUT]
"""
import os
import sys


def down_arrow(width, length):
    """Rows of a downward arrow width x length: '#' body, '.' outline, ' ' clear."""
    grid = [[" "] * width for _ in range(length)]
    cx = (width - 1) / 2.0
    shaft_half = max(2, width // 9)
    head_top = length * 2 // 5      # the triangle starts here
    tip = length - 2                # tip row
    for y in range(1, length - 1):
        for x in range(width):
            if y < head_top:
                inside = abs(x - cx) <= shaft_half
            else:
                half = (tip - y) * (cx - 1) / (tip - head_top)
                inside = abs(x - cx) <= half + 0.01
            if inside:
                grid[y][x] = "#"
    # One-pixel dark outline around the body, for contrast on any background.
    out = [row[:] for row in grid]
    for y in range(length):
        for x in range(width):
            if grid[y][x] != " ":
                continue
            if any(0 <= y + dy < length and 0 <= x + dx < width and grid[y + dy][x + dx] == "#"
                   for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                out[y][x] = "."
    return ["".join(r) for r in out]


def rotate_cw(rows):
    """Rotates an image a quarter turn clockwise."""
    h = len(rows)
    return ["".join(rows[h - 1 - y][x] for y in range(h)) for x in range(len(rows[0]))]


def flip_v(rows):
    return rows[::-1]


def xpm(name, rows):
    lines = ["static const char* %s[] = {" % name,
             '"%d %d 3 1",' % (len(rows[0]), len(rows)),
             '"  c None",', '"# c #f8f8f0",', '". c #202020",']
    lines += ['"%s",' % r for r in rows[:-1]]
    lines.append('"%s"' % rows[-1])
    lines.append("};")
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "ctrlmain", "display", "res", "FKeyArrows.xpm")
    down = down_arrow(28, 22)           # 28 wide, 22 high
    up = flip_v(down)
    across = down_arrow(20, 30)         # turned: 30 wide, 20 high
    left = rotate_cw(across)            # down turned clockwise points left
    right = [r[::-1] for r in left]
    # Order of the image numbers: 0 down, 1 up, 2 left, 3 right.
    images = [("FKeyArrowDown_xpm", down), ("FKeyArrowUp_xpm", up),
              ("FKeyArrowLeft_xpm", left), ("FKeyArrowRight_xpm", right)]
    text = ["/* XPM */",
            "/* drawn by tools/arrows/make_arrows.py: the function-key bar's arrows */"]
    text += [xpm(name, rows) for name, rows in images]
    with open(out, "w") as f:
        f.write("\n".join(text) + "\n")
    print("wrote", os.path.normpath(out))


if __name__ == "__main__":
    main()
