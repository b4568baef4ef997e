// The audio scope as a screen module: the spectrum and oscilloscope panels in
// Area C, fed by the sampling thread's blocks, and the settings strip in
// Area B.  The settings are the radio's, read from the status bytes in the
// picture (ucDinfo[1] and [2]).  Sampling runs while the screen is shown.
#include <new>

#include "ctrlmain/afscope/AfScopeDraw.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"

namespace {

// One record per area thread (Area B uses the strip, Area C the panels).
struct AfState {
  int area = 0;
  bool c_ready = false;
  AfScopeC c;
  AfScopeB b;
};

uint8_t areas(uint32_t) { return SCREEN_AREAS_SPLIT; }

AfState* state(void** st, const ScreenAreaCtx& c) {
  auto* s = static_cast<AfState*>(*st);
  if (!s) {
    s = new (std::nothrow) AfState;
    if (!s) return nullptr;
    s->area = c.area;
    *st = s;
  }
  return s;
}

ScreenDraw draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t eid) {
  const uint8_t s1 = p.dec.ucDinfo[1], s2 = p.dec.ucDinfo[2];
  AfState* s = state(st, c);
  if (!s) return SCREEN_DRAW_PLAIN;
  if (c.area == AREA_C) {
    if (!s->c_ready) s->c_ready = AfC_Init(&s->c, c.dpy, c.win);
    if (!s->c_ready) return SCREEN_DRAW_PLAIN;
    if (eid == SCREEN_EV_EXPOSE) s->c.sampler.ctrl.clear_wnd = true;
    AfC_Disp(&s->c, p.dec.ucColorMode, s1, s2, ".");
    return SCREEN_DRAW_SHOWN;
  }
  if (c.area == AREA_B) {
    af::IndAfCtrl settings;
    af::Ind_Af_SetFromStatus(&settings, s1, s2);
    AfB_Disp(&s->b, c.dpy, c.pix, c.gc, p.dec.ucColorMode, settings);
    return SCREEN_DRAW_COPY;
  }
  return SCREEN_DRAW_PLAIN;
}

void event(void** st, const ScreenAreaCtx& c, const IndPicture& p, const zb410q_event& ev) {
  auto* s = static_cast<AfState*>(*st);
  if (c.area != AREA_C || !s || !s->c_ready || ev.ucEid != EV_AF_BLOCK) return;
  AfC_OnBlock(&s->c, Ind_Af_Block_Get(ev.ucDat), p.dec.ucColorMode, p.dec.ucDinfo[1], p.dec.ucDinfo[2]);
}

void leave(void* st, const ScreenAreaCtx&) {
  auto* s = static_cast<AfState*>(st);
  if (!s || !s->c_ready) return;
  AfC_Leave(&s->c);
  s->c.sampler.ctrl.clear_wnd = true;
}

bool expose_redraws(int area, uint32_t) { return area == AREA_C; }

// The screen's keys and the radio's setting changes: the strip follows each
// setting, the key bar the scan mode, the status area the scope key.  (The
// panels of Area C are redrawn by the dispatch itself.)
bool effect(IndTask* t, const Effect& e) {
  if (e.kind != EFF_ACTION) return false;
  switch (e.act) {
    case A_Ind_Disp_Method_Af_Mode:
      IndMain_To_Area(t, AREA_B, RD_ALL);
      IndMain_To_Area(t, AREA_D, RD_ALL);
      return true;
    case A_Ind_Disp_Method_Af_Source:
    case A_Ind_Disp_Method_Af_Att:
    case A_Ind_Disp_Method_Af_Level:
    case A_Ind_Disp_Method_Af_Sweep:
      IndMain_To_Area(t, AREA_B, RD_ALL);
      return true;
    case A_Ind_Disp_Method_Af_Scope:
      IndMain_To_Area(t, AREA_A, RD_ALL);
      return true;
    default:
      return false;
  }
}

void area_term(void** st, Display* dpy) {
  auto* s = static_cast<AfState*>(*st);
  if (!s) return;
  if (s->c_ready) AfC_Term(&s->c);
  AfB_Term(&s->b, dpy);
  delete s;
  *st = nullptr;
}

}  // namespace

extern const ScreenModule kScreen_AfScope;
const ScreenModule kScreen_AfScope = {
    .name = "afscope",
    .title = "AUDIO SCOPE",
    .screen_no = SCR_AFSCOPE,
    .areas = areas,
    .draw = draw,
    .leave = leave,
    .expose_redraws = expose_redraws,
    .area_term = area_term,
    .event = event,
    .effect = effect,
};
