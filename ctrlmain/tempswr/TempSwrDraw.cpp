/*
 * Draws the temperature/SWR screen with Xlib from a decoded TempSwrRec. For Area B, a pixmap of
 * the four bare meters is cached in TempSwrB. Each draw copies that pixmap, then adds the value
 * cursors and the numeric readouts. Area C is repainted in full on every call from the geometry
 * TempSwr_Graph computes. Every colour comes from colour group 4 through Col, and all text goes
 * through Text.
 */
#include "ctrlmain/tempswr/TempSwrDraw.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ctrlmain/display/IndRuntime.h"

namespace {

constexpr int GROUP_TEMP = 4;
// Colour group 4, element numbers as the code uses them (line N-1 of the file).
enum : int {
  T_METER_BG = 0, T_FRAME = 1, T_GRID = 2, T_MARK15 = 3, T_SWEEP = 4, T_POINT = 5, T_LABEL = 6,
  T_ALARM = 7, T_BORDER = 8, T_BG = 9, T_EDGE = 10, T_TITLE = 11, T_VALUE = 12, T_UNIT = 13, T_CURSOR = 14,
};

// Colour types outside 0..4 fall back to type 4, so an unexpected colour mode still yields a
// colour.
unsigned long Col(int e, int type) { return CmnResGetColor(GROUP_TEMP, e, type < 0 || type > 4 ? 4 : type); }

void Text(Display* d, Drawable p, GC gc, int font, int x, int y, const char* s) {
  if (g_ind.fonts[font]) XSetFont(d, gc, g_ind.fonts[font]);
  XDrawString(d, p, gc, x, y, s, int(strlen(s)));
}

// One meter: frame, scale ticks and labels, a warning zone from warn_x on.
struct Meter {
  const char* name;
  int x0, width;       // column of value 0 and the scale's length in pixels
  int warn_x;          // warning zone starts here (0: none)
  const char* ticks[6];
};

// The bar spans x0..x0+width at y 40..52, and the frame reaches 40 pixels left of it to hold the
// title. Ticks are spread evenly over the width: the VDD meter's three labels on width 120 land at
// 51, 111 and 171. Each label is shifted left 4 pixels per character so it sits roughly centred on
// its tick.
void DrawMeter(Display* d, Drawable p, GC gc, int type, const Meter& m) {
  const int top = 14, bar_y = 40, bar_h = 12;
  XSetForeground(d, gc, Col(T_FRAME, type));
  XDrawRectangle(d, p, gc, m.x0 - 40, top - 8, unsigned(m.width + 60), 74);
  XSetForeground(d, gc, Col(T_TITLE, type));
  Text(d, p, gc, FONT_HELV_B_14, m.x0 - 36, top + 10, m.name);
  XSetForeground(d, gc, Col(T_METER_BG, type));
  XFillRectangle(d, p, gc, m.x0, bar_y, unsigned(m.width), bar_h);
  if (m.warn_x) {
    XSetForeground(d, gc, Col(T_ALARM, type));
    XFillRectangle(d, p, gc, m.warn_x, bar_y, unsigned(m.x0 + m.width - m.warn_x), bar_h);
  }
  XSetForeground(d, gc, Col(T_GRID, type));
  XDrawRectangle(d, p, gc, m.x0, bar_y, unsigned(m.width), bar_h);
  XSetForeground(d, gc, Col(T_VALUE, type));
  int n = 0;
  while (n < 6 && m.ticks[n]) ++n;
  for (int i = 0; i < n; ++i) {
    const int x = m.x0 + (n > 1 ? i * m.width / (n - 1) : 0);
    XDrawLine(d, p, gc, x, bar_y + bar_h, x, bar_y + bar_h + 4);
    Text(d, p, gc, FONT_HELV_B_12, x - 4 * int(strlen(m.ticks[i])), bar_y + bar_h + 18, m.ticks[i]);
  }
}

}  // namespace

void TempB_Draw(TempSwrB* s, Display* d, Drawable pix, GC gc, int w, int h, int type, const TempSwrRec& r) {
  // The base is rebuilt when it is absent (first draw, or after TempB_Term), when the colour type
  // changes, or when the VDD scale switches, because the VDD meter's top label depends on the
  // scale.
  if (!s->base || s->color_type != type || s->scale != r.vdd_scale) {
    if (!s->base) s->base = XCreatePixmap(d, pix, unsigned(w), unsigned(h), unsigned(DefaultDepth(d, DefaultScreen(d))));
    XSetForeground(d, gc, Col(T_BG, type));
    XFillRectangle(d, s->base, gc, 0, 0, unsigned(w), unsigned(h));
    // Each meter's x0 and width match the offsets and divisors in TempSwr_MeterColumns, so a
    // full-scale value puts the cursor on the bar's right end: VDD 240 gives 51 + 120 = 171.
    const Meter meters[4] = {
        {"VDD", 51, 120, 0, {"0", "25", r.vdd_scale ? "13.8" : "50", nullptr}},
        {"BIAS", 251, 100, 331, {"0", "50", "100%", nullptr}},
        {"TEMP", 442, 100, 522, {"0", "50", "100C", nullptr}},
        {"SWR", 622, 120, 682, {"1.0", "1.5", "2.0", "3.0", "I", nullptr}},
    };
    for (const Meter& m : meters) DrawMeter(d, s->base, gc, type, m);
    s->color_type = type;
    s->scale = r.vdd_scale;
  }
  XCopyArea(d, s->base, pix, gc, 0, 0, unsigned(w), unsigned(h), 0, 0);
  const TempSwrMeters m = TempSwr_MeterColumns(r);
  XSetForeground(d, gc, Col(T_CURSOR, type));
  for (int x : {m.vdd, m.bias, m.temp, m.swr}) {
    // A downward triangle with its tip at y 38, two pixels above the bar, and 12 pixels wide at y
    // 28; repeating the first point closes it.
    XPoint tri[4] = {{short(x), 38}, {short(x - 6), 28}, {short(x + 6), 28}, {short(x), 38}};
    XFillPolygon(d, pix, gc, tri, 4, Convex, CoordModeOrigin);
  }
  // The values in numbers beside the meters.
  char t[32];
  XSetForeground(d, gc, Col(T_VALUE, type));
  // Raw VDD runs 0..240 for full scale: 120 reads 25.0 V on the 50 V meter and 6.9 V on the 13.8 V
  // meter.
  const double vdd = r.vdd_scale ? r.vdd * 13.8 / 240.0 : r.vdd * 50.0 / 240.0;
  snprintf(t, sizeof t, "%.1f V", vdd);
  Text(d, pix, gc, FONT_HELV_B_14, 130, 24, t);
  // Bias and temperature are 0..250 in the record, so 125 shows as 50 % and 50 C.
  snprintf(t, sizeof t, "%d %%", r.bias * 100 / 250);
  Text(d, pix, gc, FONT_HELV_B_14, 300, 24, t);
  snprintf(t, sizeof t, "%d C", r.temp * 100 / 250);
  Text(d, pix, gc, FONT_HELV_B_14, 492, 24, t);
  // SWR scale: 1.0 at 0, 1.5 at 60, 2.0 at 120, 3.0 at 180, infinity at 240.
  if (r.swr >= 240) snprintf(t, sizeof t, "SWR >3");
  else {
    static const double knots[5] = {1.0, 1.5, 2.0, 3.0, 5.0};
    // Below 240, seg is 0..3, so seg + 1 stays inside knots. For example, 150 gives seg 2 and 2.0
    // + 1.0 × 30 / 60 = 2.5. The last segment interpolates from 3.0 toward 5.0.
    const int seg = r.swr / 60;
    snprintf(t, sizeof t, "%.1f", knots[seg] + (knots[seg + 1] - knots[seg]) * (r.swr % 60) / 60.0);
  }
  Text(d, pix, gc, FONT_HELV_B_14, 700, 24, t);
}

void TempB_Term(TempSwrB* s, Display* d) {
  // color_type -1 matches no real type, and base 0 forces a full rebuild on the next TempB_Draw.
  if (s->base) XFreePixmap(d, s->base);
  s->base = 0;
  s->color_type = -1;
}

void TempC_Draw(Display* d, Drawable pix, GC gc, int w, int h, int type, const TempSwrRec& r) {
  XSetForeground(d, gc, Col(T_BG, type));
  XFillRectangle(d, pix, gc, 0, 0, unsigned(w), unsigned(h));
  XSetForeground(d, gc, Col(T_BORDER, type));
  XDrawRectangle(d, pix, gc, 0, 0, unsigned(w - 1), unsigned(h - 1));
  const TempSwrGraph g = TempSwr_Graph(r);
  if (!g.drawn) return;
  XSetForeground(d, gc, Col(T_FRAME, type));
  // The plot box 46..746 by 3..243 matches the 700-pixel span used by TempSwr_Column and the y =
  // 243 - value mapping of the sweep points.
  XDrawRectangle(d, pix, gc, 46, 3, 700, 240);
  static const char kDash[] = {4, 3};
  // The grid is dashed 4 on, 3 off. The GC is set back to solid afterwards because every later
  // line on the same GC would otherwise be dashed too.
  XSetLineAttributes(d, gc, 1, LineOnOffDash, CapButt, JoinMiter);
  XSetDashes(d, gc, 0, kDash, 2);
  XSetForeground(d, gc, Col(T_GRID, type));
  for (int x : g.grid_x) XDrawLine(d, pix, gc, x, 4, x, 242);
  for (int y : {63, 123, 153}) XDrawLine(d, pix, gc, 47, y, 745, y);
  XSetLineAttributes(d, gc, 1, LineSolid, CapButt, JoinMiter);
  XSetForeground(d, gc, Col(T_MARK15, type));
  // y 183 is sweep value 60 (243 - 60), drawn solid in its own colour.
  XDrawLine(d, pix, gc, 47, 183, 745, 183);
  XSetForeground(d, gc, Col(T_VALUE, type));
  Text(d, pix, gc, FONT_HELV_B_12, 20, 237, "1.0");
  Text(d, pix, gc, FONT_HELV_B_12, 20, 178, "1.5");
  Text(d, pix, gc, FONT_HELV_B_12, 20, 148, "2.0");
  Text(d, pix, gc, FONT_HELV_B_12, 20, 118, "3.0");
  Text(d, pix, gc, FONT_HELV_B_12, 30, 14, "I");
  // The sweep: a 2-pixel line through the points, each marked by a square.
  if (!g.points.empty()) {
    std::vector<XPoint> pts;
    for (auto [x, y] : g.points) pts.push_back({short(x), short(y)});
    XSetForeground(d, gc, Col(T_SWEEP, type));
    XSetLineAttributes(d, gc, 2, LineSolid, CapRound, JoinRound);
    // A polyline needs two points, so a lone point is shown by its square only.
    if (pts.size() > 1) XDrawLines(d, pix, gc, pts.data(), int(pts.size()), CoordModeOrigin);
    XSetLineAttributes(d, gc, 1, LineSolid, CapButt, JoinMiter);
    XSetForeground(d, gc, Col(T_POINT, type));
    for (const XPoint& p : pts) XFillRectangle(d, pix, gc, p.x - 2, p.y - 2, 5, 5);
  }
  if (g.txf) {
    XSetForeground(d, gc, Col(T_POINT, type));
    XDrawLine(d, pix, gc, g.txf_x, 4, g.txf_x, 243);
    Text(d, pix, gc, FONT_HELV_B_12, g.txf_label_x, 17, "TX F");
  }
  if (g.marker) {
    XSetForeground(d, gc, Col(T_MARK15, type));
    XDrawLine(d, pix, gc, g.marker_x, 4, g.marker_x, 243);
    if (g.marker_label) Text(d, pix, gc, FONT_HELV_B_12, g.marker_label_x, g.marker_label_y, "MARKER");
  }
  XSetForeground(d, gc, Col(T_VALUE, type));
  Text(d, pix, gc, FONT_HELV_B_12, 46, 254, g.start_text.c_str());
  // The end frequency is right-aligned at about 8 pixels per character: "54.000" starts at 736 -
  // 48 + 32 = 720.
  Text(d, pix, gc, FONT_HELV_B_12, 736 - 8 * int(g.end_text.size()) + 32, 254, g.end_text.c_str());
  Text(d, pix, gc, FONT_HELV_B_12, 760, 240, "MHz");
}
