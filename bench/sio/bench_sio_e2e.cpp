// End to end: radiosim sends status, scope, apm and rotator frames back to
// back to the serial link task over a pty; prints frames sent and delivered
// and the delivered rate against the line-rate maximum (115200 8N1 = 11520
// bytes/s), at the real line rate and as fast as the pty takes the bytes.
// Needs $DISPLAY (./sidecar bench starts Xvfb).  Arguments are ignored.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "SioHarness.h"

namespace {
struct Result {
  long sent = 0, bytes = 0, delivered = 0;
  double secs = 0;
};

bool RunOnce(bool fast, Result* r) {
  int p[2];
  if (pipe(p) != 0) return false;
  std::string scen = std::string(SCENARIO_DIR) + "/linerate.txt";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    close(p[1]);
    // radiosim stays a second after its last frame: a closing pty hangs up
    // the unit's end and drops what the unit has not read yet.
    const char* argv[] = {RADIOSIM_BIN, "--linger", "1000", fast ? "--fast" : scen.c_str(),
                          fast ? scen.c_str() : nullptr, nullptr};
    execv(argv[0], const_cast<char**>(argv));
    _exit(127);
  }
  close(p[1]);
  FILE* out = fdopen(p[0], "r");
  char line[256];
  if (!fgets(line, sizeof line, out)) return false;
  std::string port = line + 15;
  while (!port.empty() && port.back() == '\n') port.pop_back();
  SioHarness h;
  if (!h.Start(port.c_str()) || !h.WaitFor(h.ctrl, EV_IDOL_IND, 10000)) return false;
  h.SendBody({0x01, 0x31, 0x30, 0x30});
  int64_t first = 0, last = 0;
  for (;;) {
    SioHarness::Got g;
    if (!h.WaitFor(h.ind, EV_RECV_IND, 2000, &g)) break;
    last = Mono_Us();
    if (!first) first = last;
    std::vector<uint8_t> f = h.Fetch(g.ev);
    r->bytes += long(f.size());
    ++r->delivered;
  }
  h.Stop();
  int st;
  waitpid(pid, &st, 0);
  fclose(out);
  r->sent = 160;  // linerate.txt: 40 x 4 frames
  r->secs = double(last - first) / 1e6;
  return true;
}
}  // namespace

int main() {
  printf("%-6s %8s %10s %8s %12s %14s %10s\n", "pace", "sent", "delivered", "lost", "frames/s",
         "line max f/s", "of max");
  for (bool fast : {false, true}) {
    Result r;
    if (!RunOnce(fast, &r)) {
      printf("%-6s failed to run\n", fast ? "fast" : "line");
      continue;
    }
    double fps = r.secs > 0 ? double(r.delivered - 1) / r.secs : 0;
    // The most frames of this mix a 115200 8N1 line can carry per second.
    double line_max = r.bytes > 0 ? 11520.0 * double(r.delivered) / double(r.bytes) : 0;
    printf("%-6s %8ld %10ld %8ld %12.1f %14.1f %9.0f%%\n", fast ? "fast" : "line", r.sent, r.delivered,
           r.sent - r.delivered, fps, line_max, line_max > 0 ? 100.0 * fps / line_max : 0);
  }
  return 0;
}
