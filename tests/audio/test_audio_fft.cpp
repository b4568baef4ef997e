// Spectrum arithmetic: the transform against a direct DFT, the real-input
// split, known tones on the display columns, and the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ctrlmain/audio/core/AfFft.h"

using namespace af;

namespace {

// Bundles the three tables the real transform needs, built once per test: twiddles, bit-reversal
// indexes and the window. The bit-reversal test below shows that AF_FFT_COMPLEX is 1024 (10-bit
// indexes).
struct Tables {
  std::vector<double> w = std::vector<double>(AF_FFT_POINTS);  // 1024 complex
  std::vector<int32_t> b = std::vector<int32_t>(AF_FFT_COMPLEX);
  std::vector<double> win = std::vector<double>(AF_FFT_POINTS);
  Tables() {
    setup_wtbl(w.data(), AF_FFT_POINTS);
    setup_btbl(b.data(), AF_FFT_COMPLEX);
    // The window is scaled so that its middle equals AF_WINDOW_SCALE and both ends are zero, as
    // the first test checks.
    setup_window(WIN_HANN, win.data(), AF_FFT_POINTS, AF_WINDOW_SCALE);
  }
};

// |X[k]| / 1024 of 2048 real samples by the definition.
std::vector<double> DirectMagnitudes(const std::vector<double>& x) {
  // Sums in long double, so that the reference error stays well below the 1e-9 the comparison
  // allows.
  const int n = AF_FFT_POINTS;
  std::vector<double> m(AF_FFT_COMPLEX);
  // Bin 0 is skipped and stays 0, matching the comparison, which also starts at k = 1.
  for (int k = 1; k < AF_FFT_COMPLEX; ++k) {
    long double re = 0, im = 0;
    for (int t = 0; t < n; ++t) {
      const long double a = -2.0L * 3.141592653589793238462643L * k * t / n;
      re += x[size_t(t)] * cosl(a);
      im += x[size_t(t)] * sinl(a);
    }
    // Dividing by AF_FFT_COMPLEX puts the result on the same scale as Af_RealSpectrum's output.
    m[size_t(k)] = double(sqrtl(re * re + im * im) / AF_FFT_COMPLEX);
  }
  return m;
}

// The window is applied first, then the packed real FFT. Af_RealSpectrum unpacks it into
// magnitudes using the bit-reversal and twiddle tables, and Af_Columns folds those bins into
// display columns. x is taken by value, so the caller's samples are left untouched; mag, when
// given, receives the per-bin magnitudes.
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

// The sample rate is 22050 Hz and each tone adds its own amplitude, so two tones can peak at
// 32000.
std::vector<double> Tone(std::initializer_list<double> hz, double amp = 16000.0) {
  std::vector<double> x(AF_FFT_POINTS, 0.0);
  for (double f : hz)
    for (int i = 0; i < AF_FFT_POINTS; ++i) x[size_t(i)] += amp * std::sin(2 * M_PI * f * i / 22050.0);
  return x;
}

// Position of value k in the output of an n-point fft_f.
int BitReversed(int k, int n) {
  int r = 0;
  // The loop runs log2(n) times, moving the low bit of k into r each time. For example, k = 1 and
  // n = 8 gives r = 1, then 2, then 4. When n = 1 the result is 0.
  for (int b = 1; b < n; b <<= 1, k >>= 1) r = (r << 1) | (k & 1);
  return r;
}

// The n-point DFT of x (re, im pairs) by the definition, in natural order.
std::vector<double> DirectDft(const std::vector<double>& x, int n) {
  // The n roots of unity are precomputed once, so each term reads an exact table entry instead of
  // a growing angle.
  std::vector<long double> c(static_cast<size_t>(n)), s(static_cast<size_t>(n));
  for (int m = 0; m < n; ++m) {
    const long double a = -2.0L * 3.141592653589793238462643L * m / n;
    c[size_t(m)] = cosl(a);
    s[size_t(m)] = sinl(a);
  }
  std::vector<double> out(size_t(2 * n));
  for (int k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    // m steps by k modulo n, so it always equals k*t mod n.
    for (int t = 0, m = 0; t < n; ++t, m = (m + k) % n) {
      const long double xr = x[size_t(2 * t)], xi = x[size_t(2 * t + 1)];
      // This is the complex product (xr + i xi)(c + i s).
      re += xr * c[size_t(m)] - xi * s[size_t(m)];
      im += xr * s[size_t(m)] + xi * c[size_t(m)];
    }
    out[size_t(2 * k)] = double(re);
    out[size_t(2 * k + 1)] = double(im);
  }
  return out;
}

// Returns the first index of the largest value in [from, to). Ties keep the earlier index, and an
// empty range returns from.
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
  // Both ends of the Hann window are zero.
  EXPECT_DOUBLE_EQ(t.win[0], 0.0);
  EXPECT_NEAR(t.win[1023], AF_WINDOW_SCALE, 1e-9);  // middle of the Hann window
  EXPECT_NEAR(t.win[2047], 0.0, 1e-20);
}

TEST(AudioFft, ComplexTransformOfEverySizeMatchesTheDefinition) {
  // Every power of two up to the largest size, on a buffer that is not
  // aligned beyond a double, with the caller's table as setup_wtbl makes it.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 1; n <= 4096; n *= 2) {
    SCOPED_TRACE(n);
    std::vector<double> w(size_t(2 * n));
    // The table size is a count of doubles, so 2n holds n complex entries.
    setup_wtbl(w.data(), 2 * n);
    std::vector<double> x(size_t(2 * n));
    for (double& v : x) v = u(rng);
    // Sentinels of 7.0 sit on both sides, and the data starts one double in, so the buffer is
    // misaligned. The two front/back checks catch any write outside the n points.
    std::vector<double> buf(size_t(2 * n + 2), 7.0);
    std::copy(x.begin(), x.end(), buf.begin() + 1);
    fft_f(buf.data() + 1, n, w.data());
    EXPECT_EQ(buf.front(), 7.0);
    EXPECT_EQ(buf.back(), 7.0);
    const std::vector<double> ref = DirectDft(x, n);
    double scale = 0, worst = 0;
    // Errors are measured relative to the largest reference magnitude, so small bins do not
    // inflate them.
    for (int k = 0; k < n; ++k) scale = std::max(scale, std::hypot(ref[size_t(2 * k)], ref[size_t(2 * k + 1)]));
    for (int k = 0; k < n; ++k) {
      // fft_f leaves bin k at its bit-reversed slot.
      const double* z = &buf[size_t(1 + 2 * BitReversed(k, n))];
      worst = std::max(worst, std::hypot(z[0] - ref[size_t(2 * k)], z[1] - ref[size_t(2 * k + 1)]) / scale);
    }
    EXPECT_LT(worst, 1e-13);
  }
}

TEST(AudioFft, ComplexTonesLandInTheirBins) {
  // A tone exp(2 pi i f t / n) of amplitude a is a n in bin f (stored at the
  // bit-reversed position) and nothing elsewhere.
  struct Case {
    int n, bin;
    double amp;
  } cases[] = {{1024, 0, 1.0}, {1024, 1, 0.5}, {1024, 93, 3.0}, {1024, 512, 1.0}, {1024, 1023, 2.0},
               {16, 5, 1.0},   {32, 31, 1.0},  {2048, 700, 1.0}, {8, 3, 1.0},    {4096, 4095, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " bin " << c.bin);
    std::vector<double> w(size_t(2 * c.n));
    setup_wtbl(w.data(), 2 * c.n);
    std::vector<double> x(size_t(2 * c.n));
    for (int t = 0; t < c.n; ++t) {
      // Reducing bin*t modulo n keeps the angle inside one turn, so large n loses no precision.
      const long double a = 2.0L * 3.141592653589793238462643L * ((long(c.bin) * t) % c.n) / c.n;
      x[size_t(2 * t)] = double(c.amp * cosl(a));
      x[size_t(2 * t + 1)] = double(c.amp * sinl(a));
    }
    fft_f(x.data(), c.n, w.data());
    const int at = BitReversed(c.bin, c.n);
    for (int k = 0; k < c.n; ++k) {
      const double mag = std::hypot(x[size_t(2 * k)], x[size_t(2 * k + 1)]);
      // The tolerance grows with n, like the magnitude itself. ASSERT on the empty bins stops at
      // the first leak instead of reporting thousands of them.
      if (k == at)
        EXPECT_NEAR(mag, c.amp * c.n, 1e-9 * c.n) << k;
      else
        ASSERT_NEAR(mag, 0.0, 1e-9 * c.n) << k;
    }
  }
}

TEST(AudioFft, SizesTheTransformCannotTakeLeaveTheDataAlone) {
  std::vector<double> w(2 * 8192);
  setup_wtbl(w.data(), 2 * 8192);
  // The sizes cover zero, negative, non-powers of two, and 8192. The table is large enough for
  // 8192, so that size is refused by size alone.
  for (int n : {0, -4, 3, 12, 1000, 8192}) {
    std::vector<double> x(2 * 8192);
    for (size_t i = 0; i < x.size(); ++i) x[i] = double(i);
    const std::vector<double> before = x;
    fft_f(x.data(), n, w.data());
    EXPECT_EQ(x, before) << n;
  }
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
  // The peak column must stand at least 40 above column 20, far from the tone.
  EXPECT_GT(one[size_t(col)], one[20] + 40.0);

  // Two tones: two separate peaks, the valley between them far below.
  const std::vector<double> two = Spectrum(t, Tone({700.0, 2100.0}));
  // Splitting the search at 60 and 80 finds each tone in its own range, and column 70 serves as
  // the valley between them.
  const int a = ArgMax(two, AF_SPEC_FIRST_COLUMN, 60);
  const int b = ArgMax(two, 80, AF_SPEC_COLUMNS);
  // The lower tone must hit exactly the column of its nearest bin, while the upper one may be off
  // by one column.
  EXPECT_EQ(a, Af_BinColumn(int(std::lround(700.0 / AF_HZ_PER_BIN))));
  EXPECT_NEAR(b, 2100.0 / AF_HZ_PER_COLUMN, 1.0);
  EXPECT_GT(two[size_t(a)], two[70] + 40.0);
  EXPECT_GT(two[size_t(b)], two[70] + 40.0);
}

TEST(AudioFft, SilenceIsTheFloorAndUnusedColumnsStayThere) {
  Tables t;
  // All-zero input must give exactly the floor in every column.
  const std::vector<double> cols = Spectrum(t, std::vector<double>(AF_FFT_POINTS, 0.0));
  for (double v : cols) EXPECT_EQ(v, AF_SPEC_FLOOR_DB);
  const std::vector<double> tone = Spectrum(t, Tone({300.0}));
  // Even with a tone present, the columns below AF_SPEC_FIRST_COLUMN stay at the floor.
  for (int c = 0; c < AF_SPEC_FIRST_COLUMN; ++c) EXPECT_EQ(tone[size_t(c)], AF_SPEC_FLOOR_DB);
  // The last column holds bins up to 4000 Hz; no bin above it is counted.
  EXPECT_EQ(Af_BinColumn(371), 179);
  EXPECT_GT(Af_BinColumn(372), 179);
}
