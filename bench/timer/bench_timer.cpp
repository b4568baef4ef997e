// Timer service figures: expiry lateness (as the requesting task sees it)
// with 100 repeating timers active, and the service's CPU use while idle and
// while serving them.  Runs the real TimerHandler in a scratch working
// directory on the X server in $DISPLAY.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "LifecycleUtil.h"
#include "common/ClientEvent.h"
#include "common/SharedMemio.h"
#include "common/TimerProto.h"

namespace {

// utime + stime of a process in clock ticks.
long CpuTicks(pid_t pid) {
  // The command name in /proc/PID/stat is in parentheses and may hold spaces or ')', so parsing
  // starts after the last ')'; an unreadable file gives an empty string and 0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  // Skipping ") " makes the first token field 3, so utime and stime are fields 14 and 15 of the
  // count.
  std::istringstream f(s.substr(close + 2));
  std::string tok;
  long ut = 0, st = 0;
  for (int field = 3; f >> tok; ++field) {
    if (field == 14) ut = atol(tok.c_str());
    if (field == 15) { st = atol(tok.c_str()); break; }
  }
  return ut + st;
}

double CpuPercent(pid_t pid, int ms) {
  long a = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  long b = CpuTicks(pid);
  // Ticks over the interval as percent of one CPU: 20 ticks at 100 ticks/s over 2000 ms gives 100
  // * 20 / 100 / 2 = 10%.
  return 100.0 * double(b - a) / double(sysconf(_SC_CLK_TCK)) / (ms / 1000.0);
}

void BM_TimerService(benchmark::State& state) {
  testutil::TempDir tmp("benchtimer");
  std::string dir = tmp / "unit";
  lifecycle::InitUnit(dir, "/dev/null");
  key_t key = lifecycle::UnitKey(dir);
  shmtbl shm{};
  sharedmemorywintbl* procdir = nullptr;
  WinTbl_Attach(key, &shm, &procdir);
  pid_t pid = lifecycle::Spawn({std::string(SIDECAR_BIN) + "/TimerHandler"}, dir, dir + "/th.out");
  // Waits up to 20 s until the slot holds the spawned pid and a window, so the window read next
  // belongs to this process.
  lifecycle::WaitFor([&] { return procdir->win[WIN_SLOT_TIMER].pid == pid && WinTbl_Window(procdir, WIN_SLOT_TIMER); }, 20000);
  Window tw = Window(WinTbl_Window(procdir, WIN_SLOT_TIMER));
  Display* dpy = XOpenDisplay(nullptr);
  // The benchmark's own event window; its id goes in every timer payload, and the expiries are
  // read back as ClientMessages on this connection.
  Window win = ApiClient_Window_Create(dpy);
  const uint8_t seq = 0;
  std::vector<int64_t> late;
  double busy_cpu = 0, idle_cpu = 0;
  constexpr int N = 100;
  for (auto _ : state) {
    // 100 repeating timers, intervals 50..149 ms.
    std::vector<int64_t> start(N);
    std::vector<int> count(N, 0);
    for (int i = 0; i < N; ++i) {
      uint8_t dat[16];
      // Timer i repeats every (50+i) ms, passed in microseconds; start[i] is stamped just before
      // the send and is the base of every expected expiry.
      Timer_Payload(dat, uint32_t(win), (50 + i) * 1000, uint8_t(0x60 + i / 64), uint8_t(i), 0x80);
      start[i] = Mono_Us();
      ApiClient_Event_Send(dpy, tw, EV_TIMER_SET_REQ, &seq, TID_TIMER, TID_AREA_D, dat);
    }
    const int64_t until = Mono_Ms() + 3000;
    int64_t cpu0 = CpuTicks(pid), t0 = Mono_Ms();
    while (Mono_Ms() < until) {
      while (XPending(dpy)) {
        XEvent xev;
        XNextEvent(dpy, &xev);
        zb410q_event ev;
        if (xev.type != ClientMessage || ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(&ev)) != 0) continue;
        int i = (ev.ucDat[8] - 0x60) * 64 + ev.ucDat[9];
        if (i < 0 || i >= N) continue;
        ++count[i];
        // Lateness is arrival minus start plus count times interval: the 3rd expiry of a 60 ms
        // timer started at t is due at t + 180000 us.
        late.push_back(Mono_Us() - (start[i] + int64_t(count[i]) * (50 + i) * 1000));
      }
      struct pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      // After draining pending events, sleeps up to 10 ms on the X socket, so the loop wakes on
      // new events without spinning.
      poll(&p, 1, 10);
    }
    // Busy CPU over the actual elapsed milliseconds, computed as in CpuPercent.
    busy_cpu = 100.0 * double(CpuTicks(pid) - cpu0) / double(sysconf(_SC_CLK_TCK)) / ((Mono_Ms() - t0) / 1000.0);
    for (int i = 0; i < N; ++i) {
      uint8_t dat[16];
      // Interval 0 and last byte 0 with each timer's id bytes cancel it; idle CPU is then sampled
      // for 2 s.
      Timer_Payload(dat, uint32_t(win), 0, uint8_t(0x60 + i / 64), uint8_t(i), 0);
      ApiClient_Event_Send(dpy, tw, EV_TIMER_CANCEL_REQ, &seq, TID_TIMER, TID_AREA_D, dat);
    }
    idle_cpu = CpuPercent(pid, 2000);
  }
  std::sort(late.begin(), late.end());
  if (!late.empty()) {
    state.counters["expiries"] = double(late.size());
    // late is sorted, so size/2 is the median and size*99/100 the 99th percentile.
    state.counters["late_median_us"] = double(late[late.size() / 2]);
    state.counters["late_p99_us"] = double(late[late.size() * 99 / 100]);
    state.counters["late_min_us"] = double(late.front());
  }
  state.counters["cpu_busy_pct"] = busy_cpu;
  state.counters["cpu_idle_pct"] = idle_cpu;
  // Ends the timer task, waits up to 10 s, then detaches and removes the segment so the next run
  // starts from a fresh unit.
  ApiClient_Event_Send(dpy, tw, EV_TERM_REQ, &seq, TID_TIMER, TID_IND, nullptr);
  lifecycle::WaitExit(pid, 10000);
  XCloseDisplay(dpy);
  SharedMemIo(SHM_OP_DETACH, &shm);
  lifecycle::RemoveSegment(key);
}
// A single iteration: the body already runs about 5 s and its counters describe that one run.
BENCHMARK(BM_TimerService)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
