#!/usr/bin/env python3
"""Makes the two day/night map images of the world map screen.

Source: NASA's Blue Marble (earth.jpg of the Debian package xplanet-images,
an equirectangular picture of the whole Earth).  Each map pixel samples the
picture at its latitude and longitude: rows follow the Miller rows (equator
at row 161, 98.2875 pixels a unit of the Miller ordinate), columns the
piecewise longitude table of the map (Greenwich at column 371, 30-degree
segments of 64 to 67 columns, the date line at 764/765).  The maps are the
night side: the shading brightens daylight 4x (normal colours) or 2x (the
yellow map), so the pixels are stored at a quarter or half brightness.

    python3 tools/worldmap/make_worldmap.py OUTDIR [EARTH_JPG]

writes OUTDIR/ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd and
OUTDIR/ZB410Q_AREA_C_WORLDMAP_SUNLIGHT_YELLOW.xwd (24-bit XWD, MSB first).
"""
import math
import os
import struct
import subprocess
import sys

W, H = 792, 256
EQUATOR, MILLER = 161, 98.2875

# (first, last, base, anchor, span, east) -- must match MapGeo.cpp
SEGS = [
    (371, 434, 0, 371, 64, True), (435, 501, 30, 435, 67, True), (502, 566, 60, 502, 65, True),
    (567, 630, 90, 567, 64, True), (631, 696, 120, 631, 66, True), (697, 763, 150, 697, 67, True),
    (305, 370, 0, 371, 66, False), (238, 304, 30, 305, 67, False), (172, 237, 60, 238, 66, False),
    (106, 171, 90, 172, 66, False), (40, 105, 120, 106, 66, False), (0, 39, 150, 40, 67, False),
    (765, 792, 150, 832, 67, False),
]


def longitude(x):
    if x == 764:
        return 180.0
    for first, last, base, anchor, span, east in SEGS:
        if first <= x <= last:
            if east:
                return base + (x - anchor) * 30.0 / span
            return -(base + (anchor - x) * 30.0 / span)
    raise ValueError(x)


def latitude(r):
    return math.degrees(2.5 * (math.atan(math.exp((EQUATOR - r) / MILLER)) - math.pi / 4))


def read_ppm(path):
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # P6 header: magic, width, height, maxval, one whitespace byte
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6", "not a binary PPM"
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + w * h * 3]


def sample(src, sw, sh, lat, lon):
    """Box of 2x2 source pixels around (lat, lon) averaged."""
    fx = (lon + 180.0) / 360.0 * sw - 0.5
    fy = (90.0 - lat) / 180.0 * sh - 0.5
    x0, y0 = int(math.floor(fx)), int(math.floor(fy))
    acc = [0, 0, 0]
    for dy in (0, 1):
        y = min(max(y0 + dy, 0), sh - 1)
        for dx in (0, 1):
            x = (x0 + dx) % sw
            i = (y * sw + x) * 3
            acc[0] += src[i]
            acc[1] += src[i + 1]
            acc[2] += src[i + 2]
    return [a / 4.0 for a in acc]


def xwd(pixels, name):
    n = name.encode() + b"\0"
    hdr = [100 + len(n), 7, 2, 24, W, H, 0, 1, 32, 1, 32, 24, W * 3, 4, 0xFF0000, 0xFF00, 0xFF, 8, 256, 0,
           W, H, 0, 0, 0]
    return struct.pack(">25I", *hdr) + n + bytes(pixels)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    src_path = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/xplanet/images/earth.jpg"
    sw, sh, src = read_ppm(src_path)
    lons = [longitude(x) for x in range(W)]
    normal, yellow = bytearray(W * H * 3), bytearray(W * H * 3)
    for r in range(H):
        lat = latitude(r)
        for x in range(W):
            red, green, blue = sample(src, sw, sh, lat, lons[x])
            i = (r * W + x) * 3
            # a quarter of the brightness; never pure black (black is not
            # copied onto the screen)
            normal[i] = int(red / 4)
            normal[i + 1] = int(green / 4)
            normal[i + 2] = max(1, int(blue / 4))
            # yellow map: land bright by its lightness, sea a dark amber
            lum = (0.3 * red + 0.59 * green + 0.11 * blue) / 255.0
            sea = blue > red * 1.25 + 8 and blue > green
            v = 0.18 + 0.25 * lum if sea else 0.45 + 0.55 * lum ** 0.6
            yellow[i] = int(min(255, 255 * v) / 2)
            yellow[i + 1] = int(min(255, 205 * v) / 2)
            yellow[i + 2] = max(1, int(40 * v / 2))
    os.makedirs(out, exist_ok=True)
    for name, px in (("ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd", normal),
                     ("ZB410Q_AREA_C_WORLDMAP_SUNLIGHT_YELLOW.xwd", yellow)):
        tmp = os.path.join(out, name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(xwd(px, "worldmap"))
        os.replace(tmp, os.path.join(out, name))


if __name__ == "__main__":
    main()
