/*
 * Implements the scope record's operations: reset and buffer setup, the setters fed from the
 * radio's status bytes, the sweep and spectrum counters, the frame timers and sample access on the
 * ring. Each setter resets the spectrum position or invalidates the sweep, depending on what the
 * new setting affects; an invalidated sweep makes the next Af_LongSweep start afresh. Sample reads
 * check the ring's size first, so they return 0 before Ind_Af_Buffers_Alloc and after
 * Ind_Af_Buffers_Free, and they wrap any frame position into the ring.
 */
#include "ctrlmain/audio/core/IndAf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace af {

void Ind_Af_Data_Init(IndAfCtrl* c) {
  c->spectrum_mode = c->source = c->spectrum_att = c->waveform_level = 0;
  c->waveform_sweep_ms = 10;
  c->ring.clear();
  c->current_offset = 0;
  c->block_counter = 0;
  c->spectrum_pos = c->spectrum_count = 0;
  c->clear_spectrum = true;
  c->clear_wnd = true;
  c->draw3d_counter = 0;
  c->waveform_timer = c->spectrum_timer = 0;
  c->sweep_state = -1;
  c->sweep_pos = 0;
  c->sweep_pos_d = 0;
  c->waveform_count = 0;
  memset(c->points, 0, sizeof c->points);
}

void Ind_Af_Buffers_Alloc(IndAfCtrl* c) {
  c->wtbl.assign(AF_FFT_POINTS, 0.0);
  c->btbl.assign(AF_FFT_COMPLEX, 0);
  c->window.assign(AF_FFT_POINTS, 0.0);
  // The tables are built here, before any spectrum is computed; the spectrum rows start at the
  // floor level, so unfilled rows read as floor.
  setup_wtbl(c->wtbl.data(), AF_FFT_POINTS);
  setup_btbl(c->btbl.data(), AF_FFT_COMPLEX);
  setup_window(WIN_HANN, c->window.data(), AF_FFT_POINTS, AF_WINDOW_SCALE);
  c->fft.assign(AF_FFT_POINTS, 0.0);
  c->spectrum.assign(size_t(AF_SPEC_ROWS) * AF_SPEC_COLUMNS, AF_SPEC_FLOOR_DB);
  // Ind_Af_GetData and Ind_Af_GetDataRange read only while the ring has exactly this size.
  c->ring.assign(AF_RING_BYTES, 0);
  c->current_offset = 0;
  c->block_counter = 0;
  c->sweep_state = -1;
  c->clear_wnd = true;
  Ind_Af_ResetSpectrumPos(c);
}

void Ind_Af_Buffers_Free(IndAfCtrl* c) {
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<uint8_t>().swap(c->ring);
  std::vector<double>().swap(c->fft);
  std::vector<double>().swap(c->spectrum);
  std::vector<double>().swap(c->window);
}

int Ind_Af_SetSpectrumMode(IndAfCtrl* c, int v) {
  if (c->spectrum_mode == v) return 0;
  c->spectrum_mode = v;
  Ind_Af_ResetSpectrumPos(c);
  return 1;
}
int Ind_Af_SetSource(IndAfCtrl* c, int v) {
  if (c->source == v) return 0;
  // A new source changes both the trace and the spectrum, so both are reset; the level affects
  // only the trace, and the mode and attenuator only the spectrum.
  c->source = v;
  Ind_Af_ResetSpectrumPos(c);
  Ind_Af_InvalidateSweep(c);
  return 1;
}
int Ind_Af_SetSpectrumAtt(IndAfCtrl* c, int v) {
  if (c->spectrum_att == v) return 0;
  c->spectrum_att = v;
  Ind_Af_ResetSpectrumPos(c);
  return 1;
}
int Ind_Af_SetWaveformLevel(IndAfCtrl* c, int v) {
  if (c->waveform_level == v) return 0;
  c->waveform_level = v;
  Ind_Af_InvalidateSweep(c);
  return 1;
}
int Ind_Af_SetWaveformSweep(IndAfCtrl* c, int code) {
  int ms;
  switch (code) {
    case 0x00: ms = 10; break;
    case 0x10: ms = 30; break;
    case 0x20: ms = 100; break;
    case 0x30: ms = 300; break;
    case 0x40: ms = 1000; break;
    default: return 0;
  }
  if (c->waveform_sweep_ms == ms) return 0;
  c->waveform_sweep_ms = ms;
  Ind_Af_InvalidateSweep(c);
  return 1;
}

int Ind_Af_SetFromStatus(IndAfCtrl* c, uint8_t s1, uint8_t s2) {
  int changed = 0;
  // All five setters run, because |= does not short-circuit; for example S1 0x96 gives mode 2,
  // attenuator 1, level 1 and source 2.
  changed |= Ind_Af_SetSpectrumMode(c, (s1 >> 6) & 3);
  changed |= Ind_Af_SetSource(c, s1 & 3);
  changed |= Ind_Af_SetSpectrumAtt(c, (s1 >> 4) & 3);
  changed |= Ind_Af_SetWaveformLevel(c, (s1 >> 2) & 3);
  changed |= Ind_Af_SetWaveformSweep(c, s2 & 0xF0);
  return changed;
}

void Ind_Af_ResetSweep(IndAfCtrl* c) {
  c->sweep_state = 0;
  c->sweep_pos = 0;
}
// A count of 360 points restarts the state at 0; any other count advances it by one.
void Ind_Af_StepSweepCount(IndAfCtrl* c, int n) { c->sweep_state = n == AF_SWEEP_POINTS ? 0 : c->sweep_state + 1; }
void Ind_Af_InitWaveformPt(IndAfCtrl* c) {
  for (int i = 0; i < AF_SWEEP_POINTS; ++i) c->points[i] = AfPoint{int16_t(415 + i), 112};
  c->waveform_count = 0;
}
// The count only grows, to the furthest column drawn, until Ind_Af_InitWaveformPt clears it.
void Ind_Af_SetWaveformCount(IndAfCtrl* c, int n) { c->waveform_count = std::max(c->waveform_count, n); }

void Ind_Af_ResetSpectrumPos(IndAfCtrl* c) {
  c->spectrum_pos = 0;
  c->spectrum_count = 0;
  c->clear_spectrum = true;
  c->draw3d_counter = 0;
}
void Ind_Af_UpdateSpectrumPos(IndAfCtrl* c) {
  // In WF-2 the row advances by two and wraps over the 222 rows (221 + 2 gives 1); the filled
  // count stops at 222.
  const int step = c->spectrum_mode == AF_MODE_WF2 ? 2 : 1;
  c->spectrum_pos = (c->spectrum_pos + step) % AF_SPEC_ROWS;
  c->spectrum_count = std::min(c->spectrum_count + step, AF_SPEC_ROWS);
}
bool Ind_Af_Count3dDraw(IndAfCtrl* c) {
  c->draw3d_counter = (c->draw3d_counter + 1) % 3;
  return c->draw3d_counter == 0;
}
bool Ind_Af_UpdateWaveformTimer(IndAfCtrl* c, double dt) {
  c->waveform_timer += dt;
  if (c->waveform_timer < 0.04) return false;
  // Any time over the period is dropped rather than carried into the next period.
  c->waveform_timer = 0;
  return true;
}
bool Ind_Af_UpdateSpectrumTimer(IndAfCtrl* c, double dt) {
  c->spectrum_timer += dt;
  if (c->spectrum_timer < (Ind_Af_IsSpectrum3dMode(c) ? 0.02 : 0.04)) return false;
  c->spectrum_timer = 0;
  return true;
}

namespace {
inline int Sample(const IndAfCtrl* c, int frame) {
  // Each frame is 4 bytes holding two little-endian 16-bit samples; the external source reads the
  // second.
  const uint8_t* p = c->ring.data() + size_t(frame) * 4 + size_t(Ind_Af_GetChannel(c)) * 2;
  return int16_t(uint16_t(p[0] | (p[1] << 8)));
}
// Frame index in the ring of a position that may be negative (down to
// -4 rings) or beyond the end.
inline int Wrap(long long f) {
  // % keeps the sign of a negative operand, so the ring length is added back.
  long long m = f % AF_RING_FRAMES;
  return int(m < 0 ? m + AF_RING_FRAMES : m);
}
}  // namespace

double Ind_Af_GetData(const IndAfCtrl* c, double x) {
  if (c->ring.size() != size_t(AF_RING_BYTES) || !std::isfinite(x)) return 0.0;
  // Adding AF_RING_BYTES, four rings of frames, makes positions down to -4 rings non-negative, so
  // trunc acts as floor; x = -0.25 weights frame 24575 by 0.25 and frame 0 by 0.75.
  const double y = x + AF_RING_BYTES;
  const double t = std::trunc(y);
  const int i = Wrap((long long)t);
  const double f = y - t;
  if (f == 0.0) return Sample(c, i);
  return (1.0 - f) * Sample(c, i) + f * Sample(c, (i + 1) % AF_RING_FRAMES);
}

void Ind_Af_GetDataRange(const IndAfCtrl* c, double a, double b, int* mn, int* mx) {
  *mn = 32767;
  *mx = -32768;
  if (c->ring.size() != size_t(AF_RING_BYTES) || !std::isfinite(a) || !std::isfinite(b)) return;
  // The +1 leaves frame a out, so the range is (a, b]; if b is not past a, the loop is empty and
  // mn stays above mx.
  long long from = (long long)std::trunc(a + AF_RING_BYTES) + 1;
  const long long to = (long long)std::trunc(b + AF_RING_BYTES);
  // Never more than one ring's worth, whatever the caller passes.
  if (to - from >= AF_RING_FRAMES) from = to - AF_RING_FRAMES + 1;
  for (long long f = from; f <= to; ++f) {
    const int s = Sample(c, Wrap(f));
    *mn = std::min(*mn, s);
    *mx = std::max(*mx, s);
  }
}

void Ind_Af_LoadSpectrumInput(IndAfCtrl* c) {
  const int end = (c->current_offset / 4) % AF_RING_FRAMES;
  for (int i = 0; i < AF_FFT_POINTS; ++i) {
    // window[0] meets the oldest of the AF_FFT_POINTS frames, and the last window value meets the
    // frame just before the current offset.
    const int frame = Wrap((long long)end - AF_FFT_POINTS + i);
    c->fft[size_t(i)] = Sample(c, frame) * c->window[size_t(i)];
  }
}

double* Ind_Af_ComputeSpectrum(IndAfCtrl* c) {
  // The row position is not advanced here; Ind_Af_UpdateSpectrumPos does that.
  double* row = c->spectrum.data() + size_t(c->spectrum_pos) * AF_SPEC_COLUMNS;
  Ind_Af_LoadSpectrumInput(c);
  Ind_AreaC_Af_CalcSpectrum(c->fft.data(), c->btbl.data(), c->wtbl.data(), row);
  return row;
}

int Ind_Af_ReadLimit(int write_offset) {
  if (write_offset < 0 || write_offset >= AF_RING_BYTES) return 0;
  // For example, a write offset of 97280 allows 1024 bytes, the space left before the ring's end.
  return std::min(AF_BLOCK_BYTES, AF_RING_BYTES - write_offset);
}

}  // namespace af
