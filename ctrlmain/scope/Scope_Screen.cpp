// The band scope as a screen module: single and narrow-window views in
// Areas B and C, the dual view in Area BC (sub-screens 2 and 3), the scope
// bytes of every status frame and the scope frames 0x03, 0x05..0x0C.
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/scope/IndScope_Main.h"
#include "ctrlmain/scope/ScopeArea.h"

static_assert(SCOPE_EV_EXPOSE == SCREEN_EV_EXPOSE);

namespace {

const uint8_t kCmds[] = {0x03, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};

uint8_t areas(uint32_t mode) {
  const uint32_t sub = Screen_Sub(mode);
  return sub == 2 || sub == 3 ? SCREEN_AREAS_WIDE : SCREEN_AREAS_SPLIT;
}

ScreenDraw draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t eid) {
  if (Scope_Area_Shows(c.area, p.bScreenMode)) {
    const bool copy =
        Scope_Area_Draw(reinterpret_cast<ScopeArea**>(st), c.dpy, c.win, c.pix, c.area, p, eid, c.pix_ours);
    return copy ? SCREEN_DRAW_COPY : SCREEN_DRAW_SHOWN;
  }
  // A scope mode word without a view of its own here: the title and the
  // latest trace of the receiver shown.
  Scope_Area_Forget(static_cast<ScopeArea*>(*st));
  Screen_PaintTitle(c, "BAND SCOPE");
  if (c.area == AREA_B) return SCREEN_DRAW_COPY;
  const int rx = int(Screen_Sub(p.bScreenMode) & 1);
  const uint8_t* lv = p.dat.stDatTbl_DistancBand[rx].stSpAnaScanDat.ucLevel;
  XSetForeground(c.dpy, c.gc, c.trace);
  XPoint pts[SCOPE_POINTS];
  const int base = c.h - 20;
  for (int i = 0; i < SCOPE_POINTS; ++i) pts[i] = {short(20 + i), short(base - lv[i] * (c.h - 60) / 80)};
  XDrawLines(c.dpy, c.pix, c.gc, pts, SCOPE_POINTS, CoordModeOrigin);
  return SCREEN_DRAW_COPY;
}

void shown(void* st, Display* dpy) { Scope_Area_Shown(static_cast<ScopeArea*>(st), dpy); }

void leave(void* st, const ScreenAreaCtx& c) { Scope_Area_Leave(static_cast<ScopeArea*>(st), c.dpy); }

bool expose_redraws(int area, uint32_t mode) { return area == AREA_BC && Scope_Area_Shows(AREA_BC, mode); }

int shown_pixmaps(void* st, Pixmap out[4]) { return Scope_Area_Shown_Pixmaps(static_cast<ScopeArea*>(st), out); }

void area_term(void** st, Display* dpy) { Scope_Area_Free(reinterpret_cast<ScopeArea**>(st), dpy); }

}  // namespace

extern const ScreenModule kScreen_Scope;
const ScreenModule kScreen_Scope = {
    .name = "scope",
    .title = "BAND SCOPE",
    .screen_no = SCR_SCOPE,
    .areas = areas,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
    .draw = draw,
    .shown = shown,
    .leave = leave,
    .expose_redraws = expose_redraws,
    .shown_pixmaps = shown_pixmaps,
    .area_term = area_term,
    .status = IndScope_Status,
    .frame = IndScope_Frame,
    .effect = IndScope_Effect,
    .ind_term = IndScope_Term,
};
