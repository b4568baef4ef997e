// sidecar-bus DIR list   prints the process directory of the unit in DIR
//                        (slot, task, pid, window, whether the pid is alive)
// sidecar-bus DIR ping   sends a bus event through the X server to a window of
//                        its own and prints the 20 bytes received
//
// A diagnostic for operators and for the demo: it shows the event bus and the
// shared-memory directory working without starting the unit.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ClientEvent.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"

namespace {

const char* kSlotNames[WIN_SLOTS] = {"OpeningRogo", "CtrlMain", "IndMain", "Sio_Main",
                                     "EndingRogo", "TimerHandler", "GPS"};

int list(const char* dir) {
  system_tbl sys;
  if (System_Info_Get(dir, &sys) != 0) {
    fprintf(stderr, "sidecar-bus: cannot read %s/System_File\n", dir);
    return 1;
  }
  // Look only: never create the segment.
  int id = shmget(sys.key, sizeof(sharedmemorywintbl), 0);
  if (id < 0) {
    printf("key 0x%08x: no process directory (unit not running)\n", unsigned(sys.key));
    return 0;
  }
  void* a = shmat(id, nullptr, SHM_RDONLY);
  if (a == reinterpret_cast<void*>(-1)) {
    fprintf(stderr, "sidecar-bus: shmat: %s\n", strerror(errno));
    return 1;
  }
  sharedmemorywintbl tbl;
  memcpy(&tbl, a, sizeof tbl);
  shmdt(a);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sidecar-bus DIR list|ping\n");
    return 2;
  }
  std::string cmd = argv[2];
  if (cmd == "list") return list(argv[1]);
  if (cmd == "ping") return ping();
  fprintf(stderr, "usage: sidecar-bus DIR list|ping\n");
  return 2;
}
