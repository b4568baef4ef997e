// The audio scope's drawing: the panels of Area C (spectrum on the left,
// oscilloscope on the right) and the settings strip of Area B.  Layout and
// arithmetic come from ctrlmain/audio/core; this file only draws.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

#include "ctrlmain/audio/Ind_Af.h"

constexpr int AF_AREA_W = 792, AF_AREA_H = 255;
constexpr int AF_WF_W = 360, AF_WF_H = 222;

// Colours of one colour type, RGB and allocated pixels (elements 0..9).
struct AfColors {
  uint32_t rgb[10] = {};
  unsigned long px[10] = {};
};

struct AfScopeC {
  Display* dpy = nullptr;
  Window win = 0;
  Pixmap work = 0, base = 0;
  GC gc = nullptr;
  int depth = 24;
  int color_type = 255;
  AfColors col;
  XImage* wf = nullptr;
  std::vector<char> wf_buf;
  IndAfSampler sampler;
  uint64_t blocks = 0;   // blocks drawn (tests, diagnostics)
  uint64_t spectra = 0;  // spectra computed
};

struct AfScopeB {
  int color_type = 255;
  Pixmap base = 0;
};

// Area C: resources on the area's connection; sampling starts on the first
// display request and stops on Term (or when the screen is left).
bool AfC_Init(AfScopeC* s, Display* dpy, Window win);
void AfC_Term(AfScopeC* s);
// A display request: panels rebuilt for a new colour type, sampling started,
// the empty panels shown when the clear-window flag is set.
void AfC_Disp(AfScopeC* s, int color_type, uint8_t s1, uint8_t s2, const char* dir);
// A block of samples was announced (event payload).
void AfC_OnBlock(AfScopeC* s, const AfBlock& b, int color_type, uint8_t s1, uint8_t s2);
void AfC_Leave(AfScopeC* s);

// Area B: the settings strip drawn into the area's pixmap (792 x 91).
void AfB_Disp(AfScopeB* s, Display* dpy, Drawable pix, GC gc, int color_type, const af::IndAfCtrl& settings);
void AfB_Term(AfScopeB* s, Display* dpy);

// Colours of a colour type from colour group 2.
void Af_LoadColors(Display* dpy, int color_type, AfColors* out);
