/*
 * Turns the scope record's settings and ring samples into screen geometry. The gain and row
 * mapping feed both oscilloscope sweeps, which read interpolated samples through Ind_Af_GetData,
 * and the spectrum helpers map dB levels to bar rows and waterfall colours. Af_ShortSweep redraws
 * from scratch, while Af_LongSweep keeps its progress in the record (sweep_pos, sweep_pos_d,
 * points) between calls and so resumes where the last call stopped.
 */
#include "ctrlmain/audio/core/AfLayout.h"

#include <algorithm>
#include <cmath>

namespace af {

// Codes 0, 1 and 2 scale by 1, about 3.16 and 10, half a decade per step; at code 0 a sample of
// 1/AF_WINDOW_SCALE moves the trace the full 112 rows.
double Af_WaveGain(int level) { return std::pow(10.0, level * 0.5) * AF_WINDOW_SCALE * 112.0; }

int Af_WaveY(double s, double gain) {
  // The trace is clipped at the panel's edges (at the 0.1 V gain a full-scale
  // sample would reach far outside the panel).
  const double v = std::trunc(s * gain);
  // Row 122 is the zero line and the clamp keeps y within 10..234; for example v = 50 gives row
  // 72, and v = -300 gives 234.
  const double y = 122.0 - std::clamp(v, -112.0, 112.0);
  return int(y);
}

// For example, 10 ms spreads 220.5 frames over 360 columns, which is 0.6125 frames per column; 1 s
// gives 61.25.
double Af_FramesPerColumn(const IndAfCtrl* c) { return Ind_Af_GetWaveformSweepD(c) * AF_RATE / AF_SWEEP_POINTS; }

double Af_CurrentFrame(const IndAfCtrl* c) { return double((c->current_offset / 4) % AF_RING_FRAMES); }

void Af_ShortSweep(const IndAfCtrl* c, AfPoint out[AF_SWEEP_POINTS]) {
  const double f = Af_FramesPerColumn(c);
  const double gain = Af_WaveGain(c->waveform_level);
  const double first = Af_CurrentFrame(c) - Ind_Af_GetWaveformSweepD(c) * AF_RATE;
  double p = first;
  bool found = false;
  for (double back = 0; back <= 2048.0; back += f) {
    const double q = first - back;
    // A rising crossing has the sample here at or above zero and the sample one column earlier at
    // or below zero.
    if (Ind_Af_GetData(c, q) >= 0 && Ind_Af_GetData(c, q - f) <= 0) {
      p = q;
      found = true;
      break;
    }
  }
  if (!found) p = first;
  for (int i = 0; i < AF_SWEEP_POINTS; ++i)
    out[i] = AfPoint{int16_t(AF_WAVE_X + i), int16_t(Af_WaveY(Ind_Af_GetData(c, p + i * f), gain))};
}

void Af_LongSweep(IndAfCtrl* c, AfSweepStep* s) {
  *s = AfSweepStep{};
  const double f = Af_FramesPerColumn(c);
  const double gain = Af_WaveGain(c->waveform_level);
  // The 300 ms (18.375) and 1 s (61.25) sweeps pass this test, while 100 ms (6.125) stays a
  // polyline; min/max lines keep the samples that fall between columns.
  s->wide_lines = f > 10.0;
  if (Ind_Af_IsNeedInitSweep(c)) {
    Ind_Af_InitWaveformPt(c);
    s->full_copy = true;
    c->sweep_state = 0;
    c->sweep_pos = 0;
    c->sweep_pos_d = -1;  // no sweep in progress
  }
  double cur = Af_CurrentFrame(c);
  // An offset at the ring's start counts as its end, so positions just before it still compare as
  // earlier than cur.
  if (cur == 0) cur = AF_RING_FRAMES;
  if (c->sweep_pos_d < 0 || c->sweep_pos == 0) {
    // A new sweep: find a rising crossing looking back from 4096 frames
    // before the newest data, else start 512 frames before it.
    s->restore_area = true;
    Ind_Af_ResetSweep(c);
    double start = cur - 512;
    for (double back = 0; back <= 8192.0; back += f) {
      const double q = cur - 4096 - back;
      if (Ind_Af_GetData(c, q) >= 0 && Ind_Af_GetData(c, q - f) <= 0) {
        start = q;
        break;
      }
    }
    c->sweep_pos_d = start;
  }
  const int i0 = c->sweep_pos;
  double x = c->sweep_pos_d + i0 * f;
  // A position past the newest data belongs to the previous pass round the ring; moving it back
  // one ring keeps it below cur, and Ind_Af_GetData accepts the negative values this can give.
  if (x >= cur) x -= AF_RING_FRAMES;
  int i = i0;
  // Only columns whose data has arrived are drawn; later calls resume from sweep_pos.
  while (x < cur && i < AF_SWEEP_POINTS) {
    const int16_t col = int16_t(AF_WAVE_X + i);
    if (!s->wide_lines) {
      c->points[i] = AfPoint{col, int16_t(Af_WaveY(Ind_Af_GetData(c, x), gain))};
    } else {
      int mn, mx;
      Ind_Af_GetDataRange(c, x, x + f, &mn, &mx);
      // An empty range (mn > mx) draws nothing; the larger sample gives the upper row, because
      // rows grow downward.
      if (mn <= mx) s->lines.push_back({col, int16_t(Af_WaveY(mx, gain)), int16_t(Af_WaveY(mn, gain))});
    }
    x += f;
    ++i;
  }
  s->first = i0;
  s->last = i;
  s->poly_from = i0 > 0 ? i0 - 1 : 0;
  Ind_Af_SetWaveformCount(c, i);
  // Reaching the right edge ends the sweep; the next block starts another.
  c->sweep_pos = i % AF_SWEEP_POINTS;
}

// Attenuator codes 0, 1 and 2 add 20, 10 and 0 dB: code 1 with -25 dB shows -15, and code 0 with
// -10 dB is capped at 0.
double Af_Level(int att, double db) { return std::min(0.0, (2 - att) * 10 + db); }

// 0 dB maps to row 10 and -60 to row 234, so -30 gives row 122.
int Af_BarTop(double level) { return 10 + int(std::trunc(level / -60.0 * 224.0)); }

uint32_t Af_WaterfallRgb(double level, uint32_t c4, uint32_t c5) {
  // e runs from 0 at 0 dB to 1 at -60 dB or below; at level -15, e is 0.25, so red 200 in c4 and
  // red 0 in c5 blend to 150.
  const double e = std::max(level, -60.0) / -60.0;
  uint32_t out = 0;
  for (int sh = 16; sh >= 0; sh -= 8) {
    const double a = (c4 >> sh) & 0xFF, b = (c5 >> sh) & 0xFF;
    out |= uint32_t(std::lround((1 - e) * a + e * b)) << sh;
  }
  return out;
}

uint16_t Af_Rgb565(uint32_t rgb) {
  const uint32_t r = (rgb >> 19) & 0x1F, g = (rgb >> 11) & 0x1F, b = (rgb >> 3) & 0x1F;
  // Green goes into bits 6 to 10 and bit 5 stays clear, so white 0xFFFFFF becomes 0xFFDF.
  return uint16_t((r << 11) | (g << 6) | b);
}

const AfText kAfStripLabels[11] = {
    {13, 7, "AUDIO"}, {88, 7, "SCOPE"},    {23, 31, "SCAN"},  {84, 31, "MODE"},  {189, 31, "SOURCE"}, {318, 31, "ATT"},
    {410, 7, "OSCILLO"}, {515, 7, "SCOPE"}, {454, 31, "LEVEL"}, {626, 31, "SWEEP"}, {701, 31, "TIME"},
};

int Af_StripValues(const IndAfCtrl* c, AfText out[5]) {
  static const char* kMode[] = {"NORMAL", "WF-1", "WF-2"};
  static const char* kSrc[] = {"VFO-A", "VFO-B", "EXT"};
  static const char* kAtt[] = {"0 dB", "10 dB", "20 dB"};
  static const char* kLevel[] = {"1.0 V", "0.3 V", "0.1 V"};
  int n = 0;
  // A value is written only for a code in 0..2 or one of the five sweep times; n counts the
  // entries written, at most five.
  if (c->spectrum_mode >= 0 && c->spectrum_mode < 3) out[n++] = {40, 67, kMode[c->spectrum_mode]};
  if (c->source >= 0 && c->source < 3) out[n++] = {190, 67, kSrc[c->source]};
  if (c->spectrum_att >= 0 && c->spectrum_att < 3) out[n++] = {c->spectrum_att == 0 ? 325 : 316, 67, kAtt[c->spectrum_att]};
  if (c->waveform_level >= 0 && c->waveform_level < 3) out[n++] = {454, 67, kLevel[c->waveform_level]};
  switch (c->waveform_sweep_ms) {
    case 10: out[n++] = {644, 67, "10 ms"}; break;
    case 30: out[n++] = {644, 67, "30 ms"}; break;
    case 100: out[n++] = {635, 67, "100 ms"}; break;
    case 300: out[n++] = {635, 67, "300 ms"}; break;
    case 1000: out[n++] = {626, 67, "1 s"}; break;
    default: break;
  }
  return n;
}

}  // namespace af
