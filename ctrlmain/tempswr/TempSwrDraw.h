// Temperature and SWR screen drawing: the four meters in Area B and the SWR
// sweep graph in Area C, from the decoded record.
#pragma once
#include <X11/Xlib.h>

#include "ctrlmain/tempswr/core/TempSwr.h"

struct TempSwrB {
  Pixmap base = 0;     // meters without markers, per colour mode and scale
  int color_type = -1, scale = -1;
};

// Into the area's pixmap (w x h); the area copies it to the window.
void TempB_Draw(TempSwrB* s, Display* dpy, Drawable pix, GC gc, int w, int h, int color_type, const TempSwrRec& r);
void TempB_Term(TempSwrB* s, Display* dpy);
void TempC_Draw(Display* dpy, Drawable pix, GC gc, int w, int h, int color_type, const TempSwrRec& r);
