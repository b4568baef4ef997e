// The audio scope's transform: our 1024-point complex FFT against FFTW on
// the same random input (time and largest relative difference), and the
// whole spectrum of one moment (window, transform, split, 180 columns).
// Figures go to $SIDECAR_BENCH_OUT for ./sidecar bench's table.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/common/BenchOut.h"
#include "ctrlmain/audio/core/AfFft.h"

using namespace af;

namespace {

struct Input {
  std::vector<double> w = std::vector<double>(AF_FFT_POINTS);
  std::vector<int32_t> b = std::vector<int32_t>(AF_FFT_COMPLEX);
  std::vector<double> x = std::vector<double>(AF_FFT_POINTS);  // 1024 complex
  Input() {
    setup_wtbl(w.data(), AF_FFT_POINTS);
    setup_btbl(b.data(), AF_FFT_COMPLEX);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    for (double& v : x) v = u(rng);
  }
};

struct Fftw {
  fftw_complex* in = fftw_alloc_complex(AF_FFT_COMPLEX);
  fftw_complex* out = fftw_alloc_complex(AF_FFT_COMPLEX);
  fftw_plan plan = fftw_plan_dft_1d(AF_FFT_COMPLEX, in, out, FFTW_FORWARD, FFTW_MEASURE);
  ~Fftw() {
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
  }
  void Load(const std::vector<double>& x) {
    for (int i = 0; i < AF_FFT_COMPLEX; ++i) in[i][0] = x[size_t(2 * i)], in[i][1] = x[size_t(2 * i + 1)];
  }
};

void BM_Ours1024(benchmark::State& s) {
  Input in;
  std::vector<double> d;
  for (auto _ : s) {
    d = in.x;
    fft_f(d.data(), AF_FFT_COMPLEX, in.w.data());
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_Ours1024);

void BM_Fftw1024(benchmark::State& s) {
  Input in;
  Fftw f;
  for (auto _ : s) {
    f.Load(in.x);
    fftw_execute(f.plan);
    benchmark::DoNotOptimize(f.out);
  }
}
BENCHMARK(BM_Fftw1024);

void BM_Spectrum(benchmark::State& s) {
  Input in;
  std::vector<double> d, cols(AF_SPEC_COLUMNS);
  for (auto _ : s) {
    d = in.x;
    Ind_AreaC_Af_CalcSpectrum(d.data(), in.b.data(), in.w.data(), cols.data());
    benchmark::DoNotOptimize(cols.data());
  }
}
BENCHMARK(BM_Spectrum);

double ThreadCpuNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Thread CPU time per call, best of the rounds (robust on a loaded machine).
template <class F>
double NsPerCall(F&& f, int rounds = 7) {
  double best = 1e30;
  for (int rep = 0; rep < rounds; ++rep) {
    const double t0 = ThreadCpuNs();
    for (int i = 0; i < 2000; ++i) f();
    best = std::min(best, (ThreadCpuNs() - t0) / 2000);
  }
  return best;
}

void Figure(const char* name, double target, double v, const char* unit) {
  printf("%-44s %12.4g %s (target %g)\n", name, v, unit, target);
  BenchOut_Figure(name, target, v, unit, /*lower_is_better=*/true);
}

void Summary() {
  Input in;
  Fftw f;
  std::vector<double> d;
  // The two transforms take turns, round by round, so that a change in the
  // machine's load falls on both; the best round of each is compared.
  double ours = 1e30, ref = 1e30;
  for (int round = 0; round < 15; ++round) {
    ours = std::min(ours, NsPerCall(
                              [&] {
                                d = in.x;
                                fft_f(d.data(), AF_FFT_COMPLEX, in.w.data());
                                benchmark::DoNotOptimize(d.data());
                              },
                              1));
    ref = std::min(ref, NsPerCall(
                            [&] {
                              f.Load(in.x);
                              fftw_execute(f.plan);
                              benchmark::DoNotOptimize(f.out);
                            },
                            1));
  }
  printf("%-44s %12.0f ns, FFTW %.0f ns\n", "audio FFT 1024, time per transform", ours, ref);
  // Same input through both; ours is in bit-reversed order.
  d = in.x;
  fft_f(d.data(), AF_FFT_COMPLEX, in.w.data());
  f.Load(in.x);
  fftw_execute(f.plan);
  double scale = 0, worst = 0;
  for (int k = 0; k < AF_FFT_COMPLEX; ++k) scale = std::max(scale, std::hypot(f.out[k][0], f.out[k][1]));
  for (int k = 0; k < AF_FFT_COMPLEX; ++k) {
    const double* z = &d[size_t(2 * in.b[size_t(k)])];
    worst = std::max(worst, std::hypot(z[0] - f.out[k][0], z[1] - f.out[k][1]) / scale);
  }
  Figure("audio FFT 1024, time vs FFTW", 1.5, ours / ref, "x");
  Figure("audio FFT 1024, error vs FFTW", 1e-9, worst, "rel");
  std::vector<double> cols(AF_SPEC_COLUMNS);
  const double moment_ns = NsPerCall([&] {
    d = in.x;
    Ind_AreaC_Af_CalcSpectrum(d.data(), in.b.data(), in.w.data(), cols.data());
    benchmark::DoNotOptimize(cols.data());
  });
  // Spectra come at most every 20 ms: the share of one core they take.
  Figure("audio spectrum, CPU share at 50 per second", 10, moment_ns * 50 / 1e9 * 100, "%");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Summary();
  return 0;
}
