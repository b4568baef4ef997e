// The rotator map as an X pixmap: disc, axes and circles, land half
// transparent over the disc, built once per station position and colour set
// and reused for every redraw (the needles go on top).
#pragma once
#include <X11/Xlib.h>

#include <vector>

#include "ctrlmain/rotator/core/RotatorGeo.h"

struct RotColours {
  unsigned long land, axis, needle, preset, disc, bearing, text, warn, bg;
};

struct RotMap {
  Pixmap pix = 0;  // ROT_MAP_SIZE square
  double lat = 90, lon = 360;  // of the last build (90/360: none yet)
  int colour_type = 10;
  bool loaded = false;
  std::vector<RotRecord> coast;
};

// Reads "layer1.pnt" of the working directory, else the shipped asset.
// False when neither can be read (the map then shows the disc only).
bool Rot_LoadCoast(RotMap* m, const char* cwd);
// Builds the pixmap when the position or colour set changed; the square
// behind the disc is taken from `like` at (ox, oy).
void Rot_BuildMap(Display* dpy, Drawable like, int ox, int oy, GC gc, RotMap* m, const RotColours& c, double lat,
                  double lon, int colour_type);
// The empty disc with its axes into d at (ox, oy) (the map square's corner).
void Rot_DrawAxis(Display* dpy, Drawable d, GC gc, const RotColours& c, int ox, int oy);
void Rot_FreeMap(Display* dpy, RotMap* m);
