// Temperature and SWR as a screen module: the four meters in Area B and the
// SWR sweep of the band in Area C, both decoded from the radio's message
// (command 0x20) kept in the picture.
#include <new>

#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/tempswr/TempSwrDraw.h"

namespace {

const uint8_t kCmds[] = {0x20};

uint8_t areas(uint32_t) { return SCREEN_AREAS_SPLIT; }

ScreenDraw draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t) {
  TempSwrRec r;
  Ind_TempSwr_data_Init(&r);
  Ind_Temp_AnalyzeCommandData(p.dec.ucSwr, &r);
  if (c.area == AREA_B) {
    auto* s = static_cast<TempSwrB*>(*st);
    if (!s) *st = s = new (std::nothrow) TempSwrB;
    if (!s) return SCREEN_DRAW_PLAIN;
    TempB_Draw(s, c.dpy, c.pix, c.gc, c.w, c.h, p.dec.ucColorMode, r);
    return SCREEN_DRAW_COPY;
  }
  if (c.area == AREA_C) {
    TempC_Draw(c.dpy, c.pix, c.gc, 792, 255, p.dec.ucColorMode, r);
    return SCREEN_DRAW_COPY;
  }
  return SCREEN_DRAW_PLAIN;
}

void area_term(void** st, Display* dpy) {
  auto* s = static_cast<TempSwrB*>(*st);
  if (!s) return;
  TempB_Term(s, dpy);
  delete s;
  *st = nullptr;
}

}  // namespace

extern const ScreenModule kScreen_TempSwr;
const ScreenModule kScreen_TempSwr = {
    .name = "tempswr",
    .title = "TEMPERATURE/SWR",
    .screen_no = SCR_TEMPSWR,
    .areas = areas,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
    .draw = draw,
    .area_term = area_term,
};
