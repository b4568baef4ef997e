// Times the scope pictures of a running unit from outside CtrlMain, for
// bench/scope_stream.sh.  With "scope.stats" set, the scope's area thread
// replaces the property SIDECAR_SCOPE_SHOWN on the root window right after
// each new trace picture is copied to its window (ctrlmain/scope/ScopeArea.cpp).
// The X server handles one client's requests in order, so the PropertyNotify
// reaches us only once that copy has been processed: its arrival is the
// moment the picture is on screen, and CtrlMain needs no round trip for it.
//
//   usage: scope_shown_listen FILE
//
// Appends one line per notice to FILE: the monotonic clock in microseconds
// (the clock of radiosim's stamps).  Each line is written with its own
// write(2), so ending the listener with SIGTERM loses nothing.  Prints
// "listening" on stdout once the server has taken our event selection;
// start the unit only after that line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

// The property CtrlMain replaces after each picture (the same name is in
// ctrlmain/scope/ScopeArea.cpp).
constexpr char kShownAtom[] = "SIDECAR_SCOPE_SHOWN";

long long mono_us() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    fprintf(stderr, "scope_shown_listen: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(dpy);
  const Atom shown = XInternAtom(dpy, kShownAtom, False);
  XSelectInput(dpy, root, PropertyChangeMask);
  XSync(dpy, False);  // the selection is in place before we say so
  printf("listening\n");
  fflush(stdout);

  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);  // the connection's end ends the program
    if (ev.type != PropertyNotify || ev.xproperty.atom != shown || ev.xproperty.state != PropertyNewValue)
      continue;
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n", mono_us());
    if (!write_all(fd, line, size_t(n))) {
      perror(argv[1]);
      return 1;
    }
  }
}
