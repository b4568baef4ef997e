// Status strip of the single and narrow-window scope screens (Area B): mode,
// receiver, span, attenuator and marker frequency over the strip background.
#include "common/Log.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/scope/ScopeRes.h"

void Ind_AreaB_SpAna_Nml_Display(ScopeArea* a, Pixmap pix, const IndPicture& p) {
  const int ct = p.dec.ucColorMode;
  if (ct > 4) return;
  int errors = 0;
  const SpStrip st = SpAna_Strip(p.scope, p.bScreenMode, &errors);
  if (errors) {
    const int t = int((p.bScreenMode >> 8) & 1);
    char m[12];
    snprintf(m, sizeof m, "%02x%02x%02x", p.scope.ucDispType[t], p.scope.ucSpan[t], p.scope.ucAttBand[t]);
    Log_Sw(0x80, 0x72, 0x01, uint8_t(errors), LOG_ID_RANGE, m);
  }
  static const int kBg[3] = {IMG_STRIP_NML, IMG_STRIP_WINDOW, IMG_STRIP_FIX};
  ScopeRes_Put(a, pix, kBg[st.background], 0, 0);
  XSetForeground(a->dpy, a->gc_rx, SpAna_StripRxColour(ct)[0] == 'r' ? a->px_red2 : a->px_white);
  ScopeRes_Text(a, pix, a->gc_text, st.mode);
  ScopeRes_Text(a, pix, a->gc_rx, st.rx);
  ScopeRes_Text(a, pix, a->gc_text, st.span);
  ScopeRes_Text(a, pix, a->gc_text, st.att);
  ScopeRes_Text(a, pix, a->gc_text, st.freq);
}
