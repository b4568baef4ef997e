// Costs of the runtime's hot paths: placing and fetching payloads (inline and
// through the ring), and writing one error-log line.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/Event_Com.h"
#include "common/Log.h"
#include "common/SDebug.h"

// Every malloc of this program is counted (glibc's allocator underneath), so
// the benchmarks can show allocations per operation.
extern "C" void* __libc_malloc(size_t n);
static std::atomic<long> g_mallocs{0};
extern "C" void* malloc(size_t n) {
  g_mallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}

static void BM_PayloadRoundTrip(benchmark::State& st) {
  zb410q_RingBuff* ring = nullptr;
  RingBuff_malloc(&ring);
  const int len = int(st.range(0));
  std::vector<uint8_t> data(size_t(len), 0x5A), out(2048);
  uint8_t payload[16];
  const long m0 = g_mallocs.load();
  for (auto _ : st) {
    Set_Recv_Data_To_Event(len, data.data(), payload, ring);
    int got = 0;
    Get_Recv_Data_To_Buff(payload, ring, &got, out.data(), int(out.size()));
    benchmark::DoNotOptimize(got);
  }
  // The ring's blocks are preallocated: 0 per frame.
  st.counters["mallocs_per_frame"] = double(g_mallocs.load() - m0) / double(st.iterations());
  st.SetBytesProcessed(int64_t(st.iterations()) * len);
  RingBuff_free(ring);
}
BENCHMARK(BM_PayloadRoundTrip)->Arg(12)->Arg(13)->Arg(753)->Arg(1520)->Arg(2048);

static void BM_ErrorLogWrite(benchmark::State& st) {
  char tmpl[] = "/tmp/sidecar-bench.XXXXXX";
  const char* dir = mkdtemp(tmpl);
  zb410q_log rec{};
  // range 0: every record a new line; 1: repeats collapsed into one line.
  Error_Log_Set_Repeat_Window(st.range(0) ? LOG_REPEAT_WINDOW_MS : 0);
  for (auto _ : st) Error_Log_Write(dir, 0x11, 1, 2, 3, 0x4F, &rec);
  Error_Log_Set_Repeat_Window(LOG_REPEAT_WINDOW_MS);
  std::string f = std::string(dir) + "/Errlog.txt";
  unlink(f.c_str());
  rmdir(dir);
}
BENCHMARK(BM_ErrorLogWrite)->Arg(0)->Arg(1);

static void BM_SDebugDump(benchmark::State& st) {
  char tmpl[] = "/tmp/sidecar-bench.XXXXXX";
  const char* dir = mkdtemp(tmpl);
  sdebug_tbl t;
  SDebug_Init_Dir(&t, dir, "bench");
  static uint8_t frame[753];
  t.length[0] = sizeof frame;
  t.adr[0] = frame;
  for (auto _ : st) SDebug(&t, "frame");
  std::string f = t.filename;
  SDebug_Term(&t);
  unlink(f.c_str());
  rmdir(dir);
}
BENCHMARK(BM_SDebugDump);

BENCHMARK_MAIN();
