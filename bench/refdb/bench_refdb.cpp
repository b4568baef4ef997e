// Reference database: prefix search over the shipped tables for one- to
// four-character inputs (p50/p99 per search as counters): over the table in
// memory, through the tables kept while the logbook is open (what the entry
// screen calls on every keystroke; a summary line per length says whether
// the 1 ms p99 target holds), reading the table files; the call-sign lookup;
// and a full import of the six data files.  bench/refdb_prefix_loaded.sh runs
// the kept search with the machine loaded by a parallel build.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ctrlmain/refdb/CallLookup.h"
#include "ctrlmain/refdb/PrefixDb.h"
#include "ctrlmain/refdb/PrefixIndex.h"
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

struct Figure {
  double p50, p99, max;
  size_t n;
};
// Percentiles of the kept-table search by input length, for the summary.
std::map<int, Figure>& kept_figures() {
  static std::map<int, Figure> m;
  return m;
}

// Search times in bins of 50 ns up to 5 ms (a sample per search would take
// hundreds of megabytes on a long run).
class Latencies {
 public:
  void add(double us) {
    size_t b = us < 0 ? 0 : size_t(us / kBinUs);
    ++bins_[std::min(b, bins_.size() - 1)];
    max_ = std::max(max_, us);
    ++n_;
  }
  double percentile(double q) const {
    uint64_t want = uint64_t(double(n_) * q), seen = 0;
    for (size_t b = 0; b < bins_.size(); ++b)
      if ((seen += bins_[b]) > want) return b + 1 == bins_.size() ? max_ : double(b + 1) * kBinUs;
    return max_;
  }
  double max() const { return max_; }
  size_t count() const { return n_; }

 private:
  static constexpr double kBinUs = 0.05;
  std::vector<uint64_t> bins_ = std::vector<uint64_t>(100000 + 1, 0);
  double max_ = 0;
  size_t n_ = 0;
};

Figure report(benchmark::State& state, const Latencies& lat) {
  if (lat.count() == 0) return {};
  Figure f{lat.percentile(0.5), lat.percentile(0.99), lat.max(), lat.count()};
  state.counters["p50_us"] = f.p50;
  state.counters["p99_us"] = f.p99;
  state.counters["max_us"] = f.max;
  return f;
}

// Times each search on its own (for the percentiles, upper bin edges) over
// inputs of the state's length; search(work, input, list) runs one search.
template <class Search>
Figure time_searches(benchmark::State& state, Search search) {
  Work& w = work();
  auto in = w.inputs(size_t(state.range(0)));
  auto list = std::make_unique<zb410q_prefix_sel_list>();
  Latencies lat;
  size_t k = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    search(w, in[k++ % in.size()].c_str(), list.get());
    benchmark::DoNotOptimize(list->uiNum);
    lat.add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  return report(state, lat);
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

// The entry screen's call while the logbook is open: the tables are kept in
// memory and searched through the sorted index.
void BM_PrefixSearch_Kept(benchmark::State& state) {
  Work& w = work();
  if (RefPrefixCache_Open(w.dir.c_str()) != 0) {
    state.SkipWithError("cannot keep the tables");
    return;
  }
  Figure f = time_searches(state, [](Work& w, const char* in, zb410q_prefix_sel_list* list) {
    Ind_AreaC_LogBook_LogPrefixSel_ListCreate(w.dir.c_str(), in, list);
  });
  RefPrefixCache_Close();
  kept_figures()[int(state.range(0))] = f;
}
BENCHMARK(BM_PrefixSearch_Kept)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_CallLookup(benchmark::State& state) {
  Work& w = work();
  static RefCallDb* db = [&] {
    auto* d = new RefCallDb;
    if (RefCallDb_Load(w.dir.c_str(), d) != 0) abort();
    return d;
  }();
  const char* calls[] = {"JA1ABC", "EA8/DL1AB", "DL1AB/P", "VK9X/W1AW", "KH6XX/M", "UA9ABC/1", "KC4AAA", "W1AW"};
  size_t k = 0;
  RefCallInfo info;
  for (auto _ : state) benchmark::DoNotOptimize(RefCall_Lookup(*db, calls[k++ % 8], &info));
}
BENCHMARK(BM_CallLookup)->Unit(benchmark::kMicrosecond);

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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // One line per input length: the figure, the target, the verdict.
  for (const auto& [n, f] : kept_figures())
    printf("prefix search, tables kept, %d character%s: p50 %.1f us, p99 %.1f us, max %.1f us over %zu searches; "
           "target p99 <= 1000 us: %s\n",
           n, n == 1 ? "" : "s", f.p50, f.p99, f.max, f.n, f.p99 <= 1000.0 ? "met" : "NOT MET");
  return 0;
}
