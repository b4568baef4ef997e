// The temperature/SWR screen drawn on Xvfb: sweep points and marker where the
// layout puts them, an empty graph for band 0, meter markers at their columns.
#include <gtest/gtest.h>
// Xlib after gtest: its None macro clashes with gtest names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>

#include "TestUtil.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/tempswr/TempSwrDraw.h"

namespace {

// Drawing goes into an off-screen pixmap and pixels are read back from it, so other windows on a
// shared display cannot cover the result. The window only serves as the drawable for creating the
// pixmap and GC, and for CmnResInit.
struct Canvas {
  Display* d = XOpenDisplay(nullptr);
  Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 800, 256, 0, 0, 0);
  Pixmap pix = XCreatePixmap(d, win, 800, 256, unsigned(DefaultDepth(d, DefaultScreen(d))));
  GC gc = XCreateGC(d, win, 0, nullptr);
  Canvas() {
    // Colours and fonts must be loaded before any TempC_Draw or TempB_Draw call.
    CmnResInit(d, win);
    IndMain_Fonts_Load(d);
  }
  ~Canvas() {
    XFreeGC(d, gc);
    XFreePixmap(d, pix);
    XDestroyWindow(d, win);
    XCloseDisplay(d);
  }
  unsigned long Pixel(int x, int y) {
    XImage* img = XGetImage(d, pix, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
  }
  // When SIDECAR_SHOT_DIR is set, saves the top h rows as a PPM file, taking bits 16–23, 8–15 and
  // 0–7 of each pixel as red, green and blue.
  void Shot(const char* name, int h) {
    const char* out = getenv("SIDECAR_SHOT_DIR");
    if (!out) return;
    XImage* img = XGetImage(d, pix, 0, 0, 800, unsigned(h), AllPlanes, ZPixmap);
    std::string ppm = "P6\n800 " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 800; ++x) {
        const unsigned long px = XGetPixel(img, x, y);
        ppm += char(px >> 16), ppm += char(px >> 8), ppm += char(px);
      }
    XDestroyImage(img);
    testutil::WriteFile(std::string(out) + "/" + name + ".ppm", ppm);
  }
};

}  // namespace

TEST(TempSwrX11, GraphAndMeters) {
  Canvas c;
  TempSwrRec r;
  Ind_TempSwr_data_Init(&r);
  r.band = 6;
  // Builds a parabola whose lowest point, 20, sits at index 25, where the marker is placed.
  for (int i = 0; i < TEMPSWR_SWEEP_POINTS; ++i) r.sweep[i] = uint8_t(20 + (i - 25) * (i - 25) / 4);
  r.marker = 25;
  r.txf_flag = TEMPSWR_TXF_VALID;
  r.txf = 14200000;
  TempC_Draw(c.d, c.pix, c.gc, 792, 255, 0, r);
  const TempSwrGraph g = TempSwr_Graph(r);
  const unsigned long point = CmnResGetColor(4, 5, 0), bg = CmnResGetColor(4, 9, 0);
  EXPECT_EQ(c.Pixel(g.points[10].first, g.points[10].second), point);
  // The TX frequency line is checked at row 100 of its column.
  EXPECT_EQ(c.Pixel(g.txf_x, 100), point);
  c.Shot("tempswr-graph", 256);

  // Band 0 is redrawn into the same pixmap, so a pixel that held a sweep point must now show
  // background.
  r.band = 0;
  TempC_Draw(c.d, c.pix, c.gc, 792, 255, 0, r);
  EXPECT_EQ(c.Pixel(g.points[10].first, g.points[10].second), bg);
  EXPECT_EQ(c.Pixel(46, 100), bg);  // no frame either

  TempSwrB b;
  r.vdd = 200, r.bias = 120, r.temp = 90, r.swr = 70;
  TempB_Draw(&b, c.d, c.pix, c.gc, 800, 96, 0, r);
  const TempSwrMeters m = TempSwr_MeterColumns(r);
  const unsigned long cursor = CmnResGetColor(4, 14, 0);
  // Each meter cursor must sit at row 34 of the column given by TempSwr_MeterColumns.
  for (int x : {m.vdd, m.bias, m.temp, m.swr}) EXPECT_EQ(c.Pixel(x, 34), cursor) << x;
  c.Shot("tempswr-meters", 96);
  // Releases b's resources before the Canvas destructor closes the display.
  TempB_Term(&b, c.d);
}
