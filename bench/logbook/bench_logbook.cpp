// Export and import of a full log (5000 QSOs) in each format.
//
// Also the timing side of bench/logbook_adif.sh, which runs the reference
// reader on the same file in the same run:
//   bench_logbook --evict FILE   drop FILE from the page cache
//   bench_logbook --cold FILE    read and parse once in this fresh process, ms
//   bench_logbook --read FILE    only read it once, ms (after --evict: the
//                                disk's share of a cold load)
//   bench_logbook --warm FILE    parse the text in memory 31 times: best and
//                                median ms
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
namespace {

double now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// As a load does it: the size first, then the whole file in one buffer.
bool read_all(const char* path, std::string* out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  out->resize(size_t(st.st_size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = read(fd, out->data() + done, out->size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  out->resize(done);
  return done == size_t(st.st_size);
}

int file_mode(const char* mode, const char* path) {
  if (strcmp(mode, "--evict") == 0) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    fdatasync(fd);
    int r = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    return r == 0 ? 0 : 1;
  }
  zb410q_rog_list_tbl* l = LogBook_AllocList();
  std::string text;
  double ms = 0;
  if (strcmp(mode, "--cold") == 0 || strcmp(mode, "--read") == 0) {
    double t0 = now_ms();
    if (!read_all(path, &text)) return 1;
    if (mode[2] == 'c') SetStructADIF(text, l);
    ms = now_ms() - t0;
  } else {
    if (!read_all(path, &text)) return 1;
    for (int i = 0; i < 5; ++i) SetStructADIF(text, l);
    std::vector<double> t;
    for (int i = 0; i < 31; ++i) {
      double t0 = now_ms();
      SetStructADIF(text, l);
      t.push_back(now_ms() - t0);
    }
    std::sort(t.begin(), t.end());
    ms = t[0];
    printf("%.4f %u %.4f\n", ms, unsigned(l->ulCount), t[t.size() / 2]);
    LogBook_FreeList(l);
    return 0;
  }
  printf("%.4f %u\n", ms, unsigned(l->ulCount));
  LogBook_FreeList(l);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1][0] == '-' && argv[1][1] == '-' &&
      (!strcmp(argv[1], "--evict") || !strcmp(argv[1], "--cold") || !strcmp(argv[1], "--warm") ||
       !strcmp(argv[1], "--read")))
    return file_mode(argv[1], argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
