// Frame cutter throughput on a realistic radio stream (status frames and
// scope traces), fed in reads of 255 bytes as the receive thread does.
#include <benchmark/benchmark.h>

#include <vector>

#include "ctrlmain/sio/Sio_Cutter.h"
#include "ctrlmain/sio/Sio_Frame.h"

namespace {
// Sink that only counts frames; faults are dropped without a count, so a stream the cutter rejects
// still runs but shows fewer frames/s.
struct Count : SioCutterSink {
  long frames = 0;
  void Sio_Frame(const uint8_t*, int) override { ++frames; }
  void Sio_Fault(SioFault, uint8_t, uint8_t) override {}
};

// Builds at least 1 MiB by repeating one whole mix of frames: each frame is len-1 bytes of 0x21
// starting with the command byte, then the Sio_BCC of those bytes, so add(0x02, 50) appends 49
// bytes plus one check byte. The size can pass 1<<20 by up to one mix.
std::vector<uint8_t> Stream(bool small) {
  std::vector<uint8_t> s;
  auto add = [&](uint8_t cmd, int len) {
    std::vector<uint8_t> f(size_t(len - 1), 0x21);
    f[0] = cmd;
    if (cmd == 0x06) f[1] = 0xC0;
    f.push_back(Sio_BCC(f.data(), len - 1));
    s.insert(s.end(), f.begin(), f.end());
  };
  while (s.size() < (1u << 20)) {
    if (small) {
      add(0x02, 50);
      add(0x2A, 3);
      add(0x40, 16);
    } else {
      add(0x02, 50);
      add(0x03, 753);
      add(0x05, 1502);
      add(0x06, 79);
    }
  }
  return s;
}

void Cut(benchmark::State& st, bool small) {
  std::vector<uint8_t> s = Stream(small);
  SioCutter* cut = new SioCutter;
  Count c;
  int64_t now = 0;
  for (auto _ : st) {
    // Feeds SIO_READ_CHUNK bytes at a time, the last piece shorter, so frames are split across
    // Feed calls the way reads split them.
    for (size_t i = 0; i < s.size(); i += SIO_READ_CHUNK) {
      int n = int(std::min<size_t>(SIO_READ_CHUNK, s.size() - i));
      cut->Feed(s.data() + i, n, now, c);
    }
    // The time given to Feed moves by one per pass, so all chunks of a pass share one value.
    now += 1;
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
  // frames is summed over every iteration, and kIsRate divides it by the elapsed time.
  st.counters["frames/s"] = benchmark::Counter(double(c.frames), benchmark::Counter::kIsRate);
  delete cut;
}
void BM_Cutter_ScopeStream(benchmark::State& st) { Cut(st, false); }
void BM_Cutter_SmallFrames(benchmark::State& st) { Cut(st, true); }
BENCHMARK(BM_Cutter_ScopeStream);
BENCHMARK(BM_Cutter_SmallFrames);
}  // namespace

BENCHMARK_MAIN();
