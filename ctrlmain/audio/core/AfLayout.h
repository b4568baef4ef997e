// What the audio scope screen draws, computed apart from X: the waveform
// scale and points for both sweeps, the spectrum bars and waterfall colours,
// and the status strip's texts and places.
#pragma once
#include <cstdint>
#include <vector>

#include "ctrlmain/audio/core/IndAf.h"

namespace af {

constexpr int AF_WAVE_X = 415;       // first column of the oscilloscope panel
constexpr int AF_WAVE_WIN_X = 418;   // where it lands in the window
constexpr int AF_SPEC_X = 26;        // first spectrum bar
constexpr int AF_SPEC_WIN_X = 30;

double Af_WaveGain(int level_code);
int Af_WaveY(double sample, double gain);
// Frames per oscilloscope column for the sweep.
double Af_FramesPerColumn(const IndAfCtrl* c);
// The newest frame position (frames) of the announced data.
double Af_CurrentFrame(const IndAfCtrl* c);

// Short sweep: the 360 points of one full redraw, triggered on a rising
// crossing found looking back from the start (at most 2048 frames).
void Af_ShortSweep(const IndAfCtrl* c, AfPoint out[AF_SWEEP_POINTS]);

// Long sweep, incremental.  Updates the sweep state in c and reports what to
// draw: columns [first, last) are new; with wide_lines the min/max lines are
// in lines (x, y top, y bottom) and otherwise the polyline runs through
// c->points from poly_from to last - 1.
struct AfSweepStep {
  bool restore_area = false;  // a new sweep: the panel is cleaned first
  bool full_copy = false;     // after an initialisation the whole panel goes out
  bool wide_lines = false;
  int first = 0, last = 0, poly_from = 0;
  struct Line {
    int16_t x, y0, y1;
  };
  std::vector<Line> lines;
};
void Af_LongSweep(IndAfCtrl* c, AfSweepStep* step);

// Display level of a column after the attenuator (at most 0 dB).
double Af_Level(int att_code, double db);
// Top row of a spectrum bar for a level of at least -60.
int Af_BarTop(double level);
// Waterfall colour (0xRRGGBB) between the strongest (c4) and weakest (c5).
uint32_t Af_WaterfallRgb(double level, uint32_t c4, uint32_t c5);
// The same as a 16-bit 5-6-5 pixel (5-bit red, top 5 bits of green placed
// in the green field, 5-bit blue).
uint16_t Af_Rgb565(uint32_t rgb);

// Status strip texts: fixed labels and the current values.
struct AfText {
  int x, y;
  const char* text;
};
extern const AfText kAfStripLabels[11];
// Values at y 67; entries with an empty text are left out.
int Af_StripValues(const IndAfCtrl* c, AfText out[5]);

}  // namespace af
