// Cost of the GPS task's work per second of a 4800-baud stream: every line
// of a capture through the logic.  At 4800 baud a second carries at most
// 480 bytes; the counter "cpu_per_stream_second" is the fraction of one core that
// second's lines take (the aim: under 0.001).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ctrlmain/gps/core/GpsLogic.h"
#include "tools/gpssim/Capture.h"

static void BM_GpsFeedCapture(benchmark::State& state) {
  std::vector<gpssim::TimedLine> lines;
  std::string err;
  if (!gpssim::Capture_Load(std::string(GPS_CAPTURES) + "/talkers.nmea", 4800, &lines, &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  size_t bytes = 0;
  for (const auto& l : lines) bytes += l.text.size();
  GpsLogic g;
  g.set_clock = false;
  int64_t ms = 0;
  for (auto _ : state) {
    for (const auto& l : lines) {
      const GpsStep st = Gps_Feed(&g, l.text.data(), l.text.size(), ms += 100, 1773491717);
      benchmark::DoNotOptimize(st);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
  // Seconds of CPU per byte x 480 bytes a second = share of one core.
  state.counters["cpu_per_stream_second"] = benchmark::Counter(double(bytes) / 480.0 * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GpsFeedCapture);

BENCHMARK_MAIN();
