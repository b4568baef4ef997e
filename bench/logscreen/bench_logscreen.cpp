// The logbook's lists over a full working log (5000 QSOs) plus four full
// card logs (20,000 QSOs): the duplicate list and the live duplicate flag of
// a typed call, and the summary count over all of them.  The card logs are
// in memory here (reading them is the file layer's cost).  A summary line
// compares the worst of them with the 50 ms target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logscreen/core/LogSummary.h"

namespace {

const char* const kBands[] = {"14.02", "7.01", "20M", "10M", "21.05", "3.55", "28.4", "15m"};
// Most QSOs pass the CW filter the summary runs with (the worse case).
const char* const kModes[] = {"CW", "CW", "CW-R", "USB", "CW", "FM-N"};
const char* const kPfx[] = {"JA", "W", "DL", "G", "VK", "K", "F", "I", "UA", "EA", "ZS", "PY"};

zb410q_rog_list_tbl* Fill(uint32_t seed) {
  zb410q_rog_list_tbl* l = LogBook_AllocList();
  for (uint32_t i = 0; i < ROG_LIST_MAX; ++i) {
    zb410q_rog_record& r = l->stRecord[i];
    const uint32_t k = i * 7919u + seed * 104729u;
    r.EndDate[0] = 0x20;
    r.EndDate[1] = uint8_t(0x20 + seed);
    r.EndDate[2] = uint8_t(1 + k % 12);
    r.EndTime[0] = uint8_t(k % 24);
    r.EndTime[1] = uint8_t(k % 60);
    r.EndTime[2] = uint8_t(i % 60);
    snprintf(r.OtherCallSign, sizeof r.OtherCallSign, "%s%u%c%c", kPfx[k % 12], k % 10, 'A' + k % 26,
             'A' + (k / 26) % 26);
    snprintf(r.Prefix, sizeof r.Prefix, "%s%u", kPfx[k % 12], k % 10);
    sidecar::copy_field(r.Band, sizeof r.Band, kBands[k % 8]);
    sidecar::copy_field(r.Mode, sizeof r.Mode, kModes[k % 6]);
  }
  l->ulCount = ROG_LIST_MAX;
  return l;
}

struct Logs {
  zb410q_rog_list_tbl* work = Fill(0);
  zb410q_rog_list_tbl* card[4] = {Fill(1), Fill(2), Fill(3), Fill(4)};
};
const Logs& L() {
  static Logs l;
  return l;
}

void DuplicateList(const Logs& l) {
  auto v = Ind_AreaC_LogBook_LogDuplCheck_ListCreate("JA3DX", *l.work, -1);
  benchmark::DoNotOptimize(v);
  bool d = LogSum_DupSameBandMode("JA3DX", "14.02", "CW", *l.work, -1);
  benchmark::DoNotOptimize(d);
}

void Summary(const Logs& l) {
  LogSumCounter c(1);
  for (auto* x : l.card) c.AddLog(x->stRecord, x->ulCount);
  c.AddLog(l.work->stRecord, l.work->ulCount);
  LogSummary s = c.Finish();
  benchmark::DoNotOptimize(s);
}

void BM_DuplicateCheck5000(benchmark::State& st) {
  const Logs& l = L();
  for (auto _ : st) DuplicateList(l);
}
BENCHMARK(BM_DuplicateCheck5000)->Unit(benchmark::kMillisecond);

void BM_Summary5000Plus20000(benchmark::State& st) {
  const Logs& l = L();
  for (auto _ : st) Summary(l);
}
BENCHMARK(BM_Summary5000Plus20000)->Unit(benchmark::kMillisecond);

// The summary line: worst of 20 runs of the duplicate check plus the summary.
void PrintSummaryLine() {
  const Logs& l = L();
  double worst = 0;
  for (int i = 0; i < 20; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    DuplicateList(l);
    Summary(l);
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  printf("logscreen: duplicate check + summary over 5000 + 20000 QSOs, worst of 20: %.1f ms (target < 50 ms) %s\n",
         worst, worst < 50 ? "OK" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummaryLine();
  benchmark::Shutdown();
  return 0;
}
