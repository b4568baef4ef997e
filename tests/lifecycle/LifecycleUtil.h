// Helpers for the lifecycle tests: working directories made by sidecar-init,
// child processes started in them, the controller's trace, and looks at the X
// screen (windows by name, pixels).
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"
#include "common/Clock.h"
#include "common/System_File.h"

namespace lifecycle {

// Runs argv in dir with stdout/stderr to out_file (or inherited); returns the pid.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& out_file = "") {
  pid_t pid = fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    if (!out_file.empty()) {
      int fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
      }
    }
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
  }
  return pid;
}

// Waits for the child; returns its exit status (0..255), -1 on timeout
// (the child is then killed), -2 when it died by a signal.
inline int WaitExit(pid_t pid, int timeout_ms) {
  const int64_t until = Mono_Ms() + timeout_ms;
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -2;
    if (Mono_Ms() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

inline bool WaitFor(const std::function<bool()>& cond, int timeout_ms) {
  const int64_t until = Mono_Ms() + timeout_ms;
  while (!cond()) {
    if (Mono_Ms() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Creates a working directory with sidecar-init and extra Platform.conf lines.
inline void InitUnit(const std::string& dir, const std::string& radio, const std::string& extra_conf = "") {
  pid_t p = Spawn({SIDECAR_INIT, dir, "--radio", radio}, "", dir + ".init.out");
  if (WaitExit(p, 30000) != 0) throw std::runtime_error("sidecar-init failed");
  if (!extra_conf.empty()) {
    std::string conf = testutil::ReadFile(dir + "/Platform.conf");
    testutil::WriteFile(dir + "/Platform.conf", conf + extra_conf);
  }
}

inline key_t UnitKey(const std::string& dir) {
  system_tbl sys{};
  if (System_Info_Get(dir.c_str(), &sys) != 0) return -1;
  return key_t(sys.key);
}

inline bool SegmentExists(key_t key) { return shmget(key, 0, 0) >= 0; }

// Removes a unit's segment left by a failed test.
inline void RemoveSegment(key_t key) {
  int id = shmget(key, 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

// The controller's state lines ("st A ev B -> C ...") in order.
inline std::vector<std::string> TraceStates(const std::string& dir) {
  std::vector<std::string> out;
  std::string all = testutil::ReadFile(dir + "/SD_CtrlMain.sdlog");
  size_t pos = 0;
  while (pos < all.size()) {
    size_t e = all.find('\n', pos);
    if (e == std::string::npos) e = all.size();
    std::string line = all.substr(pos, e - pos);
    if (line.rfind("st ", 0) == 0) {
      size_t t = line.find(" tmr");
      out.push_back(line.substr(0, t));
    }
    pos = e + 1;
  }
  return out;
}

inline bool TraceHas(const std::string& dir, const std::string& state_line) {
  for (auto& s : TraceStates(dir))
    if (s == state_line) return true;
  return false;
}

// A top-level window with this name (WM_NAME), mapped; 0 when none.
inline bool WindowViewable(Display* d, Window w) {
  XWindowAttributes a;
  return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

inline Window FindMapped(Display* d, const char* name) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* wn = nullptr;
    if (XFetchName(d, kids[i], &wn) && wn) {
      XWindowAttributes a;
      if (std::string(wn) == name && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable)
        found = kids[i];
      XFree(wn);
    }
  }
  if (kids) XFree(kids);
  return found;
}

// Other tests' windows come and go on the same server: an X error about a
// window that vanished meanwhile is not fatal here.
inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// RGB of a pixel of a window (0xRRGGBB); 0xFFFFFFFF when it cannot be read.
inline unsigned long WindowPixel(Display* d, Window w, int x, int y) {
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0xFFFFFFFF;
  unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

}  // namespace lifecycle
