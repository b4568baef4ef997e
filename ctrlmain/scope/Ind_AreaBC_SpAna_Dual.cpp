// Dual scope screen in Area BC: VFO-A in the upper half, VFO-B in the lower,
// each drawn into its own 800 x 176 pixmap (2 pixels per level unit) with a
// focus frame, and the two status windows.  A half keeps where its picture
// differs from the background image, so a new trace puts the background back
// only there and copies to the window only where the last or the new picture
// differ (the same picture as one drawn afresh).
#include <algorithm>
#include <cstring>
#include <optional>

#include "common/Log.h"
#include "ctrlmain/scope/ScopeRes.h"

namespace {

constexpr int kHalfW = 800, kHalfH = 176;
const int kHalfY[2] = {0, 177};
const int kStatX = 490, kStatY[2] = {21, 198}, kStatW = 262, kStatH = 63;

void draw_half(ScopeArea* a, const IndPicture& p, int t, int focus) {
  const IndScopeView& s = p.scope;
  const SpAnaGeom& g = stSpAnaDispBaseInfo[2 + t];
  const DataTbl_SpAna& d = p.dat.stDatTbl_DistancBand[t].stSpAnaScanDat;
  const Pixmap h = a->half[t];
  int16_t hgt[SCOPE_POINTS];
  SpAna_LevelHeights(g, d.ucLevel, SCOPE_POINTS, hgt);
  // What the new level columns cover needs no background first.
  SpDamage last = a->dual_dmg[t];
  last.CutUnder(hgt, SCOPE_POINTS, g.siBaseX, g.siBaseY);
  ScopeRes_Background(a, h, IMG_BG_DUAL, a->dual_dmg_valid[t] ? &last : nullptr);
  a->dual_dmg[t].Clear();
  a->rec = &a->dual_dmg[t];
  const SpScale sc = SpAna_Scale(s, t, true);
  for (int k = 0; k < 4; ++k) {
    XDrawLine(a->dpy, h, a->gc_scale, sc.tick_x[k], sc.tick_y0, sc.tick_x[k], sc.tick_y1);
    const int y0 = std::min(sc.tick_y0, sc.tick_y1), y1 = std::max(sc.tick_y0, sc.tick_y1);
    ScopeRes_Drawn(a, sc.tick_x[k] - 1, y0 - 1, 3, y1 - y0 + 3);
    SpText tx;
    tx.x = sc.label[k].x;
    tx.y = sc.label[k].y;
    snprintf(tx.text, sizeof tx.text, "%-s", sc.label[k].text.c_str());
    ScopeRes_Text(a, h, a->gc_scale, tx);
  }
  if (s.ucQMB_DispFlag == 1)
    for (int i = 0; i < 5; ++i) {
      const uint16_t pos = uint16_t(s.siQMB[i][t]);
      if (pos <= 750) ScopeRes_Put(a, h, IMG_QMB, g.siBaseX + pos - 6, 4);
    }
  SpPoint sp[SPANA_LINE_POINTS];
  XPoint xp[SPANA_LINE_POINTS];
  auto line = [&](const uint8_t* lv) {
    SpAna_Polyline(g, lv, sp);
    for (int i = 0; i < SPANA_LINE_POINTS; ++i) xp[i] = {sp[i].x, sp[i].y};
    XDrawLines(a->dpy, h, a->gc_line, xp, SPANA_LINE_POINTS, CoordModeOrigin);
    a->rec->AddLine(sp, SPANA_LINE_POINTS);
  };
  if (s.ucDispType[t] == DISP_PEAK) line(d.ucPeakLevel);
  SpRect sr[SCOPE_POINTS];
  XRectangle r[SCOPE_POINTS];
  const int m = SpAna_HeightBlocks(hgt, SCOPE_POINTS, g.siBaseX, g.siBaseY, sr);
  for (int i = 0; i < m; ++i) r[i] = {sr[i].x, sr[i].y, sr[i].w, sr[i].h};
  if (m) XFillRectangles(a->dpy, h, a->gc_fill, r, m);
  a->rec->AddColumns(hgt, SCOPE_POINTS, g.siBaseX, g.siBaseY, a->fill_key);
  if (s.ucDispType[t] == DISP_AVERAGE) line(d.ucAverageLevel);
  if (s.ucSpanaFixFlag == 1) {
    const SpInfo in = SpAna_FixInfo(s.ucFixModeArrowFlag[t], true);
    for (int i = 0; i < in.n; ++i) ScopeRes_Text(a, h, a->gc_info, in.t[i]);
  }
  XSetForeground(a->dpy, a->gc_frame, t == focus ? a->px_orange : a->px_black);
  const int fh = t == 0 ? 175 : 174;
  XDrawRectangle(a->dpy, h, a->gc_frame, 2, 0, 794, unsigned(fh));
  for (const SpRect& e : {SpRect{2, 0, 795, 1}, SpRect{2, int16_t(fh), 795, 1}, SpRect{2, 0, 1, uint16_t(fh + 1)},
                          SpRect{796, 0, 1, uint16_t(fh + 1)}})
    ScopeRes_Drawn(a, e.x, e.y, e.w, e.h);
  a->dual_marks[t] = SpAna_Dual_Markers(s, p.dat, t);
  ScopeRes_Save(a, h, a->half_saved[t], a->dual_marks[t]);  // what the markers cover
  ScopeRes_Marks(a, h, a->dual_marks[t], t, true);
  a->rec = nullptr;
  a->dual_dmg_valid[t] = true;
}

bool ensure_status(ScopeArea* a) {
  if (a->stat_win[0]) return true;
  const int scr = DefaultScreen(a->dpy);
  for (int t = 0; t < 2; ++t) {
    XSetWindowAttributes wa{};
    wa.background_pixel = BlackPixel(a->dpy, scr);
    a->stat_win[t] = XCreateWindow(a->dpy, a->win, kStatX, kStatY[t], kStatW, kStatH, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixel, &wa);
    a->stat_pix[t] = XCreatePixmap(a->dpy, a->win, kStatW, kStatH, unsigned(DefaultDepth(a->dpy, scr)));
  }
  return true;
}

// Ind_AreaBC_SpAna_Dual_Status_Disp
void status_windows(ScopeArea* a, const IndPicture& p) {
  ensure_status(a);
  const int ct = p.dec.ucColorMode;
  for (int t = 0; t < 2; ++t) {
    if (p.scope.ucStatusWin[t] == 2) {
      if (a->stat_mapped[t]) XUnmapWindow(a->dpy, a->stat_win[t]);
      a->stat_mapped[t] = false;
      continue;
    }
    int errors = 0;
    const SpDualStatus d = SpAna_DualStatus(p.scope, t, &errors);
    const Pixmap pm = a->stat_pix[t];
    ScopeRes_Put(a, pm, d.background == 2 ? IMG_DSTAT_FIX : IMG_DSTAT_NML, 0, 0);
    XSetForeground(a->dpy, a->gc_text, a->px_dstat[ct <= 4 ? ct : 4]);
    ScopeRes_Text(a, pm, a->gc_text, d.type);
    ScopeRes_Text(a, pm, a->gc_text, d.span);
    ScopeRes_Text(a, pm, a->gc_text, d.att);
    ScopeRes_Text(a, pm, a->gc_text, d.freq);
    if (!a->stat_mapped[t]) XMapRaised(a->dpy, a->stat_win[t]);
    a->stat_mapped[t] = true;
    XCopyArea(a->dpy, pm, a->stat_win[t], a->gc, 0, 0, kStatW, kStatH, 0, 0);
  }
  XSetForeground(a->dpy, a->gc_text, a->px_orange);
}

}  // namespace

void Ind_AreaBC_SpAna_Dual_Status_Undisp(ScopeArea* a) {
  for (int t = 0; t < 2; ++t) {
    if (a->stat_win[t] && a->stat_mapped[t]) XUnmapWindow(a->dpy, a->stat_win[t]);
    a->stat_mapped[t] = false;
  }
}

void Ind_AreaBC_SpAna_Dual_Display(ScopeArea* a, Pixmap pix, const IndPicture& p, uint8_t eid, bool pix_ours) {
  const int set = p.dec.ucColorMode;
  if (!SpAna_ColourSet(set) || !a->half[0]) return;
  XSetForeground(a->dpy, a->gc_line, a->px_line[set]);
  ScopeRes_LevelFill(a, set, -1);
  // The dual view leaves the tile's origin as it finds it: a key of its own.
  a->fill_key = 16 + set;
  const int focus = int((p.bScreenMode >> 8) & 1);
  const bool same = a->dual_drawn && eid != SCOPE_EV_EXPOSE && a->dual_focus == focus &&
                    a->last_colour == set && SpAna_MarkersOnly(a->dual_last, p.scope, true);
  // The window and the pixmap hold the last pictures of both halves: copy
  // only what changed.
  const bool again = pix_ours && a->dual_drawn && eid != SCOPE_EV_EXPOSE && a->dual_dmg_valid[0] &&
                     a->dual_dmg_valid[1];
  if (!same && !again) {
    // The screen's outer frame (794 x 351 at (2, 0)); the halves go over it
    // (it shows between them only, and is the same every time).
    XSetForeground(a->dpy, a->gc_frame, a->px_black);
    XDrawRectangle(a->dpy, a->win, a->gc_frame, 2, 0, 794, 351);
    XDrawRectangle(a->dpy, pix, a->gc_frame, 2 - 3, 0, 794, 351);
  }
  for (int t = 0; t < 2; ++t) {
    const SpDamage last = a->dual_dmg[t];
    if (same) {
      ScopeRes_Restore(a, a->half[t], a->half_saved[t], a->dual_marks[t]);
      a->dual_marks[t] = SpAna_Dual_Markers(p.scope, p.dat, t);
      ScopeRes_Save(a, a->half[t], a->half_saved[t], a->dual_marks[t]);
      // The restored areas were in the damage already; add the new markers'.
      a->rec = a->dual_dmg_valid[t] ? &a->dual_dmg[t] : nullptr;
      ScopeRes_Marks(a, a->half[t], a->dual_marks[t], t, true);
      a->rec = nullptr;
    } else {
      draw_half(a, p, t, focus);
    }
    // Where the last and the new picture of this half differ (whole when
    // the window does not hold the last one), for both copies.
    std::optional<SpDamage> changed;
    if (again) changed = SpDamage::Changed(last, a->dual_dmg[t]);
    const SpDamage* d = changed ? &*changed : nullptr;
    ScopeRes_CopyDamaged(a, a->half[t], a->win, CopyTo::Window, kHalfW, kHalfH, 0, kHalfY[t], d, nullptr);
    ScopeRes_CopyDamaged(a, a->half[t], pix, CopyTo::Pixmap, kHalfW, kHalfH, -3, kHalfY[t], d, nullptr);
  }
  if (same) ++a->marker_only;
  else ++a->full;
  status_windows(a, p);
  a->dual_last = p.scope;
  a->dual_focus = focus;
  a->last_colour = set;
  a->dual_drawn = true;
}
