/*
 * Draws the rotator map into one X pixmap that later redraws reuse. Rot_LoadCoast fills the
 * coastline records once, and Rot_BuildMap redraws only when the station position or colour type
 * differs from the last build: it copies the background square from the window, draws the disc and
 * axes, snapshots that, draws the land shapes and then averages every changed pixel with the
 * snapshot. Rot_FreeMap drops the pixmap and resets the remembered position. With no coastline
 * loaded, the build draws the disc alone.
 */
#include "ctrlmain/rotator/Rotator_Map.h"

#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#ifndef SIDECAR_ASSETS_DIR
#define SIDECAR_ASSETS_DIR "assets"
#endif

namespace {

// Appends to out, so the caller clears it between attempts; the 4 MiB limit is checked only after
// the whole file is read.
bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  const bool ok = !ferror(f);
  fclose(f);
  return ok && out->size() <= 4u << 20;  // a coastline, not anything larger
}

// Channel-wise mean of two pixels of the visual's masks.
unsigned long mean(unsigned long a, unsigned long b, const Visual* v) {
  // For each mask the lowest set bit gives the shift, and the two channel values are averaged in
  // place; with red mask 0xFF0000, 0xFF0000 and 0x010000 give 0x800000. An empty mask is skipped
  // because the bit search would never end, and bits outside the three masks are dropped.
  unsigned long out = 0;
  for (unsigned long mask : {v->red_mask, v->green_mask, v->blue_mask}) {
    if (!mask) continue;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long ca = (a & mask) >> shift, cb = (b & mask) >> shift;
    out |= (((ca + cb) / 2) << shift) & mask;
  }
  return out;
}

}  // namespace

bool Rot_LoadCoast(RotMap* m, const char* cwd) {
  std::vector<uint8_t> data;
  if (!read_file(std::string(cwd) + "/layer1.pnt", &data)) {
    data.clear();
    if (!read_file(std::string(SIDECAR_ASSETS_DIR) + "/rotator/layer1.pnt", &data)) return false;
  }
  m->coast = Rot_ReadRecords(data.data(), data.size());
  m->loaded = true;
  return true;
}

void Rot_DrawAxis(Display* dpy, Drawable d, GC gc, const RotColours& c, int ox, int oy) {
  const int cx = ox + ROT_MAP_CENTRE, cy = oy + ROT_MAP_CENTRE;
  // Diameters every 10 degrees, then the disc over them: their ends stay as ticks.
  XSetForeground(dpy, gc, c.axis);
  // The 18 diameters reach 160 px from the centre, past the 156-px radius of the 312-px disc, so 4
  // px of each remain outside as ticks.
  for (int k = 0; k < 18; ++k) {
    const double a = k * 10 * ROT_PI / 180;
    XDrawLine(dpy, d, gc, cx + int(160 * std::cos(a)), cy - int(160 * std::sin(a)), cx - int(160 * std::cos(a)),
              cy + int(160 * std::sin(a)));
  }
  XSetForeground(dpy, gc, c.disc);
  XFillArc(dpy, d, gc, ox, oy, 312, 312, 0, 360 * 64);
  XSetForeground(dpy, gc, c.axis);
  for (int k = 1; k < 312; k += 2) {
    XDrawPoint(dpy, d, gc, ox + k, cy);
    XDrawPoint(dpy, d, gc, cx, oy + k);
  }
  // Four rings inset 39 px per side each, with diameters 312, 234, 156 and 78.
  for (int i = 0; i < 4; ++i)
    XDrawArc(dpy, d, gc, ox + 39 * i, oy + 39 * i, unsigned(312 - 78 * i), unsigned(312 - 78 * i), 0, 360 * 64);
}

void Rot_BuildMap(Display* dpy, Drawable like, int ox, int oy, GC gc, RotMap* m, const RotColours& c, double lat,
                  double lon, int colour_type) {
  // Exact comparison with the last build's key; a new pixmap is made only once, at the screen's
  // default depth, and reused.
  if (m->pix && m->lat == lat && m->lon == lon && m->colour_type == colour_type) return;
  if (!m->pix)
    m->pix = XCreatePixmap(dpy, like, ROT_MAP_SIZE, ROT_MAP_SIZE,
                           unsigned(DefaultDepth(dpy, DefaultScreen(dpy))));
  XSetForeground(dpy, gc, c.bg);
  XFillRectangle(dpy, m->pix, gc, 0, 0, ROT_MAP_SIZE, ROT_MAP_SIZE);
  XCopyArea(dpy, like, m->pix, gc, ox, oy, ROT_MAP_SIZE, ROT_MAP_SIZE, 0, 0);  // the area behind the disc
  Rot_DrawAxis(dpy, m->pix, gc, c, 0, 0);
  // Snapshot before the land: any pixel that differs afterwards was touched by land and is
  // averaged with it. If either XGetImage fails, the land stays opaque.
  XImage* back = XGetImage(dpy, m->pix, 0, 0, ROT_MAP_SIZE, ROT_MAP_SIZE, AllPlanes, ZPixmap);
  XSetForeground(dpy, gc, c.land);
  for (const RotShape& s : Rot_BuildShapes(m->coast, lat, lon)) {
    std::vector<XPoint> pts;
    pts.reserve(s.pts.size());
    for (const RotXY& p : s.pts) pts.push_back(XPoint{p.x, p.y});
    // One-point shapes become a point, open lines stay lines, and the rest are filled with Complex
    // so that self-crossing outlines fill too.
    if (pts.size() == 1) XDrawPoint(dpy, m->pix, gc, pts[0].x, pts[0].y);
    else if (s.line) XDrawLines(dpy, m->pix, gc, pts.data(), int(pts.size()), CoordModeOrigin);
    else XFillPolygon(dpy, m->pix, gc, pts.data(), int(pts.size()), Complex, CoordModeOrigin);
  }
  // Land half transparent over the disc.
  if (back) {
    XImage* drawn = XGetImage(dpy, m->pix, 0, 0, ROT_MAP_SIZE, ROT_MAP_SIZE, AllPlanes, ZPixmap);
    if (drawn) {
      const Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
      for (int y = 0; y < ROT_MAP_SIZE; ++y)
        for (int x = 0; x < ROT_MAP_SIZE; ++x) {
          const unsigned long a = XGetPixel(drawn, x, y), b = XGetPixel(back, x, y);
          if (a != b) XPutPixel(drawn, x, y, mean(a, b, v));
        }
      XPutImage(dpy, m->pix, gc, drawn, 0, 0, 0, 0, ROT_MAP_SIZE, ROT_MAP_SIZE);
      XDestroyImage(drawn);
    }
    XDestroyImage(back);
  }
  m->lat = lat;
  m->lon = lon;
  m->colour_type = colour_type;
}

// Resets the key to the values a new RotMap has; the coastline and loaded stay, so the next build
// needs no reload.
void Rot_FreeMap(Display* dpy, RotMap* m) {
  if (m->pix) XFreePixmap(dpy, m->pix);
  m->pix = 0;
  m->lat = 90;
  m->lon = 360;
  m->colour_type = 10;
}
