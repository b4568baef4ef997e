#include "ctrlmain/audio/core/AfFft.h"

#include <cmath>

#include "ctrlmain/audio/core/AfFftPasses.h"

namespace af {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

void setup_window(int type, double* w, int n, double scale) {
  const double d = n > 1 ? double(n - 1) : 1.0;
  for (int i = 0; i < n; ++i) {
    const double a = kTwoPi * i / d;
    double v;
    switch (type) {
      case WIN_HANN: v = (1.0 - std::cos(a)) * 0.5; break;
      case WIN_HAMMING: v = 0.54 - 0.46 * std::cos(a); break;
      case WIN_BLACKMAN: v = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a); break;
      case WIN_BLACKMAN_HARRIS:
        v = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
        break;
      default: v = 1.0; break;
    }
    w[i] = scale * v;
  }
}

void setup_wtbl(double* t, int n) {
  for (int j = 0; j < n / 2; ++j) {
    t[2 * j] = std::cos(-kTwoPi * j / n);
    t[2 * j + 1] = std::sin(-kTwoPi * j / n);
  }
}

void setup_btbl(int32_t* t, int n) {
  if (n <= 0) return;
  t[0] = 0;
  for (int a = 1, b = n / 2; a < n; a <<= 1, b >>= 1)
    for (int i = 0; i < a; ++i) t[a + i] = t[i] + b;
}

void fft_f(double* d, int n, const double* /*table*/) {
  // Decimation in frequency with half sizes h = n/2 ... 1 and twiddle
  // strides s = 1, 2, ...: x' = x + y, y' = (x - y) * exp(-2 pi i k s / n),
  // the twiddle that the 2n-point table of setup_wtbl holds at entry 2ks.
  // The passes take the same values from a plan per size, laid out for them
  // (AfFftPasses.h).  Output in bit-reversed order.  Sizes other than powers
  // of two up to 4096 are left untouched.
  if (n <= 0 || n > (1 << AF_FFT_MAX_LOG2) || (n & (n - 1)) != 0) return;
  int log2n = 0;
  while ((1 << log2n) < n) ++log2n;
  Af_FftPasses(d, log2n);
}

void rfft(double* data, int m, const double* table) {
  const int n = (m < 0 ? -m : m) / 2;
  fft_f(data, n, table);
}

void Af_RealSpectrum(const double* z, const int32_t* btbl, const double* wtbl, double* mag) {
  const int N = AF_FFT_COMPLEX;
  mag[0] = 0.0;
  for (int k = 1; k < N; ++k) {
    const double* R = z + 2 * btbl[k];
    const double* Q = z + 2 * btbl[N - k];
    const double c = wtbl[2 * k], s = wtbl[2 * k + 1];
    const double A = (Q[0] - R[0]) / 2, B = (-Q[1] - R[1]) / 2;
    const double C = A * c - B * s, D = B * c + A * s;
    const double M = (Q[0] + R[0]) / 2, F = (R[1] - Q[1]) / 2;
    mag[k] = std::sqrt((M - D) * (M - D) + (F + C) * (F + C)) / N;
    // Bin N-k is written again from the mirrored pair; both formulas agree.
    mag[N - k] = std::sqrt((M + D) * (M + D) + (F - C) * (F - C)) / N;
  }
}

int Af_BinColumn(int bin) { return int(bin * AF_HZ_PER_BIN / AF_HZ_PER_COLUMN); }

void Af_Columns(const double* mag, double* out) {
  double sum[AF_SPEC_COLUMNS] = {};
  int count[AF_SPEC_COLUMNS] = {};
  for (int b = 1; b < AF_FFT_COMPLEX; ++b) {
    const int col = Af_BinColumn(b);
    if (col >= AF_SPEC_COLUMNS) break;  // columns only grow with the bin
    sum[col] += mag[b];
    ++count[col];
  }
  for (int c = 0; c < AF_SPEC_COLUMNS; ++c) {
    if (c < AF_SPEC_FIRST_COLUMN || count[c] == 0 || sum[c] <= 0.0)
      out[c] = AF_SPEC_FLOOR_DB;
    else
      out[c] = 20.0 * std::log10(sum[c] / count[c]);
  }
}

void Ind_AreaC_Af_CalcSpectrum(double* fft, const int32_t* btbl, const double* wtbl, double* out) {
  double mag[AF_FFT_COMPLEX];
  rfft(fft, AF_FFT_POINTS, wtbl);
  Af_RealSpectrum(fft, btbl, wtbl, mag);
  Af_Columns(mag, out);
}

}  // namespace af
