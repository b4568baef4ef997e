// Single and narrow-window scope screens in Area C: the full picture drawn in
// its order into the area's pixmap, and the marker-only update.  Before the
// markers are drawn, the picture under them is saved (only their areas, not
// the whole picture); a marker-only update restores those areas, saves the
// areas of the new markers and draws them.
//
// A new trace on the single screen, while the pixmap still holds the last
// picture, puts the background back only where that picture differed from it
// and copies to the window only where the last or the new picture differ;
// the result is the same picture as one drawn afresh.
#include <algorithm>
#include <cstring>
#include <optional>

#include "ctrlmain/scope/ScopeRes.h"

namespace {

void set_colours(ScopeArea* a, int set) {
  XSetForeground(a->dpy, a->gc_line, a->px_line[set]);
  ScopeRes_LevelFill(a, set, 11);
  a->fill_key = 1 + set;
}

constexpr int kWinX = 3, kPicW = 793, kPicH = 256;  // the picture in Area C's window

void draw_scale(ScopeArea* a, Pixmap pix, const SpScale& sc) {
  for (int k = 0; k < 4; ++k) {
    const int y0 = std::min(sc.tick_y0, sc.tick_y1), y1 = std::max(sc.tick_y0, sc.tick_y1);
    ScopeRes_Drawn(a, sc.tick_x[k] - 1, y0 - 1, 3, y1 - y0 + 3);
    if (!ScopeRes_Kept(a, sc.tick_x[k] - 1, y0 - 1, 3, y1 - y0 + 3))
      XDrawLine(a->dpy, pix, a->gc_scale, sc.tick_x[k], sc.tick_y0, sc.tick_x[k], sc.tick_y1);
    SpText t;
    t.x = sc.label[k].x;
    t.y = sc.label[k].y;
    snprintf(t.text, sizeof t.text, "%-s", sc.label[k].text.c_str());
    ScopeRes_Text(a, pix, a->gc_scale, t);
  }
}

void draw_levels(ScopeArea* a, Pixmap pix, const SpAnaGeom& g, const int16_t* hgt, int n, int x0) {
  XRectangle r[SCOPE_POINTS];
  SpRect sr[SCOPE_POINTS];
  n = std::clamp(n, 0, SCOPE_POINTS);
  const int m = SpAna_HeightBlocks(hgt, n, x0, g.siBaseY, sr);
  for (int i = 0; i < m; ++i) r[i] = {sr[i].x, sr[i].y, sr[i].w, sr[i].h};
  if (m) XFillRectangles(a->dpy, pix, a->gc_fill, r, m);
  if (a->rec) a->rec->AddColumns(hgt, n, x0, g.siBaseY, a->fill_key);
}

void draw_line(ScopeArea* a, Pixmap pix, const SpAnaGeom& g, const uint8_t* lv) {
  SpPoint sp[SPANA_LINE_POINTS];
  XPoint xp[SPANA_LINE_POINTS];
  SpAna_Polyline(g, lv, sp);
  for (int i = 0; i < SPANA_LINE_POINTS; ++i) xp[i] = {sp[i].x, sp[i].y};
  XDrawLines(a->dpy, pix, a->gc_line, xp, SPANA_LINE_POINTS, CoordModeOrigin);
  if (a->rec) a->rec->AddLine(sp, SPANA_LINE_POINTS);
}

void draw_qmb(ScopeArea* a, Pixmap pix, const SpAnaGeom& g, const IndScopeView& s, int t) {
  if (s.ucQMB_DispFlag != 1) return;
  for (int i = 0; i < 5; ++i) {
    const uint16_t pos = uint16_t(s.siQMB[i][t]);
    if (pos <= 750) ScopeRes_Put(a, pix, IMG_QMB, g.siBaseX + pos - 6, 4);
  }
}

bool same_marks(const SpMarkPlan& x, const SpMarkPlan& y) {
  if (x.n != y.n) return false;
  for (int i = 0; i < x.n; ++i) {
    const SpMarkItem &a = x.it[i], &b = y.it[i];
    if (a.kind != b.kind || a.rx != b.rx || a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h) return false;
  }
  return true;
}

// Whether the last picture was drawn with the same scale, QMB marks,
// fixed-range texts and markers as this one (so its boxes of them come in
// the same order).
bool same_items(const ScopeArea* a, const IndPicture& p, const SpMarkPlan& marks) {
  IndScopeView s = p.scope;
  s.trace_seq = a->last.trace_seq;
  return a->last_whole && a->last_mode == (p.bScreenMode & SCREEN_MASK) && a->last_colour == p.dec.ucColorMode &&
         SpAna_MarkersOnly(a->last, s, false) && same_marks(a->last_marks, marks);
}

// Ind_AreaC_SpAna_Single_Draw_Wave.  again: the pixmap holds the last
// picture of this screen and the window a copy of it.
void single_wave(ScopeArea* a, Pixmap pix, const IndPicture& p, int t, bool again) {
  const IndScopeView& s = p.scope;
  const SpAnaGeom& g = stSpAnaDispBaseInfo[t];
  const DataTbl_SpAna& d = p.dat.stDatTbl_DistancBand[t].stSpAnaScanDat;
  again = again && a->dmg_valid;
  int16_t hgt[SCOPE_POINTS];
  SpAna_LevelHeights(g, d.ucLevel, SCOPE_POINTS, hgt);
  const SpMarkPlan marks = SpAna_Single_Markers(s, p.dat, t);
  SpDamage last;
  a->keep_n = 0;
  if (again) {
    last = a->dmg;
    if (same_items(a, p, marks)) {
      // Texts, ticks and images that neither trace reaches stay as they
      // are: no background, no drawing, no copy for them.
      SpDamage trace;
      trace.AddColumns(hgt, SCOPE_POINTS, g.siBaseX, g.siBaseY);
      if (s.ucDispType[t] == DISP_PEAK || s.ucDispType[t] == DISP_AVERAGE) {
        SpPoint sp[SPANA_LINE_POINTS];
        SpAna_Polyline(g, s.ucDispType[t] == DISP_PEAK ? d.ucPeakLevel : d.ucAverageLevel, sp);
        trace.AddLine(sp, SPANA_LINE_POINTS);
      }
      a->keep_n = SpDamage::Unchanged(last, trace, a->keep);
      a->kept += a->keep_n;
      last.DropListed(a->keep, a->keep_n);
    }
    // What the new level columns cover needs no background first; it is
    // copied to the window as part of the new picture's bands.
    last.CutUnder(hgt, SCOPE_POINTS, g.siBaseX, g.siBaseY);
  }
  ScopeRes_Background(a, pix, IMG_BG_NML, again ? &last : nullptr);
  a->dmg.Clear();
  a->rec = &a->dmg;
  draw_scale(a, pix, SpAna_Scale(s, t, false));
  draw_qmb(a, pix, g, s, t);
  if (s.ucDispType[t] == DISP_PEAK) draw_line(a, pix, g, d.ucPeakLevel);
  draw_levels(a, pix, g, hgt, SCOPE_POINTS, g.siBaseX);
  if (s.ucDispType[t] == DISP_AVERAGE) draw_line(a, pix, g, d.ucAverageLevel);
  if (s.ucSpanaFixFlag == 1) {
    const SpInfo in = SpAna_FixInfo(s.ucFixModeArrowFlag[t], false);
    for (int i = 0; i < in.n; ++i) ScopeRes_Text(a, pix, a->gc_info, in.t[i]);
  }
  a->last_marks = marks;
  ScopeRes_Save(a, pix, a->saved, a->last_marks, t, false);
  ScopeRes_Marks(a, pix, a->last_marks, t, false);
  a->rec = nullptr;
  a->dmg_valid = true;
  a->last_whole = true;
  if (again) {
    // The window holds the kept boxes already (a copy of the damage only
    // when there are some).
    std::optional<SpDamage> next;
    if (a->keep_n) {
      next = a->dmg;
      next->DropListed(a->keep, a->keep_n);
    }
    ScopeRes_CopyDamaged(a, pix, a->win, CopyTo::Window, kPicW, kPicH, kWinX, 0, &last, next ? &*next : &a->dmg);
    a->copied = true;
  }
  a->keep_n = 0;
}

// Ind_AreaC_SpAna_Single_LBWS_Draw_Wave
void window_wave(ScopeArea* a, Pixmap pix, const IndPicture& p, int t, const SpWindow& w) {
  const IndScopeView& s = p.scope;
  const SpAnaGeom& g = stSpAnaDispBaseInfo[t];
  a->dmg_valid = false;  // drawn whole, not tracked
  a->last_whole = false;
  ScopeRes_Put(a, pix, IMG_BG_NML, 0, 0);
  IndScopeView centre = s;
  centre.ucSpanaFixFlag = 0;
  draw_scale(a, pix, SpAna_Scale(centre, t, false));
  if (w.n) {
    const uint8_t* lv = p.dat.stDatTbl_DistancBand[t].stSpAnaScanDat.ucLevel;
    int16_t hgt[SCOPE_POINTS];
    SpAna_LevelHeights(g, lv + w.first, std::clamp(w.n, 0, SCOPE_POINTS), hgt);
    draw_levels(a, pix, g, hgt, w.n, w.x);
    ScopeRes_Put(a, pix, t ? IMG_LINE_B : IMG_LINE_A, 396, 11);
    XDrawRectangle(a->dpy, pix, a->gc_rect, w.x, 11, unsigned(w.n), 240);
  }
  a->last_marks = SpAna_Window_Markers(s, p.dat, t, w);
  ScopeRes_Save(a, pix, a->saved, a->last_marks);
  ScopeRes_Marks(a, pix, a->last_marks, t, false);
}

bool vfo_same(const ScopeArea* a, const IndPicture& p) {
  return memcmp(a->last_vfo[0], p.dat.stDatTbl_DistancBand[0].ucVfo, 4) == 0 &&
         memcmp(a->last_vfo[1], p.dat.stDatTbl_DistancBand[1].ucVfo, 4) == 0;
}

void remember(ScopeArea* a, const IndPicture& p) {
  a->last = p.scope;
  a->last_mode = p.bScreenMode & SCREEN_MASK;
  a->last_colour = p.dec.ucColorMode;
  memcpy(a->last_vfo[0], p.dat.stDatTbl_DistancBand[0].ucVfo, 4);
  memcpy(a->last_vfo[1], p.dat.stDatTbl_DistancBand[1].ucVfo, 4);
  a->drawn = true;
}

// Full picture or markers only.
template <typename Wave, typename Marks>
void display(ScopeArea* a, Pixmap pix, const IndPicture& p, uint8_t eid, bool force_full, Wave wave, Marks marks) {
  const int set = p.dec.ucColorMode;
  if (!SpAna_ColourSet(set) || !a->saved) return;  // a colour type outside 0..4 draws nothing
  set_colours(a, set);
  const bool same = !force_full && a->drawn && eid != SCOPE_EV_EXPOSE && a->last_mode == (p.bScreenMode & SCREEN_MASK) &&
                    a->last_colour == set && SpAna_MarkersOnly(a->last, p.scope, false);
  if (same) {
    if (vfo_same(a, p) && memcmp(&a->last, &p.scope, sizeof a->last) == 0) return;  // nothing moved
    ScopeRes_Restore(a, pix, a->saved, a->last_marks);
    a->last_marks = marks();
    ScopeRes_Save(a, pix, a->saved, a->last_marks);
    // The restored areas were in the damage already; add the new markers'.
    if (a->dmg_valid) a->rec = &a->dmg;
    ScopeRes_Marks(a, pix, a->last_marks, int((p.bScreenMode >> 8) & 1), false);
    a->rec = nullptr;
    a->last_whole = false;  // the boxes are no longer in a whole picture's order
    ++a->marker_only;
  } else {
    wave();
    ++a->full;
  }
  remember(a, p);
}

}  // namespace

void Ind_AreaC_SpAna_Nml_Display(ScopeArea* a, Pixmap pix, const IndPicture& p, uint8_t eid, bool pix_ours) {
  const int t = int((p.bScreenMode >> 8) & 1);
  const bool again = pix_ours && eid != SCOPE_EV_EXPOSE;
  display(a, pix, p, eid, false, [&] { single_wave(a, pix, p, t, again); },
          [&] { return SpAna_Single_Markers(p.scope, p.dat, t, true); });
}

void Ind_AreaC_SpAna_Window_Display(ScopeArea* a, Pixmap pix, const IndPicture& p, uint8_t eid) {
  const int t = int((p.bScreenMode >> 8) & 1);
  const SpWindow w = SpAna_Window(p.scope.ucScopeMode0, p.scope.siMarkerOffsetNum[t]);
  display(a, pix, p, eid, a->last.siMarkerOffsetNum[t] != p.scope.siMarkerOffsetNum[t],
          [&] { window_wave(a, pix, p, t, w); },
          [&] { return SpAna_Window_Markers(p.scope, p.dat, t, w, true); });
}
