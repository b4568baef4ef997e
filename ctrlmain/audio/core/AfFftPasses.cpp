#include "ctrlmain/audio/core/AfFftPasses.h"

#include <cmath>
#include <cstring>
#include <vector>

// Two radix-2 stages in a row (half sizes 2q and q, twiddle strides s and
// 2s) are one radix-4 pass over a, b, c, d at k, k+q, k+2q, k+3q of each
// group of 4q values, with w = exp(-2 pi i / n) and w^qs = -i:
//   k      <- (a + c) + (b + d)
//   k + q  <- ((a + c) - (b + d)) w^2ks
//   k + 2q <- ((a - c) - i(b - d)) w^ks
//   k + 3q <- ((a - c) + i(b - d)) w^3ks
// exactly what the two stages leave in those places, so the output keeps
// the bit-reversed order, with three twiddle products per four values
// instead of four.
//
// Sizes of 16 and more work on a real and an imaginary array: the first
// pass reads the caller's (re, im) pairs and splits them as it goes (a lone
// radix-2 pass when the number of stages is odd), radix-4 passes with
// q >= 16 follow; then each group of 16 values is finished
// in registers (the q = 4 pass, a 4 x 4 transpose, the q = 1 pass, and the
// transpose back into pairs written to the caller's buffer).  Every loop
// body works on four values per vector.  Smaller sizes run stage by stage.

namespace af {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxPoints = 1 << AF_FFT_MAX_LOG2;

typedef double V4 __attribute__((vector_size(32)));

// The helpers below are always inlined, so no vector crosses a call and the
// calling convention of builds without AVX does not matter.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

inline __attribute__((always_inline)) V4 Load4(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline __attribute__((always_inline)) void Store4(double* p, const V4& v) { std::memcpy(p, &v, sizeof v); }

// Rows r0..r3 become columns.
inline __attribute__((always_inline)) void Transpose(V4& r0, V4& r1, V4& r2, V4& r3) {
  const V4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
  const V4 t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
  const V4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
  const V4 t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
  r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  r1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  r2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The twiddles of one size, in the order the passes use them: per radix-2
// stage h values of w^ks (real parts, then imaginary parts); per radix-4
// pass q values each of w^ks, w^2ks, w^3ks (real, imaginary).
struct Plan {
  std::vector<double> tw;
  void Add(int n, int q, int s, int power) {
    // w^m as setup_wtbl gives entry 2m of its 2n-point table (the same
    // expression: doubling is exact), also for m beyond that table.
    for (int part = 0; part < 2; ++part)
      for (int k = 0; k < q; ++k) {
        const double a = -kTwoPi * double(2L * power * k * s) / double(2 * n);
        tw.push_back(part == 0 ? std::cos(a) : std::sin(a));
      }
  }
};

Plan MakePlan(int log2n) {
  Plan p;
  const int n = 1 << log2n;
  if (log2n < 4) {
    for (int h = n / 2, s = 1; h >= 1; h >>= 1, s <<= 1) p.Add(n, h, s, 1);
    return p;
  }
  int r = log2n;
  if (r % 2) p.Add(n, n / 2, 1, 1), --r;
  for (; r >= 4; r -= 2) {
    const int q = 1 << (r - 2), s = n / (4 * q);
    for (int power = 1; power <= 3; ++power) p.Add(n, q, s, power);
  }
  return p;
}

// Built at the first transform of any size; never destroyed, so a thread
// still transforming while the program ends reads valid tables.
const std::vector<double>& TwiddlesOf(int log2n) {
  static const std::vector<Plan>* const plans = [] {
    auto* v = new std::vector<Plan>;
    for (int l = 0; l <= AF_FFT_MAX_LOG2; ++l) v->push_back(MakePlan(l));
    return v;
  }();
  return (*plans)[size_t(log2n)].tw;
}

// Sizes below 16: radix-2 stages straight on the pairs.
void SmallFft(double* d, int n, const double* tw) {
  for (int h = n / 2; h >= 1; tw += 2 * h, h >>= 1)
    for (int g = 0; g < n; g += 2 * h)
      for (int k = 0; k < h; ++k) {
        double* x = d + 2 * (g + k);
        double* y = d + 2 * (g + k + h);
        const double dr = x[0] - y[0], di = x[1] - y[1];
        x[0] += y[0];
        x[1] += y[1];
        y[0] = dr * tw[k] - di * tw[h + k];
        y[1] = dr * tw[h + k] + di * tw[k];
      }
}

// Where a pass reads four values at i: the caller's (re, im) pairs for the
// first pass (split on the way in), the split arrays after it.
struct FromPairs {
  const double* d;
  void Get(int i, V4& r, V4& m) const {
    const V4 v0 = Load4(d + 2 * i), v1 = Load4(d + 2 * i + 4);
    r = __builtin_shufflevector(v0, v1, 0, 2, 4, 6);
    m = __builtin_shufflevector(v0, v1, 1, 3, 5, 7);
  }
};
struct FromSplit {
  const double* re;
  const double* im;
  void Get(int i, V4& r, V4& m) const {
    r = Load4(re + i);
    m = Load4(im + i);
  }
};

template <class Source>
inline __attribute__((always_inline)) void Radix2Pass(const Source& src, double* re, double* im, int n,
                                                       const double* tw) {
  const int h = n / 2;
  for (int k = 0; k < h; k += 4) {
    V4 xr, xi, yr, yi;
    src.Get(k, xr, xi);
    src.Get(k + h, yr, yi);
    const V4 wr = Load4(tw + k), wi = Load4(tw + h + k);
    Store4(re + k, xr + yr);
    Store4(im + k, xi + yi);
    const V4 ur = xr - yr, ui = xi - yi;
    Store4(re + k + h, ur * wr - ui * wi);
    Store4(im + k + h, ur * wi + ui * wr);
  }
}

template <class Source>
inline __attribute__((always_inline)) void Radix4Pass(const Source& src, double* re, double* im, int n, int q,
                                                       const double* tw) {
  for (int g = 0; g < n; g += 4 * q)
    for (int k = 0; k < q; k += 4) {
      const int i = g + k;
      V4 a_r, a_i, b_r, b_i, c_r, c_i, d_r, d_i;
      src.Get(i, a_r, a_i);
      src.Get(i + q, b_r, b_i);
      src.Get(i + 2 * q, c_r, c_i);
      src.Get(i + 3 * q, d_r, d_i);
      const V4 t0r = a_r + c_r, t0i = a_i + c_i, t1r = a_r - c_r, t1i = a_i - c_i;
      const V4 t2r = b_r + d_r, t2i = b_i + d_i, t3r = b_r - d_r, t3i = b_i - d_i;
      const V4 w1r = Load4(tw + k), w1i = Load4(tw + q + k);
      const V4 w2r = Load4(tw + 2 * q + k), w2i = Load4(tw + 3 * q + k);
      const V4 w3r = Load4(tw + 4 * q + k), w3i = Load4(tw + 5 * q + k);
      Store4(re + i, t0r + t2r);
      Store4(im + i, t0i + t2i);
      const V4 ur = t0r - t2r, ui = t0i - t2i;
      Store4(re + i + q, ur * w2r - ui * w2i);
      Store4(im + i + q, ur * w2i + ui * w2r);
      const V4 vr = t1r + t3i, vi = t1i - t3r;  // (a - c) - i(b - d)
      Store4(re + i + 2 * q, vr * w1r - vi * w1i);
      Store4(im + i + 2 * q, vr * w1i + vi * w1r);
      const V4 xr = t1r - t3i, xi = t1i + t3r;  // (a - c) + i(b - d)
      Store4(re + i + 3 * q, xr * w3r - xi * w3i);
      Store4(im + i + 3 * q, xr * w3i + xi * w3r);
    }
}

// Groups of 16 from the split arrays back into the caller's pairs: the
// q = 4 pass, then q = 1 on each run of four.
inline __attribute__((always_inline)) void Last16(const double* re, const double* im, double* d, int n,
                                                   const double* tw) {
  const V4 w1r = Load4(tw), w1i = Load4(tw + 4), w2r = Load4(tw + 8), w2i = Load4(tw + 12);
  const V4 w3r = Load4(tw + 16), w3i = Load4(tw + 20);
  for (int g = 0; g < n; g += 16) {
    V4 x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
    {
      const V4 a_r = Load4(re + g), a_i = Load4(im + g);
      const V4 b_r = Load4(re + g + 4), b_i = Load4(im + g + 4);
      const V4 c_r = Load4(re + g + 8), c_i = Load4(im + g + 8);
      const V4 d_r = Load4(re + g + 12), d_i = Load4(im + g + 12);
      const V4 t0r = a_r + c_r, t0i = a_i + c_i, t1r = a_r - c_r, t1i = a_i - c_i;
      const V4 t2r = b_r + d_r, t2i = b_i + d_i, t3r = b_r - d_r, t3i = b_i - d_i;
      x0r = t0r + t2r;
      x0i = t0i + t2i;
      const V4 ur = t0r - t2r, ui = t0i - t2i;
      x1r = ur * w2r - ui * w2i;
      x1i = ur * w2i + ui * w2r;
      const V4 vr = t1r + t3i, vi = t1i - t3r;
      x2r = vr * w1r - vi * w1i;
      x2i = vr * w1i + vi * w1r;
      const V4 xr = t1r - t3i, xi = t1i + t3r;
      x3r = xr * w3r - xi * w3i;
      x3i = xr * w3i + xi * w3r;
    }
    // Each xm holds one run of four; after the transpose lane m of xj is
    // value j of run m.
    Transpose(x0r, x1r, x2r, x3r);
    Transpose(x0i, x1i, x2i, x3i);
    const V4 t0r = x0r + x2r, t0i = x0i + x2i, t1r = x0r - x2r, t1i = x0i - x2i;
    const V4 t2r = x1r + x3r, t2i = x1i + x3i, t3r = x1r - x3r, t3i = x1i - x3i;
    V4 o0r = t0r + t2r, o0i = t0i + t2i, o1r = t0r - t2r, o1i = t0i - t2i;
    V4 o2r = t1r + t3i, o2i = t1i - t3r, o3r = t1r - t3i, o3i = t1i + t3r;
    // Back to pairs: run m is re, im of o0, o1, then of o2, o3.
    Transpose(o0r, o0i, o1r, o1i);
    Transpose(o2r, o2i, o3r, o3i);
    double* out = d + 2 * g;
    Store4(out, o0r);
    Store4(out + 4, o2r);
    Store4(out + 8, o0i);
    Store4(out + 12, o2i);
    Store4(out + 16, o1r);
    Store4(out + 20, o3r);
    Store4(out + 24, o1i);
    Store4(out + 28, o3i);
  }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void LargeFft(double* d, int log2n, const double* tw) {
  const int n = 1 << log2n;
  alignas(32) double re[kMaxPoints], im[kMaxPoints];
  const FromSplit split{re, im};
  bool first = true;
  int r = log2n;
  if (r % 2) {
    Radix2Pass(FromPairs{d}, re, im, n, tw);
    first = false;
    tw += n;
    --r;
  }
  for (; r >= 6; r -= 2) {
    const int q = 1 << (r - 2);
    if (first)
      Radix4Pass(FromPairs{d}, re, im, n, q, tw);
    else
      Radix4Pass(split, re, im, n, q, tw);
    first = false;
    tw += 6 * q;
  }
  if (first)
    for (int i = 0; i < n; i += 4) {
      V4 vr, vi;
      FromPairs{d}.Get(i, vr, vi);
      Store4(re + i, vr);
      Store4(im + i, vi);
    }
  Last16(re, im, d, n, tw);
}

}  // namespace

void Af_FftPasses(double* d, int log2n) {
  if (log2n < 0 || log2n > AF_FFT_MAX_LOG2) return;
  const std::vector<double>& tw = TwiddlesOf(log2n);
  if (log2n < 4)
    SmallFft(d, 1 << log2n, tw.data());
  else
    LargeFft(d, log2n, tw.data());
}

}  // namespace af
