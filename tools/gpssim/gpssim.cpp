// gpssim: our own GPS receiver on a pseudo-terminal, for tests and demos.
//
//   gpssim [--baud N] [--fast] [--loop] [--lead MS] [--linger MS] [--link PATH]
//          [--system-file DIR] CAPTURE
//   gpssim --golden [--baud N] [--start UTC] [--no-clock] CAPTURE
//
// Opens a pty, prints "gpssim: port /dev/pts/N" (links PATH to it and writes
// it into DIR/System_File as the GPS port), waits --lead ms (default 1000)
// for the unit to open it, then plays the capture paced at the port speed
// (default 4800 baud) and its one-second rhythm (see Capture.h); --fast
// drops the pacing; --loop plays it again and again until stopped (demos).  After the last line it keeps the port open --linger ms
// (default 500), then closes it: the unit sees the receiver unplugged.
//
// --golden plays the capture through the GPS task's logic on a virtual
// clock instead (starting at UTC seconds, default 2026-01-01T00:00:00Z) and
// prints the events: the golden outputs under tests/gps/captures.
// Exit status: 0 done, 2 bad usage or capture.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Clock.h"
#include "common/System_File.h"
#include "tools/gpssim/Capture.h"

using namespace gpssim;

namespace {

int usage() {
  fprintf(stderr,
          "usage: gpssim [--baud N] [--fast] [--loop] [--lead MS] [--linger MS] [--link PATH] [--system-file DIR] CAPTURE\n"
          "       gpssim --golden [--baud N] [--start UTC] [--no-clock] CAPTURE\n");
  return 2;
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

void sleep_until(int64_t t0_us, double ms) {
  const int64_t due = t0_us + int64_t(ms * 1000.0);
  const int64_t now = Mono_Us();
  if (due > now) usleep(useconds_t(due - now));
}

int set_system_file(const std::string& dir, const char* port) {
  uint8_t img[SYSTEM_FILE_SIZE];
  if (System_File_Read(dir.c_str(), img) != 0) {
    fprintf(stderr, "gpssim: cannot read %s/System_File\n", dir.c_str());
    return 2;
  }
  char* gps = reinterpret_cast<char*>(img + HEADER_SIZE + offsetof(system_tbl, cGpsPort));
  if (strlen(port) >= sizeof(system_tbl::cGpsPort)) return 2;
  memset(gps, 0, sizeof(system_tbl::cGpsPort));
  memcpy(gps, port, strlen(port));
  return System_File_Write(dir.c_str(), img) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  long baud = 4800, lead = 1000, linger = 500;
  long long start = 1767225600;  // 2026-01-01T00:00:00Z
  bool fast = false, golden = false, clock = true, loop = false;
  std::string link, sysdir, capture;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--fast") fast = true;
    else if (a == "--loop") loop = true;
    else if (a == "--golden") golden = true;
    else if (a == "--no-clock") clock = false;
    else if (a == "--baud" && (v = next())) baud = atol(v);
    else if (a == "--lead" && (v = next())) lead = atol(v);
    else if (a == "--linger" && (v = next())) linger = atol(v);
    else if (a == "--start" && (v = next())) start = atoll(v);
    else if (a == "--link" && (v = next())) link = v;
    else if (a == "--system-file" && (v = next())) sysdir = v;
    else if (a[0] != '-' && capture.empty()) capture = a;
    else return usage();
  }
  if (capture.empty() || baud <= 0 || lead < 0 || linger < 0) return usage();
  std::vector<TimedLine> lines;
  std::string err;
  if (!Capture_Load(capture, baud, &lines, &err)) {
    fprintf(stderr, "gpssim: %s\n", err.c_str());
    return 2;
  }
  if (golden) {
    fputs(Capture_Golden(lines, start, clock).c_str(), stdout);
    return 0;
  }

  const int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
    perror("gpssim: pty");
    return 2;
  }
  const char* pts = ptsname(m);
  if (!pts) return 2;
  // The receiver's side: raw, so what we write goes out unchanged.
  struct termios t {};
  if (tcgetattr(m, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(m, TCSANOW, &t);
  }
  printf("gpssim: port %s\n", pts);
  fflush(stdout);
  if (!link.empty()) {
    unlink(link.c_str());
    if (symlink(pts, link.c_str()) != 0) perror("gpssim: link");
  }
  if (!sysdir.empty() && set_system_file(sysdir, pts) != 0) return 2;
  usleep(useconds_t(lead * 1000));

  bool ok = !lines.empty();
  do {
    const int64_t t0 = Mono_Us();
    for (const TimedLine& l : lines) {
      if (!fast) sleep_until(t0, l.start_ms);
      if (!write_all(m, l.text.data(), l.text.size())) {
        perror("gpssim: write");
        ok = false;
        break;
      }
      if (!fast) sleep_until(t0, l.end_ms);
    }
    if (loop && ok && !fast) sleep_until(t0, lines.back().end_ms + 1000.0);
  } while (loop && ok);
  usleep(useconds_t(linger * 1000));
  if (!link.empty()) unlink(link.c_str());
  close(m);
  return 0;
}
