/*
 * Draws the audio scope with Xlib: Area C's spectrum and waveform panels and Area B's settings
 * strip. AfC_Init makes two pixmaps, a GC and a waterfall XImage over wf_buf, and must come first.
 * The base pixmap holds the empty panels of the current colour type. Each AfC_Disp or AfC_OnBlock
 * applies the status bytes under ring_lock, rebuilds base when the colour type changes, and draws
 * into work (restored from base) before copying to the window. Each block advances the waveform,
 * and a spectrum row is added when its timer says so. AfC_Term frees everything and can be called
 * twice.
 */
#include "ctrlmain/afscope/AfScopeDraw.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ctrlmain/audio/core/AfLayout.h"
#include "ctrlmain/display/IndRuntime.h"

using namespace af;

namespace {

// Colour group number given to CmnResGetColor and matched against the colour definition groups in
// Af_LoadColors.
constexpr int GROUP_AF = 2;
// Indices 0..9 into AfColors, equal to the element ids of group 2.
enum AfColor { C_LABEL, C_VALUE, C_AXES, C_WAVE, C_STRONG, C_WEAK, C_BG, C_FRAME, C_FILL, C_FREQ };

// One-pixel dashes; list alternates on and off lengths and stays in the GC until Solid is called.
void Dashes(Display* d, GC gc, const char* list, int n) {
  XSetLineAttributes(d, gc, 1, LineOnOffDash, CapButt, JoinMiter);
  XSetDashes(d, gc, 0, list, n);
}
void Solid(Display* d, GC gc, int width = 1) { XSetLineAttributes(d, gc, unsigned(width), LineSolid, CapButt, JoinMiter); }

// The empty panels of one colour type, into the base pixmap.
void AfC_SetColorMode(AfScopeC* s, int type) {
  // Base is repainted whole, so anything drawn into it earlier is lost.
  Display* d = s->dpy;
  GC gc = s->gc;
  Af_LoadColors(d, type, &s->col);
  const unsigned long* c = s->col.px;
  Solid(d, gc);
  XSetForeground(d, gc, c[C_BG]);
  // Two frames of 396 x 256 pixels (a rectangle of width 395 covers 396): the spectrum panel at x
  // 0, the waveform panel at x 397.
  XFillRectangle(d, s->base, gc, 0, 0, AF_AREA_W, AF_AREA_H);
  XSetForeground(d, gc, c[C_FRAME]);
  XDrawRectangle(d, s->base, gc, 0, 0, 395, 255);
  XDrawRectangle(d, s->base, gc, 397, 0, 395, 255);
  XSetForeground(d, gc, c[C_FILL]);
  // Interiors inset by one pixel keep the frame lines visible.
  XFillRectangle(d, s->base, gc, 1, 1, 393, 253);
  XFillRectangle(d, s->base, gc, 398, 1, 393, 253);
  XSetForeground(d, gc, c[C_FRAME]);
  XDrawRectangle(d, s->base, gc, 4, 4, 387, 247);
  XDrawRectangle(d, s->base, gc, 401, 4, 387, 247);
  XSetForeground(d, gc, c[C_AXES]);
  XDrawRectangle(d, s->base, gc, 25, 10, 353, 223);
  XDrawRectangle(d, s->base, gc, 413, 9, 362, 225);
  // Four ticks 18 pixels apart from each start, so 35 gives ticks at 35, 53, 71 and 89.
  for (int sx : {35, 125, 215, 305, 432, 522, 612, 702})
    for (int k = 0; k < 4; ++k) XDrawLine(d, s->base, gc, sx + 18 * k, 229, sx + 18 * k, 233);
  static const char kSpecV[] = {11, 1, 12, 1, 11, 1};
  static const char kWaveV[] = {8, 1, 9, 1, 8, 1};
  static const char kHoriz[] = {30, 1, 27, 1, 30, 1};
  // Each pattern has six entries, matching the count passed.
  Dashes(d, gc, kSpecV, 6);
  XDrawLine(d, s->base, gc, 26, 12, 26, 233);
  // Spectrum verticals at 107, 197, 287 and 377, 90 pixels apart.
  for (int k = 0; k < 4; ++k) XDrawLine(d, s->base, gc, 107 + 90 * k, 12, 107 + 90 * k, 233);
  Dashes(d, gc, kWaveV, 6);
  // Waveform verticals at 414, 504, 594, 684 and 774.
  for (int k = 0; k < 5; ++k) XDrawLine(d, s->base, gc, 414 + 90 * k, 11, 414 + 90 * k, 234);
  Dashes(d, gc, kHoriz, 6);
  // Six spectrum horizontals 37 pixels apart (y 11..196), eight waveform horizontals 28 apart (y
  // 10..206).
  for (int k = 0; k < 6; ++k) XDrawLine(d, s->base, gc, 377, 11 + 37 * k, 27, 11 + 37 * k);
  for (int k = 0; k < 8; ++k) XDrawLine(d, s->base, gc, 415, 10 + 28 * k, 774, 10 + 28 * k);
  // Back to solid so the labels and all later drawing are not dashed.
  Solid(d, gc);
  XSetForeground(d, gc, c[C_FREQ]);
  const int fx[5] = {16, 100, 186, 275, 367};
  for (int i = 0; i < 5; ++i) CmnResDrawAfFreq(d, s->base, gc, fx[i], 236, i);
  // Waterfall history starts at the weakest colour.
  const uint32_t weak = s->col.rgb[C_WEAK];
  // The image lives in client memory; at depth 16 pixels are stored as RGB565, otherwise as the
  // 0xRRGGBB value.
  for (int y = 0; y < AF_WF_H; ++y)
    for (int x = 0; x < AF_WF_W; ++x)
      XPutPixel(s->wf, x, y, s->depth == 16 ? Af_Rgb565(weak) : weak);
  // Recording the type stops the callers rebuilding until it changes; clear_wnd makes them copy
  // base to work and window.
  s->color_type = type;
  s->sampler.ctrl.clear_wnd = true;
}

// Short sweeps (at most one block long) redraw the whole trace each block; longer sweeps add to
// the trace as Af_LongSweep's step says.
void DrawWaveform(AfScopeC* s) {
  Display* d = s->dpy;
  IndAfCtrl* c = &s->sampler.ctrl;
  XSetForeground(d, s->gc, s->col.px[C_WAVE]);
  if (Ind_Af_GetWaveformSweepD(c) <= AF_BLOCK_SECONDS) {
    AfPoint pts[AF_SWEEP_POINTS];
    Af_ShortSweep(c, pts);
    // Plot area restored from base so the previous trace disappears before the new polyline.
    XCopyArea(d, s->base, s->work, s->gc, AF_WAVE_X, 10, 360, 224, AF_WAVE_X, 10);
    Solid(d, s->gc);
    XDrawLines(d, s->work, s->gc, reinterpret_cast<XPoint*>(pts), AF_SWEEP_POINTS, CoordModeOrigin);
    XCopyArea(d, s->work, s->win, s->gc, AF_WAVE_X, 10, 360, 224, AF_WAVE_WIN_X, 10);
    return;
  }
  AfSweepStep st;
  // The step says whether to clear the area, whether lines are wide, and which points and columns
  // are new.
  Af_LongSweep(c, &st);
  if (st.restore_area) XCopyArea(d, s->base, s->work, s->gc, AF_WAVE_X, 10, 360, 224, AF_WAVE_X, 10);
  Solid(d, s->gc, st.wide_lines ? 2 : 1);
  if (st.wide_lines) {
    for (const auto& l : st.lines) XDrawLine(d, s->work, s->gc, l.x, l.y0, l.x, l.y1);
  } else if (st.last - st.poly_from >= 2) {
    XDrawLines(d, s->work, s->gc, reinterpret_cast<XPoint*>(c->points + st.poly_from), st.last - st.poly_from,
               CoordModeOrigin);
  }
  Solid(d, s->gc);
  // The whole 360 x 224 area is copied after a clear; otherwise only the new columns.
  if (st.full_copy || st.restore_area) {
    XCopyArea(d, s->work, s->win, s->gc, AF_WAVE_X, 10, 360, 224, AF_WAVE_WIN_X, 10);
  } else if (st.last > st.first) {
    // Only the new columns (at least one: the width never reaches 0 or -1).
    const int width = std::max(1, st.last - st.first);
    // Example: first 100, last 130 copies 30 columns starting 100 pixels into the area.
    XCopyArea(d, s->work, s->win, s->gc, AF_WAVE_X + st.first, 10, unsigned(width), 224, AF_WAVE_WIN_X + st.first, 10);
  }
}

// Computes one spectrum row, writes it into the waterfall image, then draws bars in normal mode or
// the waterfall otherwise.
void DrawSpectrum(AfScopeC* s) {
  Display* d = s->dpy;
  IndAfCtrl* c = &s->sampler.ctrl;
  const double* row = Ind_Af_ComputeSpectrum(c);
  ++s->spectra;
  // Waterfall row, always.
  const int r = AF_SPEC_ROWS - 1 - c->spectrum_pos;
  // Each column is two pixels wide in the image: column 4 fills x 8 and 9.
  for (int col = AF_SPEC_FIRST_COLUMN; col < AF_SPEC_COLUMNS; ++col) {
    const uint32_t rgb = Af_WaterfallRgb(Af_Level(c->spectrum_att, row[col]), s->col.rgb[C_STRONG], s->col.rgb[C_WEAK]);
    const unsigned long px = s->depth == 16 ? Af_Rgb565(rgb) : rgb;
    for (int k = 0; k < 2; ++k) {
      XPutPixel(s->wf, 2 * col + k, r, px);
      // In WF2 mode the row above gets the same pixels too, except when r is the top row.
      if (c->spectrum_mode == AF_MODE_WF2 && r > 0) XPutPixel(s->wf, 2 * col + k, r - 1, px);
    }
  }
  // Normal mode: interior restored from base, then a two-pixel bar per column from y 234 up to the
  // level's top.
  if (c->spectrum_mode == AF_MODE_NORMAL) {
    XCopyArea(d, s->base, s->work, s->gc, 27, 11, 351, 222, 27, 11);
    XSetForeground(d, s->gc, s->col.px[C_WAVE]);
    for (int col = AF_SPEC_FIRST_COLUMN; col < AF_SPEC_COLUMNS; ++col) {
      const double lv = Af_Level(c->spectrum_att, row[col]);
      // Levels below -60 get no bar.
      if (lv < -60.0) continue;
      // Column 4 is at AF_SPEC_X, column 5 two pixels to the right.
      const int x = AF_SPEC_X + 2 * (col - AF_SPEC_FIRST_COLUMN);
      const int top = Af_BarTop(lv);
      XDrawLine(d, s->work, s->gc, x, 234, x, top);
      XDrawLine(d, s->work, s->gc, x + 1, 234, x + 1, top);
    }
    XCopyArea(d, s->work, s->win, s->gc, 27, 11, 351, 222, AF_SPEC_WIN_X, 11);
  } else if (Ind_Af_Count3dDraw(c)) {
    // Newest row first, then the older rows once the history has wrapped.
    const int newest = AF_WF_H - r;
    // Rows r to the bottom hold the newest row first; r = 200 puts 22 rows at window y 11..32.
    XPutImage(d, s->win, s->gc, s->wf, 9, r, AF_SPEC_WIN_X, 11, 351, unsigned(newest));
    // After wrapping, rows 0..r-1 hold the oldest rows and go below; before that the part under
    // the history is cleared from base once when clear_spectrum is set.
    if (c->spectrum_count >= AF_SPEC_ROWS && r > 0)
      XPutImage(d, s->win, s->gc, s->wf, 9, 0, AF_SPEC_WIN_X, 11 + newest, 351, unsigned(r));
    else if (c->clear_spectrum) {
      XCopyArea(d, s->base, s->win, s->gc, 27, 11 + newest, 351, unsigned(AF_WF_H - newest), AF_SPEC_WIN_X, 11 + newest);
      c->clear_spectrum = false;
    }
  }
  // Moves the position for the next row.
  Ind_Af_UpdateSpectrumPos(c);
}

}  // namespace

// Pixels come from CmnResGetColor; RGB is looked up by colour name in the colour definitions, the
// high byte of each 16-bit channel kept (0xFFFF gives 0xFF), 0 when not found, and the last match
// wins.
void Af_LoadColors(Display* dpy, int type, AfColors* out) {
  (void)dpy;
  // Types outside 0..4, such as -1 or 7, use mode 4.
  const int mode = type < 0 || type > 4 ? 4 : type;
  for (int e = 0; e < 10; ++e) {
    out->px[e] = CmnResGetColor(GROUP_AF, e, mode);
    out->rgb[e] = 0;
    for (const auto& g : g_ind.colors.groups()) {
      if (g.num != GROUP_AF) continue;
      for (const auto& el : g.elems)
        if (el.id == e)
          if (const ColorDefColor* c = g_ind.colors.FindColor(el.color[mode]))
            out->rgb[e] = uint32_t(c->red >> 8) << 16 | uint32_t(c->green >> 8) << 8 | uint32_t(c->blue >> 8);
    }
  }
}

bool AfC_Init(AfScopeC* s, Display* dpy, Window win) {
  s->dpy = dpy;
  s->win = win;
  const int scr = DefaultScreen(dpy);
  s->depth = DefaultDepth(dpy, scr);
  s->work = XCreatePixmap(dpy, win, AF_AREA_W, AF_AREA_H, unsigned(s->depth));
  s->base = XCreatePixmap(dpy, win, AF_AREA_W, AF_AREA_H, unsigned(s->depth));
  s->gc = XCreateGC(dpy, win, 0, nullptr);
  // No expose events result from copies.
  XSetGraphicsExposures(dpy, s->gc, False);  // copies come from pixmaps
  // Bytes per pixel: 2 at depth 16, else 4; rows of 360 pixels with stride AF_WF_W times that.
  const int bpp = s->depth == 16 ? 2 : 4;
  s->wf_buf.assign(size_t(AF_WF_W) * AF_WF_H * bpp, 0);
  s->wf = XCreateImage(dpy, DefaultVisual(dpy, scr), unsigned(s->depth), ZPixmap, 0, s->wf_buf.data(), AF_WF_W,
                       AF_WF_H, bpp * 8, AF_WF_W * bpp);
  af::Ind_Af_Data_Init(&s->sampler.ctrl);
  // 255 matches no colour type, so the first display request builds the base pixmap.
  s->color_type = 255;
  // Only the image is tested.
  return s->wf != nullptr;
}

// Stops and frees the sampler but keeps the X resources; the next AfC_Disp starts sampling again.
void AfC_Leave(AfScopeC* s) { Ind_Af_StopSampling(&s->sampler); }

void AfC_Term(AfScopeC* s) {
  Ind_Af_StopSampling(&s->sampler);
  if (!s->dpy) return;
  if (s->wf) {
    // XDestroyImage frees the data pointer, and that memory belongs to wf_buf.
    s->wf->data = nullptr;  // the buffer is ours
    XDestroyImage(s->wf);
    s->wf = nullptr;
  }
  if (s->work) XFreePixmap(s->dpy, s->work);
  if (s->base) XFreePixmap(s->dpy, s->base);
  if (s->gc) XFreeGC(s->dpy, s->gc);
  s->work = s->base = 0;
  s->gc = nullptr;
  s->dpy = nullptr;
}

void AfC_Disp(AfScopeC* s, int type, uint8_t s1, uint8_t s2, const char* dir) {
  IndAfCtrl* c = &s->sampler.ctrl;
  {
    // Same lock the sampling thread holds while writing the ring.
    std::lock_guard<std::mutex> g(s->sampler.ring_lock);
    Ind_Af_SetFromStatus(c, s1, s2);
  }
  if (!Ind_Af_IsSampling(&s->sampler)) {
    const char* name = DisplayString(s->dpy);
    // The thread opens its own connection to this display by name and sends block events to this
    // window.
    Ind_Af_StartSampling(&s->sampler, name, s->win, dir);
  }
  if (type != s->color_type) AfC_SetColorMode(s, type);
  if (c->clear_wnd) {
    XCopyArea(s->dpy, s->base, s->work, s->gc, 0, 0, AF_AREA_W, AF_AREA_H, 0, 0);
    // The window copy lands 3 pixels to the right of the base origin.
    XCopyArea(s->dpy, s->base, s->win, s->gc, 0, 0, AF_AREA_W, AF_AREA_H, 3, 0);
    c->clear_wnd = false;
  }
  XFlush(s->dpy);
}

void AfC_OnBlock(AfScopeC* s, const AfBlock& b, int type, uint8_t s1, uint8_t s2) {
  // Blocks still queued after sampling stopped are dropped.
  if (!Ind_Af_IsSampling(&s->sampler)) return;
  if (b.error != AF_ERR_NONE)
    printf("[Ind_AreaC_Af] OnBlockSample: Error occurred in sampleing thread %d\n", b.error);
  IndAfCtrl* c = &s->sampler.ctrl;
  std::lock_guard<std::mutex> g(s->sampler.ring_lock);
  // Buffers freed by a stop make the size differ, so the block is skipped.
  if (c->ring.size() != size_t(AF_RING_BYTES)) return;
  Ind_Af_SetFromStatus(c, s1, s2);
  if (b.offset >= 0 && b.offset < AF_RING_BYTES && b.bytes >= 0 && b.bytes <= AF_RING_BYTES)
    c->current_offset = (b.offset + b.bytes) % AF_RING_BYTES;
  if (type != s->color_type) AfC_SetColorMode(s, type);
  if (c->clear_wnd) {
    XCopyArea(s->dpy, s->base, s->work, s->gc, 0, 0, AF_AREA_W, AF_AREA_H, 0, 0);
    XCopyArea(s->dpy, s->base, s->win, s->gc, 0, 0, AF_AREA_W, AF_AREA_H, 3, 0);
    c->clear_wnd = false;
  }
  Ind_Af_UpdateWaveformTimer(c, AF_BLOCK_SECONDS);
  DrawWaveform(s);
  // The waveform advances every block, the spectrum only when its timer has run out.
  if (Ind_Af_UpdateSpectrumTimer(c, AF_BLOCK_SECONDS)) DrawSpectrum(s);
  // The sampling thread counts blocks up; each handled block counts one down.
  if (c->block_counter > 0) --c->block_counter;
  ++s->blocks;
  XFlush(s->dpy);
}

// Colours are loaded on every call; the cached base strip is rebuilt only on the first call or a
// new type, then copied and overwritten with up to five values.
void AfB_Disp(AfScopeB* s, Display* d, Drawable pix, GC gc, int type, const IndAfCtrl& st) {
  AfColors col;
  Af_LoadColors(d, type, &col);
  if (type != s->color_type || !s->base) {
    if (!s->base) s->base = XCreatePixmap(d, pix, AF_AREA_W, 91, unsigned(DefaultDepth(d, DefaultScreen(d))));
    XSetForeground(d, gc, col.px[C_BG]);
    XFillRectangle(d, s->base, gc, 0, 0, AF_AREA_W, 91);
    XSetForeground(d, gc, col.px[C_FRAME]);
    XDrawRectangle(d, s->base, gc, 0, 0, 395, 91);
    XDrawRectangle(d, s->base, gc, 397, 0, 395, 91);
    XSetForeground(d, gc, col.px[C_FILL]);
    XFillRectangle(d, s->base, gc, 1, 1, 393, 89);
    XFillRectangle(d, s->base, gc, 398, 1, 393, 89);
    XSetForeground(d, gc, col.px[C_LABEL]);
    for (const AfText& t : kAfStripLabels) CmnResDrawLabel(d, s->base, gc, t.x, t.y, t.text);
    s->color_type = type;
  }
  XCopyArea(d, s->base, pix, gc, 0, 0, AF_AREA_W, 91, 0, 0);
  AfText v[5];
  const int n = Af_StripValues(&st, v);
  XSetForeground(d, gc, col.px[C_VALUE]);
  // Without that font the GC keeps its current font.
  if (g_ind.fonts[FONT_HELV_B_17]) XSetFont(d, gc, g_ind.fonts[FONT_HELV_B_17]);
  for (int i = 0; i < n; ++i) XDrawString(d, pix, gc, v[i].x, v[i].y, v[i].text, int(strlen(v[i].text)));
}

// The next AfB_Disp makes and paints a new base.
void AfB_Term(AfScopeB* s, Display* d) {
  if (s->base) XFreePixmap(d, s->base);
  s->base = 0;
  s->color_type = 255;
}
