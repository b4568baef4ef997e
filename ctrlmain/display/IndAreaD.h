// Area D, the function-key bar: eight key labels of the current screen and
// page (or the function-select labels, or none) drawn from the label tables
// into an 800 x 32 drawable.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

struct IndAreaD_Res {
  XFontStruct* font17 = nullptr;  // one-line labels
  XFontStruct* font14 = nullptr;  // two-line labels
  Pixmap arrow[4]{};              // 0 down, 1 up, 2 left, 3 right
  Pixmap mask[4]{};
  int aw[4]{}, ah[4]{};
  unsigned long bg = 0, fg = 0, frame = 0;
  bool ok = false;
};

// Creates the arrow pixmaps and takes the fonts the display manager loaded.
// False when an image could not be made (the bar then draws text only).
bool IndAreaD_Init(Display* dpy, Drawable d, IndAreaD_Res* r);
void IndAreaD_Term(Display* dpy, IndAreaD_Res* r);
// Draws the bar for a mode word and function-display flag (0 hidden,
// 1 keys, 2 function select).  Returns 1 when the mode word has no labels
// (logged; only the background is drawn), else 0.  ref_key 0 leaves the
// scope's reference key out (Ind_AreaD_KeyShown).
int IndAreaD_Paint(Display* dpy, Drawable d, GC gc, const IndAreaD_Res& r, uint32_t mode,
                   uint8_t flag, uint8_t ref_key = 1);
