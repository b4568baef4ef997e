/*
 * Wraps the System V shared memory calls behind one operation code. On top of them it builds a
 * seven-slot directory in a shared segment, where each task records its pids, thread and window
 * for peers to read. WinTbl_Attach gets or creates the segment and maps it, Reset clears it at
 * start-up, Register publishes a slot, and Window and Pid read one.
 */
#include "common/SharedMemio.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Event.h"
#include "common/Log.h"

namespace {
enum : uint8_t { POS0 = 0x01, POS1 = 0x01 };

// Keeps errno in the table for the caller and returns whatever the logger returns.
int fail(shmtbl* t, uint8_t sub) {
  t->erno = errno;
  return Log_Errno(TID_LOG_SHM, POS0, POS1, sub, t->erno);
}
}  // namespace

int SharedMemIo(int op, shmtbl* t) {
  switch (op) {
    case SHM_OP_GET:
      // IPC_CREAT makes the first caller create the segment and later callers find it; 0666 lets
      // processes of any user attach.
      t->flags = IPC_CREAT | 0666;
      t->segid = shmget(t->key, size_t(t->nbytes), t->flags);
      if (t->segid < 0) return fail(t, 0);
      return 0;
    case SHM_OP_ATTACH: {
      void* a = shmat(t->segid, nullptr, 0);
      // shmat reports failure as (void*)-1, not as null.
      if (a == reinterpret_cast<void*>(-1)) return fail(t, 1);
      t->addr = a;
      return 0;
    }
    case SHM_OP_DETACH:
      if (shmdt(t->addr) != 0) return fail(t, 2);
      t->addr = nullptr;
      return 0;
    case SHM_OP_REMOVE:
      t->cmd = 0;
      if (shmctl(t->segid, IPC_RMID, &t->sbuf) != 0) return fail(t, 3);
      return 0;
    default:
      return 0;
  }
}

int WinTbl_Attach(key_t key, shmtbl* t, sharedmemorywintbl** out) {
  memset(t, 0, sizeof *t);
  t->key = key;
  t->nbytes = int(sizeof(sharedmemorywintbl));
  if (SharedMemIo(SHM_OP_GET, t) != 0) return 1;
  if (SharedMemIo(SHM_OP_ATTACH, t) != 0) return 1;
  *out = static_cast<sharedmemorywintbl*>(t->addr);
  return 0;
}

// The segment is page-aligned and each slot 16 bytes, so every word of a
// slot is naturally aligned even though the structure is packed.
static uint32_t* slot_word(sharedmemorywintbl* tbl, int slot, size_t off) {
  // Slot 3's window word lies 3*16+12 = 60 bytes into the segment.
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(tbl) + slot * sizeof(windat) + off);
}
static uint32_t* win_word(sharedmemorywintbl* tbl, int slot) {
  return slot_word(tbl, slot, offsetof(windat, WinID));
}

void WinTbl_Reset(sharedmemorywintbl* tbl) {
  if (!tbl) return;
  __atomic_store_n(slot_word(tbl, 0, offsetof(windat, ppid)), 0u, __ATOMIC_RELAXED);
  for (int i = 0; i < WIN_SLOTS; ++i) {
    __atomic_store_n(slot_word(tbl, i, offsetof(windat, ThreadID)), 0xFFFFFFFFu, __ATOMIC_RELAXED);
    // The window word is written after the thread word, with release ordering.
    __atomic_store_n(win_word(tbl, i), 0xFFFFFFFFu, __ATOMIC_RELEASE);
  }
}

// Slots are written by their owner and read by other processes; the window is
// stored last, with release ordering, so a reader that sees it sees the rest.
void WinTbl_Register(sharedmemorywintbl* tbl, int slot, unsigned long window) {
  if (!tbl || slot < 0 || slot >= WIN_SLOTS) return;
  windat& w = tbl->win[slot];
  w.ppid = int32_t(getppid());
  w.pid = int32_t(getpid());
  w.ThreadID = uint32_t(pthread_self());
  // Only the low 32 bits of the window are kept. A reader that loads this word with acquire
  // ordering (WinTbl_Window) also sees the pid, parent pid and thread stored above.
  __atomic_store_n(win_word(tbl, slot), uint32_t(window), __ATOMIC_RELEASE);
}

unsigned long WinTbl_Window(const sharedmemorywintbl* tbl, int slot) {
  if (!tbl || slot < 0 || slot >= WIN_SLOTS) return 0;
  return __atomic_load_n(win_word(const_cast<sharedmemorywintbl*>(tbl), slot), __ATOMIC_ACQUIRE);
}

int WinTbl_Pid(const sharedmemorywintbl* tbl, int slot) {
  if (!tbl || slot < 0 || slot >= WIN_SLOTS) return 0;
  return int(__atomic_load_n(slot_word(const_cast<sharedmemorywintbl*>(tbl), slot, offsetof(windat, pid)),
                             __ATOMIC_ACQUIRE));
}
