/*
 * Loads the scope artwork into pixmaps and builds the drawing contexts for one area, then provides
 * helpers that both draw and record what they cover. While a->rec is set, Put, Text and Drawn add
 * each drawn box to that damage; while keep_n is nonzero, a box exactly matching an entry of
 * a->keep is recorded but not drawn. A marker plan is saved with ScopeRes_Save before
 * ScopeRes_Marks draws it, and ScopeRes_Restore copies those areas back before the next plan is
 * saved and drawn. Background and CopyDamaged copy only damaged rectangles, or everything when
 * there is no usable damage. Init must run before any helper, and Free releases what Init created.
 */
#include "ctrlmain/scope/ScopeRes.h"

#include <X11/xpm.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/Log.h"
#include "ctrlmain/display/IndRuntime.h"

// Our artwork (tools/scopeart/make_scope_art.py).
#include "ctrlmain/scope/res/spana_bg_nml.xpm"
#include "ctrlmain/scope/res/spana_bg_dual.xpm"
#include "ctrlmain/scope/res/spana_strip_nml.xpm"
#include "ctrlmain/scope/res/spana_strip_window.xpm"
#include "ctrlmain/scope/res/spana_strip_fix.xpm"
#include "ctrlmain/scope/res/spana_dstat_nml.xpm"
#include "ctrlmain/scope/res/spana_dstat_fix.xpm"
#include "ctrlmain/scope/res/spana_level_A.xpm"
#include "ctrlmain/scope/res/spana_level_B.xpm"
#include "ctrlmain/scope/res/spana_level_C.xpm"
#include "ctrlmain/scope/res/spana_level_D.xpm"
#include "ctrlmain/scope/res/spana_level_E.xpm"
#include "ctrlmain/scope/res/spana_line_marker.xpm"
#include "ctrlmain/scope/res/spana_line_a.xpm"
#include "ctrlmain/scope/res/spana_line_b.xpm"
#include "ctrlmain/scope/res/spana_dash_a.xpm"
#include "ctrlmain/scope/res/spana_dash_b.xpm"
#include "ctrlmain/scope/res/spana_tag_a.xpm"
#include "ctrlmain/scope/res/spana_tag_b.xpm"
#include "ctrlmain/scope/res/spana_dtag_a.xpm"
#include "ctrlmain/scope/res/spana_dtag_b.xpm"
#include "ctrlmain/scope/res/spana_arrow_r_a.xpm"
#include "ctrlmain/scope/res/spana_arrow_l_a.xpm"
#include "ctrlmain/scope/res/spana_arrow_r_b.xpm"
#include "ctrlmain/scope/res/spana_arrow_l_b.xpm"
#include "ctrlmain/scope/res/spana_qmb.xpm"

namespace {
// One XPM per ScopeImg value, in the enum's order: a ScopeImg value indexes both this table and
// a->img, so an image added to one must go at the same position in the other.
const char* const* const kImgData[IMG_COUNT] = {
    spana_bg_nml_xpm,
    spana_bg_dual_xpm,
    spana_strip_nml_xpm,
    spana_strip_window_xpm,
    spana_strip_fix_xpm,
    spana_dstat_nml_xpm,
    spana_dstat_fix_xpm,
    spana_level_A_xpm,
    spana_level_B_xpm,
    spana_level_C_xpm,
    spana_level_D_xpm,
    spana_level_E_xpm,
    spana_line_marker_xpm,
    spana_line_a_xpm,
    spana_line_b_xpm,
    spana_dash_a_xpm,
    spana_dash_b_xpm,
    spana_tag_a_xpm,
    spana_tag_b_xpm,
    spana_dtag_a_xpm,
    spana_dtag_b_xpm,
    spana_arrow_r_a_xpm,
    spana_arrow_l_a_xpm,
    spana_arrow_r_b_xpm,
    spana_arrow_l_b_xpm,
    spana_qmb_xpm,
};

// Every context draws one-pixel solid lines with graphics exposures off, so copies made with it
// produce no GraphicsExpose or NoExpose events; a null colour leaves the default foreground.
GC make_gc(ScopeArea* a, const char* colour) {
  GC gc = XCreateGC(a->dpy, a->win, 0, nullptr);
  XGCValues v;
  v.line_width = 1;
  v.line_style = LineSolid;
  v.cap_style = CapButt;
  v.join_style = JoinMiter;
  v.graphics_exposures = False;
  XChangeGC(a->dpy, gc, GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle | GCGraphicsExposures, &v);
  if (colour) XSetForeground(a->dpy, gc, IndMyColorGet(a->dpy, colour));
  return gc;
}
// The one pixel value an image holds, or -1 (several, a mask, no image).
long one_colour(ScopeArea* a, const ScopeImage& im) {
  // An image with a clip mask counts as not one colour, so its level columns keep the tile path.
  if (!im.pix || im.mask || im.w <= 0 || im.h <= 0) return -1;
  // Reads every pixel back from the server; Init calls this once per colour set, never while
  // drawing.
  XImage* x = XGetImage(a->dpy, im.pix, 0, 0, unsigned(im.w), unsigned(im.h), AllPlanes, ZPixmap);
  if (!x) return -1;
  const unsigned long first = XGetPixel(x, 0, 0);
  bool same = true;
  for (int y = 0; y < im.h && same; ++y)
    for (int i = 0; i < im.w && same; ++i) same = XGetPixel(x, i, y) == first;
  XDestroyImage(x);
  // Pixel values above 0x7FFFFFFF also give -1, so that -1 can never be mistaken for a real pixel.
  return same && first <= 0x7FFFFFFFul ? long(first) : -1;
}
}  // namespace

// A set outside 0..4 leaves gc_fill unchanged; the solid branch returns before the tile origin,
// which only matters for a tile.
void ScopeRes_LevelFill(ScopeArea* a, int set, int tile_y) {
  if (set < 0 || set >= 5) return;
  if (a->px_level[set] >= 0) {
    XSetFillStyle(a->dpy, a->gc_fill, FillSolid);
    XSetForeground(a->dpy, a->gc_fill, (unsigned long)a->px_level[set]);
    return;
  }
  XSetFillStyle(a->dpy, a->gc_fill, FillTiled);
  XSetTile(a->dpy, a->gc_fill, a->img[IMG_LEVEL_A + set].pix);
  if (tile_y >= 0) XSetTSOrigin(a->dpy, a->gc_fill, 0, tile_y);
}

// The metrics go into the slot already holding gc, or else the first empty one; if all six slots
// hold other contexts the font is still set, but ScopeRes_Text finds no metrics and marks the
// whole picture as drawn. The old XQueryFont result in the slot is freed first.
void ScopeRes_SetFont(ScopeArea* a, GC gc, int font) {
  if (font < 0 || font >= IND_FONTS || !g_ind.fonts[font]) return;
  XSetFont(a->dpy, gc, g_ind.fonts[font]);
  for (auto& f : a->gc_font) {
    if (f.gc && f.gc != gc) continue;
    if (f.fs) XFreeFontInfo(nullptr, f.fs, 1);
    f = {gc, XQueryFont(a->dpy, g_ind.fonts[font])};
    break;
  }
}

// An image that fails to load is logged with its index and keeps pix 0, so Put and MarkBox skip
// it; loading goes on and the result is false.
bool ScopeRes_Init(ScopeArea* a) {
  bool ok = true;
  for (int i = 0; i < IMG_COUNT; ++i) {
    XpmAttributes attr{};
    ScopeImage& im = a->img[i];
    if (XpmCreatePixmapFromData(a->dpy, a->win, const_cast<char**>(kImgData[i]), &im.pix, &im.mask, &attr) !=
        XpmSuccess) {
      Log_Sw(0x80, 0x71, 0x01, uint8_t(i), LOG_ID_XLIB, "xpm");
      ok = false;
      continue;
    }
    im.w = int(attr.width);
    im.h = int(attr.height);
    XpmFreeAttributes(&attr);
    // The clip mask is set once here; Put only moves the clip origin on each copy.
    if (im.mask) {
      im.gc = make_gc(a, nullptr);
      XSetClipMask(a->dpy, im.gc, im.mask);
    }
  }
  a->gc = make_gc(a, nullptr);
  a->gc_scale = make_gc(a, "gray50");
  ScopeRes_SetFont(a, a->gc_scale, FONT_HELV_B_12);
  a->gc_info = make_gc(a, "white");
  ScopeRes_SetFont(a, a->gc_info, FONT_HELV_B_14);
  a->gc_line = make_gc(a, "LightSkyBlue");
  a->gc_rect = make_gc(a, "red");
  a->gc_fill = make_gc(a, nullptr);
  XSetFillStyle(a->dpy, a->gc_fill, FillTiled);
  a->gc_text = make_gc(a, "orange");
  ScopeRes_SetFont(a, a->gc_text, FONT_HELV_B_17);
  a->gc_rx = make_gc(a, "white");
  ScopeRes_SetFont(a, a->gc_rx, FONT_HELV_B_18);
  a->gc_frame = make_gc(a, "orange");
  a->gc_clip = make_gc(a, nullptr);
  a->px_orange = IndMyColorGet(a->dpy, "orange");
  a->px_black = IndMyColorGet(a->dpy, "black");
  a->px_white = IndMyColorGet(a->dpy, "white");
  a->px_red2 = IndMyColorGet(a->dpy, "red2");
  // Runs after all images are loaded, since one_colour reads the level images; a level image that
  // failed to load gives -1 and the tiled fill.
  for (int s = 0; s < 5; ++s) {
    a->px_level[s] = one_colour(a, a->img[IMG_LEVEL_A + s]);
    a->px_line[s] = IndMyColorGet(a->dpy, SpAna_ColourSet(s)->line);
    a->px_dstat[s] = IndMyColorGet(a->dpy, SpAna_DualStatusColour(s));
  }
  return ok;
}

// Each handle is reset to zero after it is freed, so a second call frees nothing twice.
void ScopeRes_Free(ScopeArea* a) {
  for (auto& im : a->img) {
    if (im.pix) XFreePixmap(a->dpy, im.pix);
    if (im.mask) XFreePixmap(a->dpy, im.mask);
    if (im.gc) XFreeGC(a->dpy, im.gc);
    im = {};
  }
  for (GC* g : {&a->gc, &a->gc_scale, &a->gc_info, &a->gc_line, &a->gc_rect, &a->gc_fill, &a->gc_text,
                &a->gc_rx, &a->gc_frame, &a->gc_clip})
    if (*g) { XFreeGC(a->dpy, *g); *g = nullptr; }
  for (auto& f : a->gc_font) {
    if (f.fs) XFreeFontInfo(nullptr, f.fs, 1);
    f = {};
  }
}

// Only an exact match of all four fields counts: a box that overlaps a kept one but differs in any
// field is still drawn.
bool ScopeRes_Kept(const ScopeArea* a, int x, int y, int w, int h) {
  for (int i = 0; i < a->keep_n; ++i) {
    const SpRect& k = a->keep[i];
    if (k.x == x && k.y == y && k.w == w && k.h == h) return true;
  }
  return false;
}

namespace {
// The image a marker item is drawn with, or -1.
int mark_image(const SpMarkItem& m, int screen_rx, bool dual) {
  // rx 1 selects the B images; any other value selects A.
  const bool b = m.rx == 1;
  switch (m.kind) {
    case MK_RED_LINE: return IMG_LINE_MARKER;
    case MK_LINE: return b ? IMG_LINE_B : IMG_LINE_A;
    case MK_DASH: return screen_rx == 0 ? IMG_DASH_B : IMG_DASH_A;  // this screen's dash for the other receiver
    case MK_TAG: return dual ? (b ? IMG_DTAG_B : IMG_DTAG_A) : (b ? IMG_TAG_B : IMG_TAG_A);
    case MK_ARROW_L: return b ? IMG_ARROW_L_B : IMG_ARROW_L_A;
    case MK_ARROW_R: return b ? IMG_ARROW_R_B : IMG_ARROW_R_A;
    default: return -1;
  }
}
// Lines are drawn cut to the item's height; the others whole.
bool mark_cut(const SpMarkItem& m) { return m.kind == MK_RED_LINE || m.kind == MK_LINE || m.kind == MK_DASH; }
// The rows of an image ScopeRes_Put draws for height h (0: all).
int put_rows(const ScopeImage& im, int h) { return (h > 0 && h < im.h) ? h : im.h; }
}  // namespace

// The box width is the image's width, not m.w; for line kinds the height is cut to m.h, e.g. for
// an image 240 rows high, m.h 100 gives a 100-row box, while m.h 0 or 300 gives 240.
bool ScopeRes_MarkBox(const ScopeArea* a, const SpMarkItem& m, int screen_rx, bool dual, SpRect* box) {
  const int i = mark_image(m, screen_rx, dual);
  if (i < 0 || !a->img[i].pix) return false;
  const ScopeImage& im = a->img[i];
  *box = {m.x, m.y, uint16_t(im.w), uint16_t(put_rows(im, mark_cut(m) ? m.h : 0))};
  return true;
}

// The box is recorded before the keep test, so a kept box still enters the damage even though it
// is not redrawn.
void ScopeRes_Put(ScopeArea* a, Drawable d, int i, int x, int y, int h) {
  if (i < 0 || i >= IMG_COUNT || !a->img[i].pix) return;
  const ScopeImage& im = a->img[i];
  const int rows = put_rows(im, h);
  ScopeRes_Drawn(a, x, y, im.w, rows);
  if (ScopeRes_Kept(a, x, y, im.w, rows)) return;
  if (im.gc) {
    // The mask's clip must move to x, y, or it would cut the image at the wrong place.
    XSetClipOrigin(a->dpy, im.gc, x, y);
    XCopyArea(a->dpy, im.pix, d, im.gc, 0, 0, unsigned(im.w), unsigned(rows), x, y);
  } else {
    XCopyArea(a->dpy, im.pix, d, a->gc, 0, 0, unsigned(im.w), unsigned(rows), x, y);
  }
}

// An empty text is neither drawn nor recorded.
void ScopeRes_Text(ScopeArea* a, Drawable d, GC gc, const SpText& t) {
  if (!t.text[0]) return;
  const int len = int(strlen(t.text));
  const XFontStruct* fs = nullptr;
  for (const auto& f : a->gc_font)
    if (f.gc == gc) fs = f.fs;
  if (!fs) {
    // No metrics: count the whole picture as drawn.
    if (a->rec) a->rec->all = true;
    XDrawString(a->dpy, d, gc, t.x, t.y, t.text, len);
    return;
  }
  // Ink may reach past the advance widths by the widest bearings.
  const int pad = 2 + std::max(0, -fs->min_bounds.lbearing) + std::max(0, fs->max_bounds.rbearing - fs->max_bounds.width);
  const int w = XTextWidth(const_cast<XFontStruct*>(fs), t.text, len);
  // Example: pad 3, ascent 12, descent 3 and width 50 at (10, 20) give the box x 7, y 6, width 56,
  // height 19.
  const int bx = t.x - pad, by = t.y - fs->max_bounds.ascent - 2, bw = w + 2 * pad,
            bh = fs->max_bounds.ascent + fs->max_bounds.descent + 4;
  ScopeRes_Drawn(a, bx, by, bw, bh);
  if (!ScopeRes_Kept(a, bx, by, bw, bh)) XDrawString(a->dpy, d, gc, t.x, t.y, t.text, len);
}

// Items whose kind has no image are skipped; line kinds are drawn only down to the item's height.
void ScopeRes_Marks(ScopeArea* a, Drawable d, const SpMarkPlan& p, int screen_rx, bool dual) {
  for (int i = 0; i < p.n; ++i) {
    const SpMarkItem& m = p.it[i];
    const int img = mark_image(m, screen_rx, dual);
    if (img >= 0) ScopeRes_Put(a, d, img, m.x, m.y, mark_cut(m) ? m.h : 0);
  }
}

// Copies each item's own rectangle (m.w by m.h), not its image box, from d to the same place in
// saved.
void ScopeRes_Save(ScopeArea* a, Drawable d, Pixmap saved, const SpMarkPlan& p, int screen_rx, bool dual) {
  for (int i = 0; i < p.n; ++i) {
    const SpMarkItem& m = p.it[i];
    SpRect b;
    // Under a kept marker, saved holds the picture already.
    if (a->keep_n && ScopeRes_MarkBox(a, m, screen_rx, dual, &b) && ScopeRes_Kept(a, b.x, b.y, b.w, b.h)) continue;
    XCopyArea(a->dpy, d, saved, a->gc, m.x, m.y, m.w, m.h, m.x, m.y);
  }
}

// Without damage, with damage marked whole, or for a masked or missing image, the whole image goes
// through Put; otherwise the image's pixels are copied into d only over the rectangles of last.
void ScopeRes_Background(ScopeArea* a, Drawable d, int img, const SpDamage* last) {
  if (!last || last->all || img < 0 || img >= IMG_COUNT || !a->img[img].pix || a->img[img].mask) {
    ScopeRes_Put(a, d, img, 0, 0);
    return;
  }
  ScopeRes_CopyDamaged(a, a->img[img].pix, d, CopyTo::Pixmap, a->img[img].w, a->img[img].h, 0, 0, last, nullptr);
}

void ScopeRes_CopyDamaged(ScopeArea* a, Drawable src, Drawable dst, CopyTo to, int w, int h, int dx, int dy,
                          const SpDamage* d1, const SpDamage* d2) {
  // The last picture's boxes and the new one's, each band once.
  std::optional<SpDamage> changed;
  // With both damages, the union of the old and new picture's boxes is copied; with d1 alone, only
  // its boxes.
  if (d1 && d2) changed = SpDamage::Changed(*d1, *d2);
  const SpDamage* use = changed ? &*changed : d1;
  if (!use || use->all) {
    XCopyArea(a->dpy, src, dst, a->gc, 0, 0, unsigned(w), unsigned(h), dx, dy);
    return;
  }
  SpRect sr[SpDamage::kMaxRects];
  XRectangle r[SpDamage::kMaxRects];
  // A window copy takes the rectangles from CopyRects and a pixmap copy from Rects.
  const int n = to == CopyTo::Window ? use->CopyRects(sr) : use->Rects(sr);
  for (int i = 0; i < n; ++i) r[i] = {sr[i].x, sr[i].y, sr[i].w, sr[i].h};
  // No rectangles means nothing changed, so nothing is copied.
  if (n == 0) return;
  if (to == CopyTo::Window) {
    for (int i = 0; i < n; ++i) {
      // Within the picture (the boxes may reach past its edges).
      const int x0 = std::max(0, int(r[i].x)), y0 = std::max(0, int(r[i].y));
      const int x1 = std::min(w, r[i].x + int(r[i].width)), y1 = std::min(h, r[i].y + int(r[i].height));
      if (x0 < x1 && y0 < y1) XCopyArea(a->dpy, src, dst, a->gc, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), dx + x0, dy + y0);
    }
    return;
  }
  // The clip is in the destination's coordinates: the rectangles are the
  // source's, so its origin is the copy's offset.
  XSetClipRectangles(a->dpy, a->gc_clip, dx, dy, r, n, Unsorted);
  XCopyArea(a->dpy, src, dst, a->gc_clip, 0, 0, unsigned(w), unsigned(h), dx, dy);
  // The clip is cleared so that gc_clip does not limit its next copy.
  XSetClipMask(a->dpy, a->gc_clip, None);
}

// Must be given the plan that was last saved, since it copies back exactly those items'
// rectangles.
void ScopeRes_Restore(ScopeArea* a, Drawable d, Pixmap saved, const SpMarkPlan& p) {
  for (int i = 0; i < p.n; ++i) {
    const SpMarkItem& m = p.it[i];
    XCopyArea(a->dpy, saved, d, a->gc, m.x, m.y, m.w, m.h, m.x, m.y);
  }
}
