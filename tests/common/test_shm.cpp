/*
 * Tests SharedMemIo and the window directory on a real System V segment. Two attaches with the
 * same key share one segment, so a slot registered through one is read through the other.
 * WinTbl_Reset marks every slot with all ones. Both handles detach before the remove. A second
 * remove fails, keeps errno and writes to Errlog.txt in the current folder. Unknown operation
 * codes change nothing.
 */
#include <sys/shm.h>
#include <unistd.h>

#include "TestUtil.h"
#include "common/SharedMemio.h"
#include "gtest/gtest.h"

namespace {
// The high byte is fixed and the low 24 bits come from the pid, so parallel test runs get separate
// segments.
key_t TestKey() { return key_t(0x5C000000 | (getpid() & 0xFFFFFF)); }
}

TEST(SharedMem, DirectoryLifecycleOnRealSegment) {
  testutil::TempDir d;
  testutil::ChDir cd(d.path());
  shmtbl a, b;
  sharedmemorywintbl *ta = nullptr, *tb = nullptr;
  ASSERT_EQ(WinTbl_Attach(TestKey(), &a, &ta), 0);
  EXPECT_EQ(a.flags, IPC_CREAT | 0666);
  // A second attach (another program) sees the same slots.
  ASSERT_EQ(WinTbl_Attach(TestKey(), &b, &tb), 0);
  EXPECT_EQ(a.segid, b.segid);
  WinTbl_Register(ta, WIN_SLOT_CTRL, 0x2A00001);
  EXPECT_EQ(WinTbl_Window(tb, WIN_SLOT_CTRL), 0x2A00001u);
  EXPECT_EQ(tb->win[WIN_SLOT_CTRL].pid, getpid());
  EXPECT_EQ(WinTbl_Window(tb, WIN_SLOT_GPS), 0u);
  EXPECT_EQ(WinTbl_Window(tb, 7), 0u);
  WinTbl_Register(ta, 9, 1);  // out of range: ignored
  // A fresh start of the unit leaves no slot registered.
  WinTbl_Reset(ta);
  for (int i = 0; i < WIN_SLOTS; ++i) {
    // After a reset, slots read as 0xFFFFFFFF, not the 0 of a slot never registered.
    EXPECT_EQ(WinTbl_Window(tb, i), 0xFFFFFFFFu) << i;
    EXPECT_EQ(tb->win[i].ThreadID, 0xFFFFFFFFu) << i;
  }
  EXPECT_EQ(tb->win[0].ppid, 0);
  ASSERT_EQ(SharedMemIo(SHM_OP_DETACH, &b), 0);
  ASSERT_EQ(SharedMemIo(SHM_OP_DETACH, &a), 0);
  ASSERT_EQ(SharedMemIo(SHM_OP_REMOVE, &a), 0);
  EXPECT_EQ(a.cmd, 0);
  struct shmid_ds ds;
  EXPECT_NE(shmctl(a.segid, IPC_STAT, &ds), 0);  // gone
  // Removing again fails with errno kept and logged.
  EXPECT_EQ(SharedMemIo(SHM_OP_REMOVE, &a), 1);
  EXPECT_NE(a.erno, 0);
  EXPECT_NE(testutil::ReadFile(d / "Errlog.txt").find("SYSTEM f4-13-010103"), std::string::npos);
}

TEST(SharedMem, UnknownOperationDoesNothing) {
  shmtbl t{};
  t.segid = 12345;
  for (int op : {0, 5, -1}) {
    EXPECT_EQ(SharedMemIo(op, &t), 0);
    EXPECT_EQ(t.segid, 12345);
    EXPECT_EQ(t.addr, nullptr);
  }
}
