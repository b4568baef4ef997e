// sidecar-bus DIR list   prints the process directory of the unit in DIR
//                        (slot, task, pid, window, whether the pid is alive)
// sidecar-bus DIR ping   sends a bus event through the X server to a window of
//                        its own and prints the 20 bytes received
// sidecar-bus DIR wait SLOT PID TIMEOUT_MS
//                        waits until SLOT is registered by process PID with a
//                        window (exit 0), or TIMEOUT_MS passed (exit 1)
// sidecar-bus DIR exists exit 0 when the process directory exists, else 1
//
// Looks at the process directory without ever creating it.  A diagnostic for
// operators and the demo, and the start-up helper of tools/unit.sh, which
// starts the programs in order.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"

namespace {

const char* kSlotNames[WIN_SLOTS] = {"OpeningRogo", "CtrlMain", "IndMain", "Sio_Main",
                                     "EndingRogo", "TimerHandler", "GPS"};

// Copies the process directory of an existing segment (never creates one).
bool read_directory(key_t key, sharedmemorywintbl* out, int* id_out = nullptr) {
  int id = shmget(key, 0, 0);
  if (id < 0) return false;
  void* a = shmat(id, nullptr, SHM_RDONLY);
  if (a == reinterpret_cast<void*>(-1)) return false;
  memcpy(out, a, sizeof *out);
  shmdt(a);
  if (id_out) *id_out = id;
  return true;
}

int list(const system_tbl& sys) {
  sharedmemorywintbl tbl;
  int id = -1;
  if (!read_directory(sys.key, &tbl, &id)) {
    printf("key 0x%08x: no process directory (unit not running)\n", unsigned(sys.key));
    return 0;
  }
  printf("key 0x%08x, segment %d\n", unsigned(sys.key), id);
  printf("slot task          pid      window      state\n");
  for (int i = 0; i < WIN_SLOTS; ++i) {
    const windat& w = tbl.win[i];
    const char* state = w.pid == 0 ? "-" : (kill(w.pid, 0) == 0 || errno == EPERM) ? "running" : "gone";
    printf("%-4d %-13s %-8d 0x%08x  %s\n", i, kSlotNames[i], w.pid, w.WinID, state);
  }
  return 0;
}

int ping() {
  Display* rx = XOpenDisplay(nullptr);
  Display* tx = XOpenDisplay(nullptr);
  if (!rx || !tx) {
    fprintf(stderr, "sidecar-bus: cannot open the X display\n");
    return 1;
  }
  Window w = ApiClient_Window_Create(rx);
  XSync(rx, False);
  uint8_t payload[16];
  for (int i = 0; i < 16; ++i) payload[i] = uint8_t(i);
  uint8_t seq = 0;
  if (ApiClient_Event_Send(tx, w, EV_IDOL_IND, &seq, TID_CTRL, TID_IND, payload) != 0) return 1;
  for (int waited = 0; waited < 5000; waited += 50) {
    while (XPending(rx)) {
      XEvent ev;
      XNextEvent(rx, &ev);
      uint8_t got[20];
      if (ev.type == ClientMessage && ApiClient_Event_Recv(&ev, got) == 0) {
        printf("event received:");
        for (uint8_t b : got) printf(" %02x", b);
        printf("\n");
        XCloseDisplay(tx);
        XCloseDisplay(rx);
        return 0;
      }
    }
    struct pollfd p{ConnectionNumber(rx), POLLIN, 0};
    poll(&p, 1, 50);
  }
  fprintf(stderr, "sidecar-bus: no event within 5 s\n");
  return 1;
}

int wait_slot(const system_tbl& sys, int slot, long pid, long timeout_ms) {
  const int64_t until = Mono_Ms() + timeout_ms;
  do {
    sharedmemorywintbl tbl;
    if (read_directory(sys.key, &tbl)) {
      unsigned long w = WinTbl_Window(&tbl, slot);
      if (tbl.win[slot].pid == pid && w != 0 && w != 0xFFFFFFFFul) return 0;
    }
    struct timespec ts{0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  } while (Mono_Ms() < until);
  return 1;
}

int usage() {
  fprintf(stderr, "usage: sidecar-bus DIR list | ping | wait SLOT PID TIMEOUT_MS | exists\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string cmd = argv[2];
  if (cmd == "ping" && argc == 3) return ping();
  system_tbl sys{};
  if (System_Info_Get(argv[1], &sys) != 0) {
    fprintf(stderr, "sidecar-bus: %s has no readable System_File\n", argv[1]);
    return 2;
  }
  if (cmd == "list" && argc == 3) return list(sys);
  if (cmd == "exists" && argc == 3) return shmget(key_t(sys.key), 0, 0) >= 0 ? 0 : 1;
  if (cmd == "wait" && argc == 6) {
    int slot = atoi(argv[3]);
    if (slot < 0 || slot >= WIN_SLOTS) return usage();
    return wait_slot(sys, slot, atol(argv[4]), atol(argv[5]));
  }
  return usage();
}
