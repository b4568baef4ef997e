// sidecar-procdir DIR show | wait SLOT PID TIMEOUT_MS | exists
//
// Looks at the process directory (System V shared memory) of the working
// directory DIR without creating it:
//   show    prints the seven slots (pid, parent pid, window)
//   wait    waits until SLOT is registered by process PID with a window
//           (exit 0), or TIMEOUT_MS passed (exit 1)
//   exists  exit 0 when the segment exists, 1 when it does not
// Used by tools/unit.sh to start the programs in order.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Clock.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"

namespace {

int usage() {
  fprintf(stderr, "usage: sidecar-procdir DIR show | wait SLOT PID TIMEOUT_MS | exists\n");
  return 2;
}

// Attaches read-only to an existing segment; null when there is none.
const sharedmemorywintbl* attach(key_t key) {
  int id = shmget(key, 0, 0);
  if (id < 0) return nullptr;
  void* a = shmat(id, nullptr, SHM_RDONLY);
  return a == reinterpret_cast<void*>(-1) ? nullptr : static_cast<const sharedmemorywintbl*>(a);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  system_tbl sys{};
  if (System_Info_Get(argv[1], &sys) != 0) {
    fprintf(stderr, "sidecar-procdir: %s has no readable System_File\n", argv[1]);
    return 2;
  }
  std::string cmd = argv[2];
  if (cmd == "exists") return shmget(key_t(sys.key), 0, 0) >= 0 ? 0 : 1;
  if (cmd == "show") {
    const sharedmemorywintbl* t = attach(key_t(sys.key));
    if (!t) {
      printf("no process directory (key 0x%08x)\n", unsigned(sys.key));
      return 1;
    }
    static const char* names[WIN_SLOTS] = {"opening", "ctrl", "display", "serial", "ending", "timer", "gps"};
    for (int i = 0; i < WIN_SLOTS; ++i)
      printf("%d %-8s pid %d ppid %d window 0x%08lx\n", i, names[i], t->win[i].pid, t->win[i].ppid,
             WinTbl_Window(t, i));
    shmdt(t);
    return 0;
  }
  if (cmd == "wait" && argc == 6) {
    int slot = atoi(argv[3]);
    long pid = atol(argv[4]);
    long timeout = atol(argv[5]);
    if (slot < 0 || slot >= WIN_SLOTS) return usage();
    const int64_t until = Mono_Ms() + timeout;
    do {
      if (const sharedmemorywintbl* t = attach(key_t(sys.key))) {
        unsigned long w = WinTbl_Window(t, slot);
        bool ok = t->win[slot].pid == pid && w != 0 && w != 0xFFFFFFFFul;
        shmdt(t);
        if (ok) return 0;
      }
      struct timespec ts{0, 20 * 1000 * 1000};
      nanosleep(&ts, nullptr);
    } while (Mono_Ms() < until);
    return 1;
  }
  return usage();
}
