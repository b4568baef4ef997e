// The audio scope's panels on Xvfb, fed by the file source: a 1 kHz tone
// raises the bars of its columns and a two-tone signal two separate peaks;
// the oscilloscope trace stays inside its panel; the strip shows the values.
#include <gtest/gtest.h>
// Xlib after gtest: its None macro clashes with gtest names.
#include <X11/Xlib.h>

#include <cmath>
#include <string>

#include "TestUtil.h"
#include "common/Wav.h"
#include "ctrlmain/afscope/AfScopeDraw.h"
#include "ctrlmain/audio/core/AfLayout.h"
#include "ctrlmain/display/IndRuntime.h"

using namespace af;

namespace {

std::string ToneWav(std::initializer_list<double> hz, int seconds = 2) {
  const int n = 22050 * seconds;
  std::string d;
  for (int i = 0; i < n; ++i) {
    double v = 0;
    for (double f : hz) v += 12000.0 * std::sin(2 * M_PI * f * i / 22050.0);
    const int16_t s = int16_t(v);
    d.append(reinterpret_cast<const char*>(&s), 2).append(reinterpret_cast<const char*>(&s), 2);
  }
  tabWAVHEADER h;
  Util_InitWavFileHeader(&h, true, true, 22050, d.size());
  uint8_t b[44];
  Wav_Header_Put(h, b);
  return std::string(reinterpret_cast<char*>(b), 44) + d;
}

// One connection for the whole process: the shared resources (font strips)
// are made once, on the first connection that asks.
Display* SharedDisplay() {
  static Display* d = XOpenDisplay(nullptr);
  return d;
}

struct Panel {
  testutil::TempDir dir{"afscope"};
  Display* d = SharedDisplay();
  Display* ev = XOpenDisplay(nullptr);  // receives the block events
  Window win = 0;
  AfScopeC c;

  explicit Panel(const std::string& wav) {
    testutil::WriteFile(dir / "tone.wav", wav);
    testutil::WriteFile(dir / "Platform.conf", "audio.source = file\naudio.file = tone.wav\n");
    win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, AF_AREA_W, AF_AREA_H, 0, 0, 0);
    XMapWindow(d, win);
    XSync(d, False);
    XSelectInput(ev, win, ExposureMask);
    CmnResInit(d, win);
    AfC_Init(&c, d, win);
  }
  ~Panel() {
    AfC_Term(&c);
    XDestroyWindow(d, win);
    XCloseDisplay(ev);
  }
  // Handles block events until n were drawn.
  void Blocks(int n, uint8_t s1, uint8_t s2) {
    AfC_Disp(&c, 0, s1, s2, dir.c_str());
    for (int handled = 0; handled < n;) {
      XEvent e;
      XNextEvent(ev, &e);
      if (e.type != ClientMessage) continue;
      const uint8_t* raw = reinterpret_cast<const uint8_t*>(e.xclient.data.b);
      if (raw[0] != EV_AF_BLOCK) continue;
      AfC_OnBlock(&c, Ind_Af_Block_Get(raw + 4), 0, s1, s2);
      ++handled;
    }
    XSync(d, False);
  }
  // With SIDECAR_SHOT_DIR set, keeps a picture of the panel (PPM) for a look.
  void Shot(const char* name) {
    const char* out = getenv("SIDECAR_SHOT_DIR");
    if (!out) return;
    XImage* img = XGetImage(d, win, 0, 0, AF_AREA_W, AF_AREA_H, AllPlanes, ZPixmap);
    std::string ppm = "P6\n" + std::to_string(AF_AREA_W) + " " + std::to_string(AF_AREA_H) + "\n255\n";
    for (int y = 0; y < AF_AREA_H; ++y)
      for (int x = 0; x < AF_AREA_W; ++x) {
        const unsigned long px = XGetPixel(img, x, y);
        ppm += char(px >> 16), ppm += char(px >> 8), ppm += char(px);
      }
    XDestroyImage(img);
    testutil::WriteFile(std::string(out) + "/" + name + ".ppm", ppm);
  }
  // A pixel of what the panel shows, read from its work picture (the
  // window itself may lie under another test's windows on a shared display);
  // window x is picture x + 3.
  unsigned long Pixel(int x, int y) {
    XImage* img = XGetImage(d, c.work, x - 3, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
  }
  // Height of the bar of a spectrum column, measured on screen.
  int BarHeight(int col) {
    const int x = AF_SPEC_X + 2 * (col - AF_SPEC_FIRST_COLUMN) + (AF_SPEC_WIN_X - 27);
    int h = 0;
    for (int y = 232; y > 11; --y)
      if (Pixel(x, y) == c.col.px[3]) ++h;
    return h;
  }
};

}  // namespace

TEST(AfScopeX11, OneKilohertzRaisesItsColumns) {
  Panel p(ToneWav({1000.0}));
  p.Blocks(12, 0x00, 0x00);  // NORMAL, VFO-A, 0 dB, 1.0 V, 10 ms
  EXPECT_GE(p.c.spectra, 2u);
  const int peak = std::max(p.BarHeight(44), p.BarHeight(45));
  EXPECT_GT(peak, 150);
  EXPECT_LT(p.BarHeight(20), peak / 2);
  EXPECT_LT(p.BarHeight(120), peak / 2);
  // The trace is inside the oscilloscope panel and crosses its middle.
  int hits = 0;
  for (int y = 10; y < 234; ++y) hits += p.Pixel(AF_WAVE_WIN_X + 180, y) == p.c.col.px[3];
  EXPECT_GT(hits, 0);
}

TEST(AfScopeX11, TwoTonesShowTwoPeaks) {
  Panel p(ToneWav({600.0, 2400.0}));
  p.Blocks(12, 0x00, 0x00);
  const int a = int(600.0 / AF_HZ_PER_COLUMN), b = int(2400.0 / AF_HZ_PER_COLUMN);
  const int ha = std::max(p.BarHeight(a), p.BarHeight(a + 1));
  const int hb = std::max(p.BarHeight(b), p.BarHeight(b + 1));
  const int valley = p.BarHeight((a + b) / 2);
  EXPECT_GT(ha, valley + 60);
  EXPECT_GT(hb, valley + 60);
  p.Shot("afscope-two-tones");
}

TEST(AfScopeX11, LongSweepAndWaterfallDrawWithoutLeavingTheirPanels) {
  Panel p(ToneWav({440.0}));
  // WF-2, EXT (right channel), 20 dB, 0.1 V, 1 s sweep: min/max lines.
  p.Blocks(40, uint8_t(0x80 | 0x20 | 0x08 | 0x02), 0x40);
  EXPECT_EQ(p.c.sampler.ctrl.waveform_sweep_ms, 1000);
  EXPECT_EQ(p.c.sampler.ctrl.spectrum_mode, AF_MODE_WF2);
  EXPECT_GE(p.c.sampler.ctrl.spectrum_count, 2);
  p.Shot("afscope-waterfall");
  // Nothing of the trace outside the oscilloscope frame's columns.
  for (int y = 0; y < AF_AREA_H; y += 7) EXPECT_NE(p.Pixel(AF_WAVE_WIN_X + 365, y), p.c.col.px[3]) << y;
}
