// System V shared memory and the process directory that tells every program
// the event window of each peer.
#pragma once
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/types.h>

#include <cstdint>

#include "common/Packed.h"

struct shmtbl {
  key_t key;
  int nbytes;
  int flags;
  int segid;
  void* addr;
  int cmd;
  struct shmid_ds sbuf;
  int erno;
};

enum : int { SHM_OP_GET = 1, SHM_OP_ATTACH = 2, SHM_OP_DETACH = 3, SHM_OP_REMOVE = 4 };

// 0 or 1; operations other than 1..4 do nothing and return 0.
int SharedMemIo(int op, shmtbl* t);

// Process directory slots.
enum : int {
  WIN_SLOT_OPENING = 0,
  WIN_SLOT_CTRL = 1,
  WIN_SLOT_IND = 2,
  WIN_SLOT_SIO = 3,
  WIN_SLOT_ENDING = 4,
  WIN_SLOT_TIMER = 5,
  WIN_SLOT_GPS = 6,
  WIN_SLOTS = 7,
};

SIDECAR_PACKED_BEGIN
// One slot: parent pid, own pid, registering thread, window (all 32-bit).
struct windat {
  int32_t ppid;
  int32_t pid;
  uint32_t ThreadID;
  uint32_t WinID;
};
struct sharedmemorywintbl {
  windat win[WIN_SLOTS];
};
SIDECAR_PACKED_END
static_assert(sizeof(windat) == 16);
SIDECAR_OFFSET(windat, pid, 4);
SIDECAR_OFFSET(windat, ThreadID, 8);
SIDECAR_OFFSET(windat, WinID, 12);
static_assert(sizeof(sharedmemorywintbl) == 112);

// Attaches the process directory of the given key, creating it when absent.
// On success *out points into the shared segment and t holds the handle.
int WinTbl_Attach(key_t key, shmtbl* t, sharedmemorywintbl** out);
// A fresh start of the unit: no task of a previous run stays registered
// (thread and window words all ones, the first slot's parent pid 0).
void WinTbl_Reset(sharedmemorywintbl* tbl);
// Writes the caller's slot (pid, parent pid, thread, window).
void WinTbl_Register(sharedmemorywintbl* tbl, int slot, unsigned long window);
// Reads a peer's window; 0 when the slot is out of range or empty.
unsigned long WinTbl_Window(const sharedmemorywintbl* tbl, int slot);
// Reads the process id registered in a slot; 0 when out of range.
int WinTbl_Pid(const sharedmemorywintbl* tbl, int slot);
