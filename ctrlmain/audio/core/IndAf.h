// The audio scope's control record: the radio's scope settings, the sample
// ring filled by the sampling thread, sweep and spectrum bookkeeping, and the
// interpolated sample access used by the oscilloscope.  Pure: the sampling
// thread and the drawing live outside; this holds no descriptors.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "ctrlmain/audio/core/AfFft.h"

namespace af {

constexpr int AF_RING_BYTES = 0x18000;                  // 98 304
constexpr int AF_RING_FRAMES = AF_RING_BYTES / 4;       // 24 576 stereo frames
constexpr int AF_BLOCK_BYTES = 2048;                    // one read, 512 frames
constexpr int AF_SPEC_ROWS = 222;                       // waterfall history
constexpr int AF_SWEEP_POINTS = 360;
constexpr double AF_RATE = 22050.0;
constexpr double AF_BLOCK_SECONDS = 0.023219954648526078;  // 512 frames at 22 050 Hz

// Spectrum modes (S1 bits 7-6), sources (bits 1-0), attenuator (5-4), level (3-2).
enum AfMode : int { AF_MODE_NORMAL = 0, AF_MODE_WF1 = 1, AF_MODE_WF2 = 2 };
enum AfSource : int { AF_SRC_VFOA = 0, AF_SRC_VFOB = 1, AF_SRC_EXT = 2 };

struct AfPoint {
  int16_t x, y;
};

struct IndAfCtrl {
  // Settings taken from the radio's status bytes.
  int spectrum_mode = 0, source = 0, spectrum_att = 0, waveform_level = 0;
  int waveform_sweep_ms = 10;
  // The ring and what has been announced of it.
  std::vector<uint8_t> ring;          // AF_RING_BYTES while sampling
  int current_offset = 0;             // bytes, just past the newest announced data
  std::atomic<int> block_counter{0};
  // Transform buffers and tables.
  std::vector<double> window, fft, wtbl, spectrum;  // spectrum: 222 rows x 180
  std::vector<int32_t> btbl;
  int spectrum_pos = 0, spectrum_count = 0;
  bool clear_spectrum = true, clear_wnd = true;
  int draw3d_counter = 0;
  double waveform_timer = 0, spectrum_timer = 0;
  // Oscilloscope sweep.
  int sweep_state = -1, sweep_pos = 0;
  double sweep_pos_d = 0;
  int waveform_count = 0;
  AfPoint points[AF_SWEEP_POINTS] = {};
};

// Zero the record (sweep 10 ms, clear-window flag set).
void Ind_Af_Data_Init(IndAfCtrl* c);
// Buffers and tables for sampling; and their release.
void Ind_Af_Buffers_Alloc(IndAfCtrl* c);
void Ind_Af_Buffers_Free(IndAfCtrl* c);

// Setters: 1 when the value changed.
int Ind_Af_SetSpectrumMode(IndAfCtrl* c, int mode);
int Ind_Af_SetSource(IndAfCtrl* c, int src);
int Ind_Af_SetSpectrumAtt(IndAfCtrl* c, int att);
int Ind_Af_SetWaveformLevel(IndAfCtrl* c, int level);
// Sweep code (S2 bits 7-4 in place: 0x00..0x40); other codes change nothing.
int Ind_Af_SetWaveformSweep(IndAfCtrl* c, int code);
// S1 and S2 of the radio's audio-scope status; 1 when anything changed.
int Ind_Af_SetFromStatus(IndAfCtrl* c, uint8_t s1, uint8_t s2);

inline bool Ind_Af_IsSpectrum3dMode(const IndAfCtrl* c) { return c->spectrum_mode == 1 || c->spectrum_mode == 2; }
inline bool Ind_Af_IsSpectrum3dHigh(const IndAfCtrl* c) { return c->spectrum_mode == 2; }
inline int Ind_Af_GetChannel(const IndAfCtrl* c) { return c->source == AF_SRC_EXT ? 1 : 0; }
inline double Ind_Af_GetWaveformSweepD(const IndAfCtrl* c) { return c->waveform_sweep_ms / 1000.0; }

// Sweep bookkeeping.
inline void Ind_Af_InvalidateSweep(IndAfCtrl* c) { c->sweep_state = -1; }
inline bool Ind_Af_IsNeedInitSweep(const IndAfCtrl* c) { return c->sweep_state < 0; }
inline bool Ind_Af_IsAvailableSweep(const IndAfCtrl* c) { return c->sweep_state > 0; }
void Ind_Af_ResetSweep(IndAfCtrl* c);
void Ind_Af_StepSweepCount(IndAfCtrl* c, int n);
void Ind_Af_InitWaveformPt(IndAfCtrl* c);
void Ind_Af_SetWaveformCount(IndAfCtrl* c, int n);

// Spectrum bookkeeping.
void Ind_Af_ResetSpectrumPos(IndAfCtrl* c);
void Ind_Af_UpdateSpectrumPos(IndAfCtrl* c);
bool Ind_Af_Count3dDraw(IndAfCtrl* c);
bool Ind_Af_UpdateWaveformTimer(IndAfCtrl* c, double dt);
bool Ind_Af_UpdateSpectrumTimer(IndAfCtrl* c, double dt);

// Sample of the selected channel at frame position x (negative down to
// -24 576 x 4 allowed), interpolated between frames.
double Ind_Af_GetData(const IndAfCtrl* c, double x);
// Minimum and maximum of the selected channel over (a, b] in frames.
void Ind_Af_GetDataRange(const IndAfCtrl* c, double a, double b, int* min, int* max);
// The newest 2048 frames ending at the current offset, windowed, into fft.
void Ind_Af_LoadSpectrumInput(IndAfCtrl* c);
// One spectrum into the row at the current position (dB per column).
double* Ind_Af_ComputeSpectrum(IndAfCtrl* c);

// Where the sampling thread writes next and how much it may read there: a
// read never runs past the end of the ring.
int Ind_Af_ReadLimit(int write_offset);

}  // namespace af
