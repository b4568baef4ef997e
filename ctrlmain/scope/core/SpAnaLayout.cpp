/*
 * Pure layout for the band-scope pictures: it turns an IndScopeView and the radio data table into
 * rectangles, polylines, marker plans, scale ticks and positioned texts. The drawing code only
 * renders these results. Level bytes become pixels through the geometry rows and SpAna_PxPerLevel.
 * Markers follow either the fixed mode (ucSpanaFixFlag 1) or the centre mode, with shared MarkGeo
 * records for the single and dual screens. Status texts count unknown codes in *errors instead of
 * failing. SpAna_MarkersOnly compares two published views to decide whether a redraw can skip the
 * trace.
 */
#include "ctrlmain/scope/core/SpAnaLayout.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

// Each row holds dB range, base X, base Y, area width, area height, and marker line from and to Y.
// Single rows give 240/80 = 3 px per level and dual rows give 160/80 = 2.
const SpAnaGeom stSpAnaDispBaseInfo[5] = {
    {80, 22, 252, 749, 240, 12, 250}, {80, 22, 252, 749, 240, 12, 250},
    {80, 25, 169, 749, 160, 10, 169}, {80, 25, 169, 749, 160, 10, 169},
    {80, 22, 252, 750, 240, 12, 250},
};

namespace {

// A marker offset equal to this lies on the centre line, so no separate red line is drawn for it.
constexpr int kCentreOffset = 374;

void set_text(SpText& t, int x, int y, const char* s) {
  t.x = x;
  t.y = y;
  snprintf(t.text, sizeof t.text, "%s", s);
}

// The clamp keeps k*l inside the area. Single screen: 3*80 = 240, exactly siAreaHeight.
uint8_t level_ok(uint8_t l) { return l > 80 ? 80 : l; }

// Own receiver's marker and the other receiver's, shared by the two screens.
struct MarkGeo {
  int tag;        // tag size
  int tag_y;      // tag top
  int line_y, line_h;
  int arrow_l, arrow_r, arrow_y;
  int centre;     // own line in centre mode
  int tag_left;   // tag x = line x - tag_left
  int base_x;     // red line x = base_x + offset
  int fix_own;    // own line x in fixed mode = fix_own + offset
};
// Single screen: own centre line at x 396, its tag at 391; the fixed-mode own line is at 21 +
// offset.
const MarkGeo kSingleGeo = {11, 0, 11, 241, 13, 770, 2, 396, 5, 22, 21};
const MarkGeo kDualGeo = {9, 1, 9, 160, 18, 772, 1, 399, 4, 25, 24};

// A line_x of -1 or -2 means off the right or left edge and gives an arrow instead of a line;
// otherwise the dashed line gets a tag centred on it.
void other_marker(SpMarkPlan& p, const MarkGeo& g, int o, int line_x) {
  if (line_x == -1) {
    p.Add(MK_ARROW_R, o, g.arrow_r, g.arrow_y, 9, 9);
  } else if (line_x == -2) {
    p.Add(MK_ARROW_L, o, g.arrow_l, g.arrow_y, 9, 9);
  } else {
    p.Add(MK_DASH, o, line_x, g.line_y, 1, g.line_h);
    p.Add(MK_TAG, o, line_x - g.tag_left, g.tag_y, g.tag, g.tag);
  }
}

// An invalid trace gives an empty plan. In fixed mode the other receiver is placed relative to
// this trace's marker frequency, and the own line follows its offset. In centre mode the own line
// sits at g.centre and the radio's red line follows the offset.
SpMarkPlan markers(const IndScopeView& s, const ZB410Q_DATATABLE& dat, int t, const MarkGeo& g,
                   bool dual) {
  SpMarkPlan p;
  if (t != 0 && t != 1) return p;
  const int o = 1 - t;
  const int span = s.ucSpan[t];
  const uint8_t* own_vfo = dat.stDatTbl_DistancBand[t].ucVfo;
  const uint8_t* other_vfo = dat.stDatTbl_DistancBand[o].ucVfo;
  const int off = s.siMarkerOffsetNum[t];
  if (s.ucSpanaFixFlag == 1) {
    int col = dual ? Ind_AreaBC_SpAna_Dual_MarkerTag2X_FIX(s.ucMarkerVfo[t], other_vfo, span)
                   : Ind_AreaC_SpAna_Nml_MarkerTag2X_FIX(s.ucMarkerVfo[t], other_vfo, span);
    // The >= 0 test keeps the -1/-2 edge codes intact; only real columns move 2 px right on the
    // dual pixmap.
    if (col >= 0 && dual) col += 2;
    other_marker(p, g, o, col);
    // Arrow flags of 16 and above mean the receiver is out of range (see SpAna_FixInfo), so no own
    // line is drawn.
    if (s.ucFixModeArrowFlag[t] < 16 && off >= 0 && off < SCOPE_POINTS) {
      const int x = g.fix_own + off;
      p.Add(MK_LINE, t, x, g.line_y, 1, g.line_h);
      p.Add(MK_TAG, t, x - g.tag_left, g.tag_y, g.tag, g.tag);
    }
    return p;
  }
  // Example: marker bit set, offset 124 on the single screen: red line at 22 + 124 = 146.
  if ((s.ucMarkerStat[t] & 1) && off != kCentreOffset && off >= 0 && off < SCOPE_POINTS)
    p.Add(MK_RED_LINE, t, g.base_x + off, g.line_y, 1, g.line_h);
  int col = dual ? Ind_AreaBC_SpAna_Dual_MarkerTag2X_CTR(own_vfo, other_vfo, span)
                 : Ind_AreaC_SpAna_Nml_MarkerTag2X_CTR(own_vfo, other_vfo, span);
  if (col >= 0 && dual) col += 2;
  other_marker(p, g, o, col);
  p.Add(MK_LINE, t, g.centre, g.line_y, 1, g.line_h);
  p.Add(MK_TAG, t, g.centre - g.tag_left, g.tag_y, g.tag, g.tag);
  return p;
}

// Code 0 is a valid empty label; any code outside the table also returns an empty string, but with
// *ok false.
const char* disp_type_label(uint8_t type, bool* ok) {
  *ok = true;
  switch (type) {
    case 1: return "  NORMAL   ";
    case 2: return "  AVERAGE  ";
    case 4: return " PEAK HOLD ";
    case 8: return "PEAK HOLD B";
    case 0: return "";
    default: *ok = false; return "";
  }
}

}  // namespace

// One 1-px-wide rectangle for each nonzero point. Example, single screen: level 10 gives k*l = 30,
// so y = 252 - 30 = 222 and h = 30. out needs room for n entries.
int SpAna_LevelRects(const SpAnaGeom& g, const uint8_t* level, int n, int x0, SpRect* out) {
  const int k = SpAna_PxPerLevel(g);
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const int l = level_ok(level[i]);
    if (l == 0) continue;
    out[m++] = {int16_t(x0 + i), int16_t(g.siBaseY - k * l), 1, uint16_t(k * l)};
  }
  return m;
}

void SpAna_LevelHeights(const SpAnaGeom& g, const uint8_t* level, int n, int16_t* heights) {
  const int k = SpAna_PxPerLevel(g);
  for (int i = 0; i < n; ++i) heights[i] = int16_t(k * level_ok(level[i]));
}

// The clamp keeps n within the stack array h.
int SpAna_LevelBlocks(const SpAnaGeom& g, const uint8_t* level, int n, int x0, SpRect* out) {
  n = std::clamp(n, 0, SCOPE_POINTS);
  int16_t h[SCOPE_POINTS];
  SpAna_LevelHeights(g, level, n, h);
  return SpAna_HeightBlocks(h, n, x0, g.siBaseY, out);
}

// Works as a stack of open blocks of rising height. The extra pass at i == n with height 0 closes
// every block still open. Trace for heights 2,4,2: column 2 closes the 4-block as a 1-wide, 2-high
// rectangle at x0+1 (down to height 2). The final pass closes the 2-block as x0..x0+2, 3 wide and
// 2 high. Result: 2 rectangles for 3 columns.
int SpAna_HeightBlocks(const int16_t* heights, int n, int x0, int base_y, SpRect* out) {
  n = std::clamp(n, 0, SCOPE_POINTS);
  // Open blocks, lowest first: each spans from its start column to the
  // current one and reaches up to its height (the one below reaches its own).
  int start_of[SCOPE_POINTS + 1], h_of[SCOPE_POINTS + 1];
  int depth = 0, m = 0;
  for (int i = 0; i <= n; ++i) {
    const int h = i < n ? heights[i] : 0;
    int start = i;
    // Each block taller than the new height ends at column i. Its rectangle covers only the part
    // above max(new height, next block below). The next block inherits its start column.
    while (depth > 0 && h_of[depth - 1] > h) {
      --depth;
      const int below = std::max(h, depth > 0 ? h_of[depth - 1] : 0);
      out[m++] = {int16_t(x0 + start_of[depth]), int16_t(base_y - h_of[depth]), uint16_t(i - start_of[depth]),
                  uint16_t(h_of[depth] - below)};
      start = start_of[depth];
    }
    // A block is opened only when the height rises; an equal height continues the block already
    // open.
    if (h > 0 && (depth == 0 || h_of[depth - 1] < h)) {
      start_of[depth] = start;
      h_of[depth++] = h;
    }
  }
  return m;
}

// Each point sits 1 px above its level column's top; the extra final point extends the line
// horizontally by one column.
void SpAna_Polyline(const SpAnaGeom& g, const uint8_t* level, SpPoint out[SPANA_LINE_POINTS]) {
  const int k = SpAna_PxPerLevel(g);
  for (int p = 0; p < SCOPE_POINTS; ++p)
    out[p] = {int16_t(g.siBaseX + p), int16_t(g.siBaseY - k * level_ok(level[p]) - 1)};
  out[SCOPE_POINTS] = {int16_t(g.siBaseX + SCOPE_POINTS), out[SCOPE_POINTS - 1].y};
}

SpMarkPlan SpAna_Single_Markers(const IndScopeView& s, const ZB410Q_DATATABLE& dat, int t, bool update) {
  SpMarkPlan p = markers(s, dat, t, kSingleGeo, false);
  // In centre mode the update adds the own line and tag 3 px right of the centre, at 399 and 394.
  if (update && s.ucSpanaFixFlag != 1 && (t == 0 || t == 1)) {
    const MarkGeo& g = kSingleGeo;
    p.Add(MK_LINE, t, g.centre + 3, g.line_y, 1, g.line_h);
    p.Add(MK_TAG, t, g.centre + 3 - g.tag_left, g.tag_y, g.tag, g.tag);
  }
  return p;
}

SpMarkPlan SpAna_Dual_Markers(const IndScopeView& s, const ZB410Q_DATATABLE& dat, int t) {
  return markers(s, dat, t, kDualGeo, true);
}

// The window shows n = 2h + 1 points centred on the trace. Its screen column follows offset,
// clamped to [h, SCOPE_POINTS-1-h] so the window never leaves the trace. Example: kind 0xC0,
// offset 0: e = 37, x = 22 + 37 - 37 = 22.
SpWindow SpAna_Window(uint8_t mode0, int16_t offset) {
  SpWindow w;
  switch (mode0 & 0xE0) {
    case 0x80: w.n = 375; w.h = 187; w.label = "  LBWS-1   "; break;
    case 0xA0: w.n = 249; w.h = 124; w.label = "  LBWS-2   "; break;
    case 0xC0: w.n = 75; w.h = 37; w.label = "  LBWS-3   "; break;
    default: return w;  // unknown kind: nothing to draw
  }
  int e = offset;
  if (e < w.h) e = w.h;
  if (e > SCOPE_POINTS - 1 - w.h) e = SCOPE_POINTS - 1 - w.h;
  w.first = (SCOPE_POINTS - w.n) / 2;
  w.x = 22 + e - w.h;
  return w;
}

// The other receiver is always placed with the single-screen centre-mode mapping. Its dashed line
// is omitted where it would fall on a window edge or the centre column 396. Inside the window the
// line starts 1 px lower and is 2 px shorter.
SpMarkPlan SpAna_Window_Markers(const IndScopeView& s, const ZB410Q_DATATABLE& dat, int t, const SpWindow& w,
                                bool update) {
  SpMarkPlan p;
  if ((t != 0 && t != 1) || w.n == 0) return p;
  const int o = 1 - t;
  const int col = Ind_AreaC_SpAna_Nml_MarkerTag2X_CTR(dat.stDatTbl_DistancBand[t].ucVfo,
                                                      dat.stDatTbl_DistancBand[o].ucVfo, s.ucSpan[t]);
  if (col == -1) {
    p.Add(MK_ARROW_R, o, update ? 773 : kSingleGeo.arrow_r, 2, 9, 9);
  } else if (col == -2) {
    p.Add(MK_ARROW_L, o, update ? 16 : kSingleGeo.arrow_l, 2, 9, 9);
  } else {
    const int left = w.x, right = w.x + w.n - 1;
    if (col != left && col != right && col != 396) {
      if (col > left && col < right) p.Add(MK_DASH, o, col, 12, 1, 239);
      else p.Add(MK_DASH, o, col, 11, 1, 241);
    }
    p.Add(MK_TAG, o, col - 5, 0, 11, 11);
  }
  p.Add(MK_TAG, t, 391, 0, 11, 11);
  p.Add(MK_TAG, t, 394, 0, 11, 11);
  return p;
}

// Shifts a single-screen centre column by +1 (396 to 397); edge codes pass through.
int Ind_AreaBC_SpAna_Dual_MarkerTag2X_CTR(const uint8_t* centre_bcd, const uint8_t* marker_bcd, int span) {
  const int c = Ind_AreaC_SpAna_Nml_MarkerTag2X_CTR(centre_bcd, marker_bcd, span);
  return c < 0 ? c : c - 396 + 397;
}

// Fixed mode likewise moves 21 to 22 and keeps -1/-2.
int Ind_AreaBC_SpAna_Dual_MarkerTag2X_FIX(const uint8_t* start_bcd, const uint8_t* marker_bcd, int span) {
  const int c = Ind_AreaC_SpAna_Nml_MarkerTag2X_FIX(start_bcd, marker_bcd, span);
  return c < 0 ? c : c - 21 + 22;
}

// An invalid trace uses span 0. The dual screen moves the ticks 3 px right and puts every label at
// y 20. Only fixed-mode labels get the same x shift.
SpScale SpAna_Scale(const IndScopeView& s, int t, bool dual) {
  SpScale sc{};
  const int span = (t == 0 || t == 1) ? s.ucSpan[t] : 0;
  const int dx = dual ? 3 : 0;
  sc.tick_y0 = dual ? 10 : 12;
  sc.tick_y1 = dual ? 21 : 23;
  if (s.ucSpanaFixFlag == 1 && (t == 0 || t == 1)) {
    SpAna_Scale_FIX(s.ucMarkerVfo[t], span, sc.label);
    for (int k = 0; k < 4; ++k) sc.tick_x[k] = kSpAnaTickFIX[k] + dx;
  } else {
    SpAna_Scale_CTR(span, sc.label);
    for (int k = 0; k < 4; ++k) sc.tick_x[k] = kSpAnaTickCTR[k] + dx;
  }
  if (dual) {
    for (int k = 0; k < 4; ++k) {
      if (s.ucSpanaFixFlag == 1) sc.label[k].x += dx;
      sc.label[k].y = 20;
    }
  }
  return sc;
}

// Each BCD nibble is printed as one hex digit. A zero leading nibble is dropped and *shift 14
// moves the text right. Example: 07 10 00 00 gives "7.  1 0 0.  0 0 0 MHz".
void SpAna_FreqText_Strip(const uint8_t b[4], char out[32], int* shift) {
  char part[4][12];
  *shift = 0;
  if ((b[0] >> 4) == 0) {
    snprintf(part[0], sizeof part[0], "%x.", b[0] & 0x0F);
    *shift = 14;
  } else {
    snprintf(part[0], sizeof part[0], "%x %x.", b[0] >> 4, b[0] & 0x0F);
  }
  snprintf(part[1], sizeof part[1], "  %x %x", b[1] >> 4, b[1] & 0x0F);
  snprintf(part[2], sizeof part[2], " %x.  %x", b[2] >> 4, b[2] & 0x0F);
  snprintf(part[3], sizeof part[3], " %x %x", b[3] >> 4, b[3] & 0x0F);
  snprintf(out, 32, "%s%s%s%s%s", part[0], part[1], part[2], part[3], " MHz");
}

// Example: 07 10 00 00 gives "7.100.000 MHz" with *shift 9.
void SpAna_FreqText_Dual(const uint8_t b[4], char out[32], int* shift) {
  char first[8];
  *shift = 0;
  if ((b[0] >> 4) == 0) {
    snprintf(first, sizeof first, "%x.", b[0] & 0x0F);
    *shift = 9;
  } else {
    snprintf(first, sizeof first, "%x%x.", b[0] >> 4, b[0] & 0x0F);
  }
  snprintf(out, 32, "%s%x%x%x.%x%x%x MHz", first, b[1] >> 4, b[1] & 0x0F, b[2] >> 4, b[2] & 0x0F,
           b[3] >> 4, b[3] & 0x0F);
}

// Bit 8 of the mode picks the receiver. The window label uses offset 0 only to find the kind. The
// span text moves right as span codes grow, and span 0 stays empty without an error.
SpStrip SpAna_Strip(const IndScopeView& s, uint32_t mode, int* errors) {
  SpStrip st{};
  const uint32_t g = mode & SCREEN_MASK;
  const int t = int((mode >> 8) & 1);
  const bool window = g == SPANA_WINDOW_A || g == SPANA_WINDOW_B;
  st.background = window ? 1 : (s.ucSpanaFixFlag == 1 ? 2 : 0);
  if (window) {
    const SpWindow w = SpAna_Window(s.ucScopeMode0, 0);
    if (w.n) set_text(st.mode, 55, 68, w.label);
    else ++*errors;
  } else {
    bool ok;
    const char* l = disp_type_label(s.ucDispType[t], &ok);
    if (!ok) ++*errors;
    if (*l) set_text(st.mode, 55, 68, l);
  }
  set_text(st.rx, 202, 18, t ? " VFO-B " : " VFO-A ");
  const int span = s.ucSpan[t];
  if (span >= 1 && span <= 9) {
    const int x = span <= 2 ? 236 : (span <= 6 ? 245 : 254);
    set_text(st.span, x, 68, SpAna_Span(span).label);
  } else if (span != 0) {
    ++*errors;
  }
  switch (s.ucAttBand[t]) {
    case 0: break;
    case 1: set_text(st.att, 355, 68, "0 dB"); break;
    case 2: set_text(st.att, 346, 68, "10 dB"); break;
    case 3: set_text(st.att, 346, 68, "20 dB"); break;
    default: ++*errors; break;
  }
  if (s.ucSpanaFixFlag == 1 || window || (s.ucMarkerStat[t] & 1)) {
    int shift;
    char buf[32];
    SpAna_FreqText_Strip(s.ucMarkerVfo[t], buf, &shift);
    set_text(st.freq, 459 + shift, 68, buf);
  }
  return st;
}

// Works like the strip without a window case. Here the frequency depends only on fixed mode or
// this trace's marker bit.
SpDualStatus SpAna_DualStatus(const IndScopeView& s, int t, int* errors) {
  SpDualStatus d{};
  if (t != 0 && t != 1) return d;
  d.background = s.ucSpanaFixFlag == 1 ? 2 : 0;
  bool ok;
  // The radio's display type 16 is shown (and processed) as NORMAL.
  const uint8_t type = s.ucDispType[t] == 16 ? uint8_t(DISP_NORMAL) : s.ucDispType[t];
  const char* l = disp_type_label(type, &ok);
  if (!ok) ++*errors;
  if (*l) set_text(d.type, 150, 45, l);
  const int span = s.ucSpan[t];
  if (span >= 1 && span <= 9) {
    const int x = span <= 2 ? 86 : (span <= 6 ? 95 : 104);
    set_text(d.span, x, 32, SpAna_Span(span).label);
  } else if (span != 0) {
    ++*errors;
  }
  switch (s.ucAttBand[t]) {
    case 0: break;
    case 1: set_text(d.att, 226, 32, "0 dB"); break;
    case 2: set_text(d.att, 217, 32, "10 dB"); break;
    case 3: set_text(d.att, 217, 32, "20 dB"); break;
    default: ++*errors; break;
  }
  // Each window decides on its own receiver's marker bit.
  if (s.ucSpanaFixFlag == 1 || (s.ucMarkerStat[t] & 1)) {
    int shift;
    char buf[32];
    SpAna_FreqText_Dual(s.ucMarkerVfo[t], buf, &shift);
    set_text(d.freq, 140 + shift, 60, buf);
  }
  return d;
}

const SpColourSet* SpAna_ColourSet(int colour_type) {
  static const SpColourSet kSets[5] = {
      {"LightSkyBlue", 0x7B93C3}, {"gold", 0xFF9900}, {"gray50", 0xB3C3E4},
      {"gold", 0xFF9900}, {"orange", 0xFF2000},
  };
  // Indices outside 0..4 give nullptr.
  return (colour_type >= 0 && colour_type <= 4) ? &kSets[colour_type] : nullptr;
}

const char* SpAna_StripRxColour(int ct) {
  if (ct == 2) return "white";              // set A
  if (ct == 3 || ct == 4) return "red2";    // set B
  return "white";                           // set C
}

const char* SpAna_DualStatusColour(int ct) {
  switch (ct) {
    case 0: return "LightSkyBlue";
    case 2: return "white";
    default: return "orange";
  }
}

// Flags below 16 give no texts. 16 gives the message only, 17 adds the left arrows, 18 the right
// ones, and 19 both.
SpInfo SpAna_FixInfo(uint8_t flag, bool dual) {
  SpInfo in;
  if (flag < 16) return in;
  const int y = dual ? 130 : 200;
  set_text(in.t[in.n++], 310, y, "RCV Freq is out of range.");
  if (flag == 17 || flag == 19) set_text(in.t[in.n++], 60, y, "<<<");
  if (flag == 18 || flag == 19) set_text(in.t[in.n++], 710, y, ">>>");
  return in;
}

// Marker offsets and marker status bits are not compared, so a change in those alone still allows
// a marker-only redraw. Status windows count only on the dual screen.
bool SpAna_MarkersOnly(const IndScopeView& a, const IndScopeView& b, bool dual) {
  if (a.trace_seq != b.trace_seq || a.draw_gen != b.draw_gen) return false;
  if (a.ucSpanaFixFlag != b.ucSpanaFixFlag || a.ucQMB_DispFlag != b.ucQMB_DispFlag ||
      a.ucScopeMode0 != b.ucScopeMode0)
    return false;
  for (int t = 0; t < 2; ++t) {
    if (a.ucSpan[t] != b.ucSpan[t] || a.ucDispType[t] != b.ucDispType[t] || a.ucAttBand[t] != b.ucAttBand[t] ||
        memcmp(a.ucMarkerVfo[t], b.ucMarkerVfo[t], 4) != 0 ||
        a.ucFixModeArrowFlag[t] != b.ucFixModeArrowFlag[t])
      return false;
    if (dual && a.ucStatusWin[t] != b.ucStatusWin[t]) return false;
  }
  return memcmp(a.siQMB, b.siQMB, sizeof a.siQMB) == 0;
}
