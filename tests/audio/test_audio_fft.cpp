// Spectrum arithmetic: the transform against a direct DFT, the real-input
// split, known tones on the display columns, and the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ctrlmain/audio/core/AfFft.h"

using namespace af;

namespace {

struct Tables {
  std::vector<double> w = std::vector<double>(AF_FFT_POINTS);  // 1024 complex
  std::vector<int32_t> b = std::vector<int32_t>(AF_FFT_COMPLEX);
  std::vector<double> win = std::vector<double>(AF_FFT_POINTS);
  Tables() {
    setup_wtbl(w.data(), AF_FFT_POINTS);
    setup_btbl(b.data(), AF_FFT_COMPLEX);
    setup_window(WIN_HANN, win.data(), AF_FFT_POINTS, AF_WINDOW_SCALE);
  }
};

// |X[k]| / 1024 of 2048 real samples by the definition.
std::vector<double> DirectMagnitudes(const std::vector<double>& x) {
  const int n = AF_FFT_POINTS;
  std::vector<double> m(AF_FFT_COMPLEX);
  for (int k = 1; k < AF_FFT_COMPLEX; ++k) {
    long double re = 0, im = 0;
    for (int t = 0; t < n; ++t) {
      const long double a = -2.0L * 3.141592653589793238462643L * k * t / n;
      re += x[size_t(t)] * cosl(a);
      im += x[size_t(t)] * sinl(a);
    }
    m[size_t(k)] = double(sqrtl(re * re + im * im) / AF_FFT_COMPLEX);
  }
  return m;
}

std::vector<double> Spectrum(const Tables& t, std::vector<double> x, std::vector<double>* mag = nullptr) {
  for (int i = 0; i < AF_FFT_POINTS; ++i) x[size_t(i)] *= t.win[size_t(i)];
  std::vector<double> cols(AF_SPEC_COLUMNS);
  std::vector<double> m(AF_FFT_COMPLEX);
  std::vector<double> buf = x;
  rfft(buf.data(), AF_FFT_POINTS, t.w.data());
  Af_RealSpectrum(buf.data(), t.b.data(), t.w.data(), m.data());
  Af_Columns(m.data(), cols.data());
  if (mag) *mag = m;
  return cols;
}

std::vector<double> Tone(std::initializer_list<double> hz, double amp = 16000.0) {
  std::vector<double> x(AF_FFT_POINTS, 0.0);
  for (double f : hz)
    for (int i = 0; i < AF_FFT_POINTS; ++i) x[size_t(i)] += amp * std::sin(2 * M_PI * f * i / 22050.0);
  return x;
}

int ArgMax(const std::vector<double>& v, int from, int to) {
  int best = from;
  for (int i = from; i < to; ++i)
    if (v[size_t(i)] > v[size_t(best)]) best = i;
  return best;
}

}  // namespace

TEST(AudioFft, TablesAreWhatTheTransformNeeds) {
  Tables t;
  // Bit reversal of 10 bits.
  for (int i : {0, 1, 2, 3, 511, 512, 1000, 1023}) {
    int r = 0;
    for (int bit = 0; bit < 10; ++bit)
      if (i & (1 << bit)) r |= 1 << (9 - bit);
    EXPECT_EQ(t.b[size_t(i)], r) << i;
  }
  EXPECT_DOUBLE_EQ(t.w[0], 1.0);
  EXPECT_NEAR(t.w[2 * 512 + 1], -1.0, 1e-15);  // exp(-i pi/2)
  EXPECT_DOUBLE_EQ(t.win[0], 0.0);
  EXPECT_NEAR(t.win[1023], AF_WINDOW_SCALE, 1e-9);  // middle of the Hann window
  EXPECT_NEAR(t.win[2047], 0.0, 1e-20);
}

TEST(AudioFft, RealSpectrumMatchesTheDefinitionOnRandomInput) {
  Tables t;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> x(AF_FFT_POINTS);
  for (double& v : x) v = u(rng);
  std::vector<double> buf = x, mag(AF_FFT_COMPLEX);
  rfft(buf.data(), AF_FFT_POINTS, t.w.data());
  Af_RealSpectrum(buf.data(), t.b.data(), t.w.data(), mag.data());
  const std::vector<double> ref = DirectMagnitudes(x);
  double worst = 0;
  for (int k = 1; k < AF_FFT_COMPLEX; ++k)
    worst = std::max(worst, std::fabs(mag[size_t(k)] - ref[size_t(k)]) / std::max(ref[size_t(k)], 1e-3));
  EXPECT_LT(worst, 1e-9);
}

TEST(AudioFft, TonesLandOnTheirColumns) {
  Tables t;
  // 1 kHz falls between bins 92 and 93: columns 44 and 45.
  std::vector<double> mag;
  const std::vector<double> one = Spectrum(t, Tone({1000.0}), &mag);
  const int bin = ArgMax(mag, 1, AF_FFT_COMPLEX);
  EXPECT_TRUE(bin == 92 || bin == 93) << bin;
  const int col = ArgMax(one, AF_SPEC_FIRST_COLUMN, AF_SPEC_COLUMNS);
  EXPECT_TRUE(col == 44 || col == 45) << col;
  EXPECT_GT(one[size_t(col)], one[20] + 40.0);

  // Two tones: two separate peaks, the valley between them far below.
  const std::vector<double> two = Spectrum(t, Tone({700.0, 2100.0}));
  const int a = ArgMax(two, AF_SPEC_FIRST_COLUMN, 60);
  const int b = ArgMax(two, 80, AF_SPEC_COLUMNS);
  EXPECT_EQ(a, Af_BinColumn(int(std::lround(700.0 / AF_HZ_PER_BIN))));
  EXPECT_NEAR(b, 2100.0 / AF_HZ_PER_COLUMN, 1.0);
  EXPECT_GT(two[size_t(a)], two[70] + 40.0);
  EXPECT_GT(two[size_t(b)], two[70] + 40.0);
}

TEST(AudioFft, SilenceIsTheFloorAndUnusedColumnsStayThere) {
  Tables t;
  const std::vector<double> cols = Spectrum(t, std::vector<double>(AF_FFT_POINTS, 0.0));
  for (double v : cols) EXPECT_EQ(v, AF_SPEC_FLOOR_DB);
  const std::vector<double> tone = Spectrum(t, Tone({300.0}));
  for (int c = 0; c < AF_SPEC_FIRST_COLUMN; ++c) EXPECT_EQ(tone[size_t(c)], AF_SPEC_FLOOR_DB);
  // The last column holds bins up to 4000 Hz; no bin above it is counted.
  EXPECT_EQ(Af_BinColumn(371), 179);
  EXPECT_GT(Af_BinColumn(372), 179);
}
