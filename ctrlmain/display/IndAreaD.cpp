// Function-key bar drawing (see IndAreaD.h).  Layout of a label for key k
// (0..7): text from x = 99 k + 15, one line at baseline 23 in helvetica bold
// 17 or two lines at baselines 15 and 28 in helvetica bold 14, white; an
// arrow image centred on x = 99 k + 49 and vertically in the bar.
#include "ctrlmain/display/IndAreaD.h"

#include <X11/xpm.h>

#include <cstdio>
#include <cstring>

#include "common/Event.h"
#include "common/Log.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/screens/FuncKeyTbl.h"

#include "ctrlmain/display/res/FKeyArrows.xpm"

namespace {
// The bar is 800 by 32 pixels, the size of Area D's window; kBarH is also used to centre the
// arrows vertically.
constexpr int kBarW = 800, kBarH = 32;
const char* const* const kArrowXpm[4] = {FKeyArrowDown_xpm, FKeyArrowUp_xpm, FKeyArrowLeft_xpm,
                                         FKeyArrowRight_xpm};
}  // namespace

// Any arrow that fails to load is left at 0, so Paint skips it and Term frees nothing for it. One
// failure makes the result false, and that fails the area's initialisation.
bool IndAreaD_Init(Display* dpy, Drawable d, IndAreaD_Res* r) {
  r->font17 = XQueryFont(dpy, g_ind.fonts[FONT_HELV_B_17]);
  r->font14 = XQueryFont(dpy, g_ind.fonts[FONT_HELV_B_14]);
  r->bg = IndMyColorGet(dpy, "gray25");
  r->frame = IndMyColorGet(dpy, "gray40");
  r->fg = WhitePixel(dpy, DefaultScreen(dpy));
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    XpmAttributes attr{};
    if (XpmCreatePixmapFromData(dpy, d, const_cast<char**>(kArrowXpm[i]), &r->arrow[i], &r->mask[i],
                                &attr) != XpmSuccess) {
      r->arrow[i] = r->mask[i] = 0;
      ok = false;
      continue;
    }
    // The arrow sizes are kept so that Paint can centre each image. The attributes are freed only
    // after a successful load.
    r->aw[i] = int(attr.width);
    r->ah[i] = int(attr.height);
    XpmFreeAttributes(&attr);
  }
  r->ok = ok;
  return ok;
}

// The handles are zeroed, so a second call frees nothing twice.
void IndAreaD_Term(Display* dpy, IndAreaD_Res* r) {
  for (int i = 0; i < 4; ++i) {
    if (r->arrow[i]) XFreePixmap(dpy, r->arrow[i]);
    if (r->mask[i]) XFreePixmap(dpy, r->mask[i]);
    r->arrow[i] = r->mask[i] = 0;
  }
  if (r->font17) XFreeFontInfo(nullptr, r->font17, 1);
  if (r->font14) XFreeFontInfo(nullptr, r->font14, 1);
  r->font17 = r->font14 = nullptr;
}

int IndAreaD_Paint(Display* dpy, Drawable d, GC gc, const IndAreaD_Res& r, uint32_t mode,
                   uint8_t flag, uint8_t ref_key) {
  // The GC is shared with the area's other drawing, so painting starts with no clip mask.
  XSetClipMask(dpy, gc, None);
  XSetForeground(dpy, gc, r.bg);
  XFillRectangle(dpy, d, gc, 0, 0, kBarW, kBarH);
  bool err = false;
  const FKeyRow* row = Ind_AreaD_Labels(mode, flag, &err);
  // On a lookup error the mode is logged in hex and the bar keeps only its background.
  if (err) {
    char m[12];
    snprintf(m, sizeof m, "fk %08x", mode);
    Log_Sw(TID_AREA_D, 0x70, 0x10, flag, LOG_ID_RANGE, m);
    return 1;
  }
  if (!row) return 0;  // bar hidden
  XSetForeground(dpy, gc, r.frame);
  // Key k's frame starts at x = 4 + 99k and is 92 wide; for k = 2 it spans 202 to 294.
  for (int k = 0; k < FKEYS; ++k) XDrawRectangle(dpy, d, gc, 4 + 99 * k, 2, 92, 27);
  XSetForeground(dpy, gc, r.fg);
  for (int k = 0; k < FKEYS; ++k) {
    const FKeyLabel& l = (*row)[k];
    // With flag 1, a key that is not shown keeps its frame but gets no label.
    if (flag == 1 && !Ind_AreaD_KeyShown(mode, k, ref_key)) continue;
    const FKeyPlace p = FKey_Place(l, k);
    if (l.kind == FKL_ARROW) {
      const int i = l.image & 3;
      if (!r.arrow[i]) continue;
      // For example, a 20 by 16 arrow with p.x = 247 is drawn at x = 237, y = 8.
      const int x = p.x - r.aw[i] / 2, y = (kBarH - r.ah[i]) / 2;
      // The mask keeps transparent pixels on the background. It is reset afterwards so that later
      // text is not clipped.
      XSetClipMask(dpy, gc, r.mask[i]);
      XSetClipOrigin(dpy, gc, x, y);
      XCopyArea(dpy, r.arrow[i], d, gc, 0, 0, unsigned(r.aw[i]), unsigned(r.ah[i]), x, y);
      XSetClipMask(dpy, gc, None);
      XSetClipOrigin(dpy, gc, 0, 0);
    } else if (l.kind == FKL_TEXT && p.lines > 0) {
      const XFontStruct* f = p.lines == 2 ? r.font14 : r.font17;
      if (f) XSetFont(dpy, gc, f->fid);
      char s[9];
      FKey_Line(l.line1, s);
      XDrawString(dpy, d, gc, p.x, p.baseline1, s, int(strlen(s)));
      if (p.lines == 2) {
        FKey_Line(l.line2, s);
        XDrawString(dpy, d, gc, p.x, p.baseline2, s, int(strlen(s)));
      }
    }
  }
  return 0;
}
