// The band-scope screens on the area threads: single and narrow-window
// screens in Area C with the status strip in Area B, the dual screen in
// Area BC.  Each area thread keeps its own ScopeArea (own X resources).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "ctrlmain/display/core/DisplayTables.h"

struct ScopeArea;

// Area numbers as in IndRuntime (AREA_B 2, AREA_C 3, AREA_BC 4).
bool Scope_Area_Shows(int area, uint32_t screen_mode);
// Draws the area's part of the scope screen.  C and B draw into the area's
// pixmap `pix` (the area copies it to the window at x 3); BC copies its two
// halves to the window itself.  Returns true when the area still has to copy
// `pix` to its window.  pix_ours: nothing else drew into `pix` since this
// area's last scope picture (so only what changed needs drawing and copying).
constexpr uint8_t SCOPE_EV_EXPOSE = 12;
bool Scope_Area_Draw(ScopeArea** st, Display* dpy, Window win, Pixmap pix, int area, const IndPicture& p,
                     uint8_t eid, bool pix_ours);
// The area's pixmap no longer holds the scope's last picture (something else
// was drawn into it): the next picture is drawn whole.
void Scope_Area_Forget(ScopeArea* st);
// After the area's picture reached the window (statistics for the benchmark).
void Scope_Area_Shown(ScopeArea* st, Display* dpy);
// The area shows another screen: the dual status windows are taken down.
void Scope_Area_Leave(ScopeArea* st, Display* dpy);
// Windows of the scope's own that are shown now (the dual status windows):
// their pixmaps into out, the count returned.
int Scope_Area_Shown_Pixmaps(const ScopeArea* st, Pixmap out[2]);
void Scope_Area_Free(ScopeArea** st, Display* dpy);
