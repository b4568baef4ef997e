/*
 * Draws the status strip into a pixmap with Xlib. StatusArea_Init fills a StatusRes with three
 * one-bit glyph masks, a GC, fonts (from the given ids or loaded by name) and the pixels of both
 * colour schemes. StatusArea_Paint clears the strip, draws each receiver's panel and then the
 * clock region through StatusArea_PaintClock, which can also be called alone for the one-second
 * redraw. Every draw goes through Pen, so colours are picked by StatusColor index within the
 * scheme chosen from the colour mode. Both painters return without drawing when the mode maps to
 * no scheme or the GC is missing; StatusArea_Term frees what Init made.
 */
#include "ctrlmain/status/StatusArea.h"

#include <X11/xpm.h>

#include <cstdio>
#include <cstring>

#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/display/core/RadioDecode.h"
#include "ctrlmain/status/res/StatusDigitL.xpm"
#include "ctrlmain/status/res/StatusDigitS.xpm"
#include "ctrlmain/status/res/StatusIcons.xpm"

namespace {

// Cell sizes in pixels: large digits 22x34, small digits 15x24, icons 24 square; each mask is a
// horizontal strip of such cells.
constexpr int DL_W = 22, DL_H = 34, DS_W = 15, DS_H = 24, ICON = 24;
// The order is the cell index within the icon strip.
enum Icon : int { ICON_GPS_RECV, ICON_GPS_POS, ICON_DST, ICON_LOCK, ICON_TIMER, ICON_ALARM };

// Colours of the two schemes, in StatusColor order.
const char* const kScheme[2][SC_COUNT] = {
    {"midnight blue", "#12294d", "SteelBlue4", "PowderBlue", "SkyBlue3", "white", "gold", "orange", "red", "#6a8ab0"},
    {"#1a0c00", "#2e1600", "#7a3a00", "orange", "DarkOrange2", "#ffe0b0", "gold", "red", "red", "#a06a30"},
};

// Indexed by the radio's mode value 1..12; entry 0 is never drawn because receiver checks the
// range first.
const char* const kModeName[13] = {"",   "LSB",  "USB",    "CW",    "CW",    "AM",    "FM",
                                   "FM-N", "RTTY", "RTTY-R", "PKT-L", "PKT-U", "PKT-FM"};
// Index 0 is empty and never drawn: receiver badges only non-zero values.
const char* const kVfoState[4] = {"", "VFO", "MEM", "M-TUNE"};
const char* const kRoof[4] = {"", "3k", "6k", "15k"};

// Keeps only the shape mask, since drawing fills through it in scheme colours; the colour image is
// freed at once. Fails when Xpm fails or the image yields no mask, which relies on *mask starting
// at 0.
bool load_mask(Display* dpy, Drawable d, const char* const* xpm, Pixmap* mask) {
  Pixmap img = 0;
  XpmAttributes at{};
  const int rc = XpmCreatePixmapFromData(dpy, d, const_cast<char**>(xpm), &img, mask, &at);
  if (img) XFreePixmap(dpy, img);
  XpmFreeAttributes(&at);
  return rc == XpmSuccess && *mask;
}

// Uses the given font id when it is non-zero and XQueryFont answers; otherwise sets *owned and
// loads the named fallback, then "fixed". *owned is only ever set, never cleared.
XFontStruct* font_of(Display* dpy, Font f, const char* fallback, bool* owned) {
  XFontStruct* fs = f ? XQueryFont(dpy, f) : nullptr;
  if (fs) return fs;
  *owned = true;
  fs = XLoadQueryFont(dpy, fallback);
  return fs ? fs : XLoadQueryFont(dpy, "fixed");
}

// Binds display, drawable, resources and scheme s (0 or 1), so each call picks its pixel as
// r.color[s][c].
struct Pen {
  Display* dpy;
  Drawable d;
  StatusRes& r;
  int s;  // scheme
  void color(int c) { XSetForeground(dpy, r.gc, r.color[s][c]); }
  void fill(int c, int x, int y, int w, int h) {
    color(c);
    XFillRectangle(dpy, d, r.gc, x, y, unsigned(w), unsigned(h));
  }
  // A null font draws nothing and returns 0. With max_w, characters are dropped from the end until
  // the text fits. The drawn width is returned so callers can place the next item after it.
  int text(XFontStruct* f, int c, int x, int y, const char* t, int max_w = 0) {
    if (!f) return 0;
    int n = int(strlen(t));
    if (max_w > 0)
      while (n > 0 && XTextWidth(f, t, n) > max_w) --n;
    color(c);
    XSetFont(dpy, r.gc, f->fid);
    XDrawString(dpy, d, r.gc, x, y, t, n);
    return XTextWidth(f, t, n);
  }
  // Glyph `index` of a mask strip of cells w x h, filled with colour c.
  void glyph(Pixmap mask, int w, int h, int index, int c, int x, int y) {
    color(c);
    XSetClipMask(dpy, r.gc, mask);
    XSetClipOrigin(dpy, r.gc, x - index * w, y);
    XFillRectangle(dpy, d, r.gc, x, y, unsigned(w), unsigned(h));
    XSetClipMask(dpy, r.gc, None);
  }
  void icon(int which, int c, int x, int y) { glyph(r.icons, ICON, ICON, which, c, x, y); }
  // A small framed badge with text; returns its width.
  int badge(int x, int y, const char* t, int fg, int frame) {
    const int w = (r.label ? XTextWidth(r.label, t, int(strlen(t))) : 8 * int(strlen(t))) + 8;
    color(frame);
    XDrawRectangle(dpy, d, r.gc, x, y, unsigned(w), 17);
    text(r.label, fg, x + 4, y + 14, t);
    return w;
  }
};

// One receiver: top row of state badges, the frequency, bottom row of filters.
void receiver(Pen& p, int rx, const scope_data_tbl& t, const IndDecoded& dec) {
  // Receiver 0 is the main one; receiver 1 is drawn SUB_DX (295 px) to the right.
  const int ox = rx * SUB_DX;
  p.fill(SC_PANEL, ox + 2, 2, SUB_DX - 6, 90);
  p.color(SC_FRAME);
  XDrawRectangle(p.dpy, p.d, p.r.gc, ox + 2, 2, SUB_DX - 7, 89);
  // Top row: operating mode, data transmit, VFO state, transmit, fast, antenna, lock.
  int x = ox + 6;
  p.text(p.r.label, SC_LABEL, x, 18, rx ? "SUB" : "MAIN");
  x += 44;
  // x only advances past badges actually drawn, so later items shift left when earlier ones are
  // absent.
  if (t.ucVfoMode >= 1 && t.ucVfoMode <= 12) x += p.badge(x, 4, kModeName[t.ucVfoMode], SC_VALUE, SC_FRAME) + 4;
  if (t.ucDataTx == 2) x += p.badge(x, 4, "DATA", SC_ACCENT, SC_FRAME) + 4;
  // Values above 3 count as 0, which draws no badge.
  const uint8_t vs = dec.ucVfoStat[rx] <= 3 ? dec.ucVfoStat[rx] : 0;
  if (vs) x += p.badge(x, 4, kVfoState[vs], SC_LABEL, SC_FRAME) + 4;
  // Bit 0 of ucRxTxStat marks transmit, shown as a solid 30 px block rather than a framed badge.
  if (t.ucRxTxStat & 1) {
    const int w = 30;
    p.fill(SC_TX, x, 4, w, 18);
    p.text(p.r.label, SC_VALUE, x + 6, 18, "TX");
    x += w + 4;
  }
  if (t.ucFast == 2) x += p.badge(x, 4, "FAST", SC_ACCENT, SC_FRAME) + 4;
  // Antenna: in its place, or after the badges when they reach it; never
  // under the lock icon.
  if (t.ucAnt >= 1 && t.ucAnt <= 4 && p.r.label) {
    char a[8];
    snprintf(a, sizeof a, "ANT%u%s", t.ucAnt, t.ucRAnt == 2 ? "R" : "");
    // The label starts at ox+218 unless the badges already run past it. It is drawn only if its
    // right edge ends by ox+262, clear of the lock icon at ox+264; otherwise it is left out.
    const int ax = x > ox + 218 ? x : ox + 218;
    if (ax + XTextWidth(p.r.label, a, int(strlen(a))) <= ox + 262) p.text(p.r.label, SC_LABEL, ax, 18, a);
  }
  if (t.ucLockStat == 1) p.icon(ICON_LOCK, SC_WARN, ox + 264, 3);

  // Frequency: eight digit images, separators after the second and fifth.
  FreqCell cells[8];
  // A cell with digit < 0 is blank but still takes its width, so the layout stays fixed. Small
  // digits are bottom-aligned: y + 34 - 24.
  Freq_Cells(t.ucVfo, t.ucTs, cells);
  x = ox + 50;
  const int y = 26;
  for (int i = 0; i < 8; ++i) {
    if (cells[i].small) {
      if (cells[i].digit >= 0) p.glyph(p.r.digit_s, DS_W, DS_H, cells[i].digit, SC_DIGIT, x, y + DL_H - DS_H);
      x += DS_W + 2;
    } else {
      if (cells[i].digit >= 0) p.glyph(p.r.digit_l, DL_W, DL_H, cells[i].digit, SC_DIGIT, x, y);
      x += DL_W + 2;
    }
    // The 7 px separator gap is always kept. The 4x5 dot itself is drawn only if the cell before
    // it shows a digit. With all digits large the number spans 8*24 + 14 = 206 px.
    if ((i == 1 || i == 4) && cells[i].digit >= 0) p.fill(SC_DIGIT, x, y + DL_H - 5, 4, 5);
    if (i == 1 || i == 4) x += 7;
  }
  // Clarifier (main receiver only) left of the frequency.
  if (rx == 0 && t.ucClar >= 2 && t.ucClar <= 4) p.text(p.r.label, SC_ACCENT, ox + 6, 48, "CLAR");

  // Bottom row, in fixed cells: roofing filter, preselector and its tuning,
  // shift, band width and its graphic.  Names small and dim, values bright.
  char b[16];
  // Name in the small dim font, then the value 3 px after the name's width; without a small font
  // the name width counts as 0.
  const auto cell = [&](int at, const char* name, const char* value) {
    at += p.text(p.r.small, SC_DIM, ox + at, ROW_BOTTOM, name) + 3;
    p.text(p.r.label, SC_VALUE, ox + at, ROW_BOTTOM, value);
  };
  if (t.ucRfil >= 1 && t.ucRfil <= 3) cell(ROOF_X, "ROOF", kRoof[t.ucRfil]);
  // Preselector: OFF, or its number with the tuning position as a gauge.
  if (t.ucPsel <= 4) {
    snprintf(b, sizeof b, "%u", t.ucPsel);
    cell(PSEL_X, "PSEL", t.ucPsel ? b : "OFF");
    if (t.ucPsel) {
      // The inner gauge is 16 px wide; e.g. ucUTun 128 gives 16*128/255 = 8 px filled.
      const int gx = ox + PSEL_GAUGE_X, fill = (PSEL_GAUGE_W - 2) * t.ucUTun / 255;
      p.color(SC_FRAME);
      XDrawRectangle(p.dpy, p.d, p.r.gc, gx, PSEL_GAUGE_Y, PSEL_GAUGE_W - 1, PSEL_GAUGE_H - 1);
      if (fill > 0) p.fill(SC_DIGIT, gx + 1, PSEL_GAUGE_Y + 1, fill, PSEL_GAUGE_H - 2);
    }
  }
  // Low 7 bits are the magnitude (1..64), bit 7 the sign; e.g. 0x85 shows "-5".
  if ((t.ucShift & 0x7F) != 0 && (t.ucShift & 0x7F) <= 64) {
    snprintf(b, sizeof b, "%c%u", (t.ucShift & 0x80) ? '-' : '+', t.ucShift & 0x7F);
    cell(SHIFT_X, "SFT", b);
  }
  // Band width: a trapezoid whose top grows with the width, moved by the
  // shift, kept inside its box.
  const int gx = ox + BW_X, gy = 70, gw = BW_W;
  p.text(p.r.small, SC_DIM, ox + BW_LABEL_X, ROW_BOTTOM, "BW");
  p.color(SC_FRAME);
  XDrawLine(p.dpy, p.d, p.r.gc, gx, gy + 16, gx + gw, gy + 16);
  // The low 6 bits (0..63) map to a top width of 8..48 px; e.g. 63 gives 8 + 63*40/63 = 48.
  const int w = 8 + (t.ucWidth & 0x3F) * (gw - 22) / 63;
  int cx = gx + gw / 2;
  // Shift moves the centre by up to ±16 px; 0x85 gives -5*16/64 = -1 (truncated).
  if ((t.ucShift & 0x7F) <= 64) cx += ((t.ucShift & 0x80) ? -1 : 1) * (t.ucShift & 0x7F) * 16 / 64;
  // Clamps x to the box, so a wide or far-shifted trapezoid flattens at the box edges.
  const auto in_box = [&](int x) { return short(x < gx ? gx : x > gx + gw ? gx + gw : x); };
  XPoint tr[4] = {{in_box(cx - w / 2 - 6), short(gy + 16)}, {in_box(cx - w / 2), short(gy + 2)},
                  {in_box(cx + w / 2), short(gy + 2)}, {in_box(cx + w / 2 + 6), short(gy + 16)}};
  // Drawn dim when ucBandWidth[1] is 1, else in the digit colour.
  p.color(t.ucBandWidth[1] == 1 ? SC_DIM : SC_DIGIT);
  XFillPolygon(p.dpy, p.d, p.r.gc, tr, 4, Convex, CoordModeOrigin);
}

// One zone clock line: name, time (AM/PM), DST mark.
void zone_line(Pen& p, int y, const char* name, const ZoneTime& zt, uint8_t mode, bool dst) {
  p.text(p.r.label, SC_LABEL, CLOCK_X + 6, y, name, 62);
  uint8_t flags = mode;
  char t[16];
  Zone_Time_Text(zt, &flags, t, sizeof t);
  const int w = p.text(p.r.clock, SC_VALUE, CLOCK_X + 84, y + 1, t);
  if (flags & (TM_AM | TM_PM)) p.text(p.r.label, SC_LABEL, CLOCK_X + 86 + w, y + 1, (flags & TM_PM) ? "PM" : "AM");
  if (dst) {
    p.color(SC_ACCENT);
    XFillArc(p.dpy, p.d, p.r.gc, CLOCK_X + 70, y - 11, 10, 10, 0, 360 * 64);
  }
}

}  // namespace

// 0..2 give scheme 0, 3..4 scheme 1; any other mode gives -1, for which both painters draw
// nothing.
int Status_Scheme(uint8_t m) { return m <= 2 ? 0 : m <= 4 ? 1 : -1; }

// Any mask failure, a missing GC or a missing label, small or clock font returns false; the value
// font is not checked. A colour that cannot be allocated falls back to the white pixel.
bool StatusArea_Init(Display* dpy, Drawable d, Font label, Font value, Font clock, StatusRes* r) {
  bool ok = load_mask(dpy, d, StatusDigitL_xpm, &r->digit_l);
  ok &= load_mask(dpy, d, StatusDigitS_xpm, &r->digit_s);
  ok &= load_mask(dpy, d, StatusIcons_xpm, &r->icons);
  r->gc = XCreateGC(dpy, d, 0, nullptr);
  XSetGraphicsExposures(dpy, r->gc, False);  // copies come from pixmaps
  bool owned = false;
  r->label = font_of(dpy, label, "-*-helvetica-bold-r-normal--14-*-*-*-*-*-iso8859-1", &owned);
  r->value = font_of(dpy, value, "-*-helvetica-bold-r-normal--17-*-*-*-*-*-iso8859-1", &owned);
  r->clock = font_of(dpy, clock, "-*-helvetica-bold-r-normal--20-*-*-*-*-*-iso8859-1", &owned);
  r->owns_fonts = owned;
  // The small font is always loaded by name, which is why Term always frees it with XFreeFont.
  r->small = XLoadQueryFont(dpy, "-adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1");
  if (!r->small) r->small = XLoadQueryFont(dpy, "-*-helvetica-bold-r-normal--12-*-*-*-*-*-iso8859-1");
  if (!r->small) r->small = XLoadQueryFont(dpy, "fixed");
  const Colormap cm = DefaultColormap(dpy, DefaultScreen(dpy));
  for (int s = 0; s < 2; ++s)
    for (int c = 0; c < SC_COUNT; ++c) {
      XColor exact{}, screen{};
      r->color[s][c] = XAllocNamedColor(dpy, cm, kScheme[s][c], &screen, &exact) ? screen.pixel
                                                                                : WhitePixel(dpy, DefaultScreen(dpy));
    }
  return ok && r->gc && r->label && r->small && r->clock;
}

// Fonts obtained by XQueryFont release only their client-side info; fonts loaded by name are freed
// whole. Every handle is zeroed, so a second call does nothing.
void StatusArea_Term(Display* dpy, StatusRes* r) {
  for (Pixmap* m : {&r->digit_l, &r->digit_s, &r->icons})
    if (*m) XFreePixmap(dpy, *m), *m = 0;
  if (r->small) XFreeFont(dpy, r->small), r->small = nullptr;
  for (XFontStruct** f : {&r->label, &r->value, &r->clock}) {
    if (*f && r->owns_fonts) XFreeFont(dpy, *f);
    else if (*f) XFreeFontInfo(nullptr, *f, 1);
    *f = nullptr;
  }
  if (r->gc) XFreeGC(dpy, r->gc), r->gc = nullptr;
}

// A title wider than TITLE_ROOM (138 px) in the label font gets the small font; PaintClock still
// clips it to that room.
XFontStruct* StatusArea_TitleFont(const StatusRes& r, const char* title) {
  const int n = int(strlen(title));
  if (r.label && XTextWidth(r.label, title, n) <= TITLE_ROOM) return r.label;
  return r.small ? r.small : r.label;
}

// Clears the whole clock region to the background before drawing the panel, so it can repaint
// alone. A zone whose Zone_Time fails leaves its rows blank. An unused second zone shows UTC in
// the local time mode, without DST.
void StatusArea_PaintClock(Display* dpy, Drawable pix, StatusRes& r, const IndPicture& pic, const StatusClockView& v) {
  const int s = Status_Scheme(pic.dec.ucColorMode);
  if (s < 0 || !r.gc) return;
  Pen p{dpy, pix, r, s};
  p.fill(SC_BG, CLOCK_X, CLOCK_Y, CLOCK_W, CLOCK_H);
  p.fill(SC_PANEL, CLOCK_X + 2, 2, CLOCK_W - 16, 90);
  // The title of the screen shown.
  const char* title = ScreenRegistry_Title(pic.bScreenMode);
  if (title[0]) p.text(StatusArea_TitleFont(r, title), SC_ACCENT, TITLE_X, ROW_TITLE, title, TITLE_ROOM);
  ZoneTime local, second;
  const bool ok1 = Zone_Time(v.now, v.local.offset_s, v.local.dst_on, &local);
  const bool show2 = v.second.used;
  const bool ok2 = Zone_Time(v.now, show2 ? v.second.offset_s : 0, show2 && v.second.dst_on, &second);
  char t[32];
  if (ok1) {
    Zone_Date_Text(local, t, sizeof t);
    p.text(r.label, SC_VALUE, CLOCK_X + 6, ROW_DATE, t);
    zone_line(p, ROW_ZONE1, v.local.used ? v.local.name : "UTC", local, v.local.time_mode, v.local.dst_on);
  }
  if (ok2) zone_line(p, ROW_ZONE2, show2 ? v.second.name : "UTC", second, show2 ? v.second.time_mode : v.local.time_mode,
                     show2 && v.second.dst_on);
  // Timer state.
  Timer_State_Text(v.timer, v.run, t, sizeof t);
  if (t[0]) {
    // The alarm icon appears only for alarm mode while no end count runs; a running end count
    // turns text and icon to the warning colour.
    const bool alarm = (v.timer.ucMode & TIMER_MODE_ALARM) && !v.run.end_count;
    p.text(r.label, v.run.end_count ? SC_WARN : SC_ACCENT, CLOCK_X + 6, ROW_TIMER, t);
    p.icon(alarm ? ICON_ALARM : ICON_TIMER, v.run.end_count ? SC_WARN : SC_ACCENT, CLOCK_X + 170, 67);
  }
  // GPS icons at the top right, beside the title.
  if (v.gps.recv == 1) p.icon(ICON_GPS_RECV, SC_DIGIT, GPS_RECV_X, GPS_Y);
  if (v.gps.longlat == 1) p.icon(ICON_GPS_POS, SC_ACCENT, GPS_POS_X, GPS_Y);
}

// Receivers are painted first and the clock region last, so one call leaves the whole strip
// current.
void StatusArea_Paint(Display* dpy, Drawable pix, StatusRes& r, const IndPicture& pic, const StatusClockView& v) {
  const int s = Status_Scheme(pic.dec.ucColorMode);
  if (s < 0 || !r.gc) return;
  Pen p{dpy, pix, r, s};
  p.fill(SC_BG, 0, 0, STATUS_W, STATUS_H);
  for (int rx = 0; rx < 2; ++rx) receiver(p, rx, pic.dat.stDatTbl_DistancBand[rx], pic.dec);
  StatusArea_PaintClock(dpy, pix, r, pic, v);
}
