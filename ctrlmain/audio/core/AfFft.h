// Spectrum arithmetic of the audio scope: analysis window, twiddle and
// bit-reversal tables, the radix-2 complex FFT (decimation in frequency,
// output in bit-reversed order), the real-input transform and the mapping of
// the 1024 bins of a 2048-sample block onto the 180 display columns in dB.
// Pure; callers own every buffer.  The transform allocates nothing per call
// (its twiddle plans are made once, at the first call: AfFftPasses.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace af {

constexpr int AF_FFT_POINTS = 2048;           // real samples per spectrum
constexpr int AF_FFT_COMPLEX = 1024;          // complex values transformed
constexpr int AF_SPEC_COLUMNS = 180;          // display columns, 0..4000 Hz
constexpr int AF_SPEC_FIRST_COLUMN = 4;       // columns 0..3 are not drawn
constexpr double AF_HZ_PER_BIN = 10.7666015625;
constexpr double AF_HZ_PER_COLUMN = 22.22222222222222;
constexpr double AF_WINDOW_SCALE = 0.000030517578125;  // 2^-15
constexpr double AF_SPEC_FLOOR_DB = -80.0;

enum WindowType : int { WIN_HANN = 1, WIN_HAMMING = 2, WIN_BLACKMAN = 3, WIN_BLACKMAN_HARRIS = 4 };

// n values of the given window times scale (any other type: the scale alone).
void setup_window(int type, double* values, int n, double scale);
// n/2 complex values (re, im pairs): entry j = exp(-2 pi i j / n).
void setup_wtbl(double* table, int n);
// Bit-reversed index of every position 0..n-1 (n a power of two).
void setup_btbl(int32_t* table, int n);
// In place on n complex values; table built by setup_wtbl for 2n points.
// n is a power of two up to 4096; any other n leaves the data as it is.
void fft_f(double* data, int n, const double* table);
// |m|/2 complex values made of m real samples (even: real, odd: imaginary).
void rfft(double* data, int m, const double* table);

// Magnitudes of bins 1..1023 of a real 2048-sample block whose transform by
// rfft is in fft (bit-reversed order, read through btbl).  mag[0] is 0.
void Af_RealSpectrum(const double* fft, const int32_t* btbl, const double* wtbl, double* mag1024);
// Display column of bin b; values above 179 are dropped by the caller.
int Af_BinColumn(int bin);
// The 180 dB values of one moment from the bin magnitudes (columns 0..3 are
// set to the floor and never drawn).
void Af_Columns(const double* mag1024, double* out180);

// Whole computation of one spectrum from 2048 windowed samples (scratch: the
// FFT buffer of 2048 doubles, overwritten).
void Ind_AreaC_Af_CalcSpectrum(double* fft_buffer, const int32_t* btbl, const double* wtbl,
                               double* out180);

}  // namespace af
