// Export and import of a full log (5000 QSOs) in each format.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logbook/LogFormat.h"

namespace {

zb410q_rog_list_tbl* FullLog() {
  static zb410q_rog_list_tbl* l = [] {
    zb410q_rog_list_tbl* x = LogBook_AllocList();
    for (uint32_t i = 0; i < ROG_LIST_MAX; ++i) {
      zb410q_rog_record& r = x->stRecord[i];
      const uint8_t d[4] = {0x20, 0x24, 0x11, 0x02}, t[3] = {0x12, uint8_t(i % 6 * 16), 0};
      memcpy(r.StartDate, d, 4);
      memcpy(r.EndDate, d, 4);
      memcpy(r.StartTime, t, 3);
      memcpy(r.EndTime, t, 3);
      memcpy(r.Freq, "14.02", 5);
      memcpy(r.Band, "14.02", 5);
      strcpy(r.Mode, i % 2 ? "CW" : "USB");
      strcpy(r.SelfCallSign, "JA1SC");
      snprintf(r.OtherCallSign, sizeof r.OtherCallSign, "W%uAW", i % 10);
      r.SelfRST = i % 2 ? 599 : 59;
      r.OtherRST = i % 2 ? 579 : 57;
      strcpy(r.OtherCountry, "Connecticut");
      strcpy(r.QRA, "Hiram");
      snprintf(r.LogNumCount, sizeof r.LogNumCount, "%u", i + 1);
      strcpy(r.REM, "tnx, 73");
    }
    x->ulCount = ROG_LIST_MAX;
    return x;
  }();
  return l;
}

const char* Name(int f) {
  switch (f) {
    case FMT_TEXT: return "TEXT";
    case FMT_CSV: return "CSV";
    case FMT_CABRILLO: return "CABRILLO";
    default: return "ADIF";
  }
}

void Export(benchmark::State& st) {
  int fmt = int(st.range(0));
  st.SetLabel(Name(fmt));
  zb410q_rog_list_tbl* l = FullLog();
  size_t bytes = 0;
  for (auto _ : st) {
    std::string out;
    LogBook_Export(fmt, *l, nullptr, &out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  st.counters["file_bytes"] = double(bytes);
}

void Import(benchmark::State& st) {
  int fmt = int(st.range(0));
  st.SetLabel(Name(fmt));
  std::string text;
  LogBook_Export(fmt, *FullLog(), nullptr, &text);
  zb410q_rog_list_tbl* l = LogBook_AllocList();
  for (auto _ : st) {
    LogBook_Import(fmt, text, l);
    benchmark::DoNotOptimize(l->ulCount);
  }
  st.counters["records"] = double(l->ulCount);
  LogBook_FreeList(l);
}

}  // namespace

BENCHMARK(Export)->Arg(FMT_ADIF)->Arg(FMT_TEXT)->Arg(FMT_CSV)->Arg(FMT_CABRILLO)->Unit(benchmark::kMillisecond);
BENCHMARK(Import)->Arg(FMT_ADIF)->Arg(FMT_TEXT)->Arg(FMT_CSV)->Arg(FMT_CABRILLO)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
