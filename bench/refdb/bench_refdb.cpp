// Reference database: prefix search over the shipped tables for one- to
// four-character inputs (p50/p99 per search as counters), the same search
// reading the table files as the entry screen does, and a full import of the
// six data files.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ctrlmain/refdb/PrefixDb.h"
#include "ctrlmain/refdb/RefDbInit.h"

namespace {

int rm_entry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

struct Work {
  std::string dir;
  RefPrefixDb db;
  Work() {
    char tmpl[] = "/tmp/bench_refdb.XXXXXX";
    dir = mkdtemp(tmpl);
    DbUpdateRun run;
    std::string err;
    if (RefDb_Init_Workdir(SIDECAR_DATA_DIR, dir.c_str(), &run, &err) != 0 || RefPrefixDb_Load(dir.c_str(), &db) != 0)
      abort();
  }
  ~Work() { nftw(dir.c_str(), rm_entry, 16, FTW_DEPTH | FTW_PHYS); }
  // Every distinct input of n characters that the table's prefixes start with.
  std::vector<std::string> inputs(size_t n) const {
    std::set<std::string> s;
    for (int i = 0; i < db.prefix->usPrefix_Num; ++i) {
      std::string p = db.prefix->stData[i].ucPrefixString;
      if (p.size() >= n) s.insert(p.substr(0, n));
    }
    return {s.begin(), s.end()};
  }
};

Work& work() {
  static Work w;
  return w;
}

void report(benchmark::State& state, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  if (us.empty()) return;
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["max_us"] = us.back();
}

// Times each search on its own (for the percentiles) over inputs of the
// state's length; search(work, input, list) runs one search.
template <class Search>
void time_searches(benchmark::State& state, Search search) {
  Work& w = work();
  auto in = w.inputs(size_t(state.range(0)));
  auto list = std::make_unique<zb410q_prefix_sel_list>();
  std::vector<double> us;
  size_t k = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    search(w, in[k++ % in.size()].c_str(), list.get());
    benchmark::DoNotOptimize(list->uiNum);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  report(state, us);
}

void BM_PrefixSearch(benchmark::State& state) {
  time_searches(state, [](Work& w, const char* in, zb410q_prefix_sel_list* list) {
    RefPrefix_Search(w.db, in, list);
  });
}
BENCHMARK(BM_PrefixSearch)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_PrefixSearch_ReadingFiles(benchmark::State& state) {
  time_searches(state, [](Work& w, const char* in, zb410q_prefix_sel_list* list) {
    Ind_AreaC_LogBook_LogPrefixSel_ListCreate(w.dir.c_str(), in, list);
  });
}
BENCHMARK(BM_PrefixSearch_ReadingFiles)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_FullImport(benchmark::State& state) {
  Work& w = work();
  for (auto _ : state) {
    DbUpdateRun run;
    DbUpdate_Import_Files(&run, SIDECAR_DATA_DIR, w.dir.c_str());
    if (run.ucUpdateKindSts[1] != 1 || run.ucUpdateKindSts[2] != 1) state.SkipWithError("import failed");
  }
}
BENCHMARK(BM_FullImport)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
