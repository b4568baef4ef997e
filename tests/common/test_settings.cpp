#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"
#include "common/SettingsDefaults.h"
#include "common/System_File.h"
#include "gtest/gtest.h"

using testutil::ReadFile;
using testutil::TempDir;

namespace {

// A working directory whose data directory is `data` (created).
void WriteSystemFile(const std::string& wd, const std::string& data) {
  system_tbl sys{};
  sys.key = 0x1234;
  ASSERT_TRUE(sidecar::copy_field(sys.cCurrent, sizeof sys.cCurrent, data.c_str()));
  uint8_t img[SYSTEM_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, &sys, sizeof sys);
  ASSERT_EQ(System_File_Write(wd.c_str(), img), 0);
}

void WriteDefaults(const std::string& data, uint8_t fill) {
  system_set_tbl def;
  SettingsDefaults_Fill(&def);
  memset(def.Gps_Info, fill, sizeof def.Gps_Info);
  uint8_t img[SYSTEM_SET_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, &def, sizeof def);
  ASSERT_EQ(System_Set_File_Write(data.c_str(), img), 0);
}

struct SettingsFixture : ::testing::Test {
  TempDir wd;
  testutil::ChDir cd{wd.path()};
  void SetUp() override {
    WriteSystemFile(wd.path(), wd.path());
    WriteDefaults(wd.path(), 0x5A);
  }
  // Temporary files of the atomic writes left in the folder.
  int TempFiles() {
    int n = 0;
    if (DIR* d = opendir(wd.c_str())) {
      while (dirent* e = readdir(d)) n += strstr(e->d_name, ".tmp") != nullptr;
      closedir(d);
    }
    return n;
  }
};

}  // namespace

TEST(FileHeader, Layout) {
  uint8_t h[HEADER_SIZE];
  memset(h, 0xEE, sizeof h);
  File_header_Create(h);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(h[i], 0);
  EXPECT_STREQ(reinterpret_cast<char*>(h + 40), "Version 1.0(Build 0001)");
  EXPECT_EQ(h[64], 200);
  EXPECT_EQ(h[65] | h[66] | h[67], 0);
}

TEST_F(SettingsFixture, MissingUserSystemFileIsRecreatedFromDefaults) {
  Settings s;
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  std::string f = ReadFile(wd / "User_System_File");
  ASSERT_EQ(f.size(), size_t(SYSTEM_SET_FILE_SIZE));
  std::string defaults = ReadFile(wd / "System_Set_File");
  uint8_t hdr[HEADER_SIZE];
  File_header_Create(hdr);
  EXPECT_EQ(f.substr(0, HEADER_SIZE), std::string(reinterpret_cast<char*>(hdr), HEADER_SIZE));
  EXPECT_EQ(f.substr(HEADER_SIZE, 8), std::string("USERSYS\0", 8));
  EXPECT_EQ(f.substr(HEADER_SIZE + 8), defaults.substr(HEADER_SIZE + 8));
  EXPECT_EQ(ReadFile(wd / "User_File").substr(HEADER_SIZE), std::string("USER\0\0\0\0", 8));

  // Changes survive a save and a new load.
  s.user_sys.Timer_Action_Info[3] = 0x77;
  ASSERT_EQ(Settings_Save(&s), 0);
  Settings t;
  ASSERT_EQ(Settings_Load(wd.c_str(), &t), 0);
  EXPECT_EQ(t.user_sys.Timer_Action_Info[3], 0x77);
  EXPECT_EQ(t.user_sys.Gps_Info[0], 0x5A);
}

TEST_F(SettingsFixture, ShortOrWrongSizeFilesAreRefusedAndLogged) {
  Settings s;
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  std::string good = ReadFile(wd / "User_System_File");
  for (size_t size : {size_t(0), size_t(67), size_t(3195), size_t(3197)}) {
    std::string bad = good;
    bad.resize(size, 'x');
    testutil::WriteFile(wd / "User_System_File", bad);
    user_system_tbl t;
    EXPECT_EQ(User_System_Info_Get(wd.c_str(), &t), 1) << size;
  }
  EXPECT_NE(ReadFile(wd / "Errlog.txt").find("f5-49-f512"), std::string::npos);
  // The life cycle sets the damaged file aside and starts from the defaults.
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  EXPECT_EQ(memcmp(s.user_sys.cTident, "USERSYS", 8), 0);
  EXPECT_EQ(ReadFile(wd / "User_System_File").size(), size_t(SYSTEM_SET_FILE_SIZE));
  EXPECT_EQ(access((wd / "User_System_File.bad").c_str(), F_OK), 0);
  // A second damaged file does not replace the first; a damaged User_File is
  // kept as well.
  testutil::WriteFile(wd / "User_System_File", "second");
  testutil::WriteFile(wd / "User_File", "damaged user");
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  EXPECT_EQ(ReadFile(wd / "User_System_File.bad.1"), "second");
  EXPECT_NE(ReadFile(wd / "User_System_File.bad"), "second");
  EXPECT_EQ(ReadFile(wd / "User_File.bad"), "damaged user");
  EXPECT_EQ(memcmp(s.user.cTident, "USER", 4), 0);
  // A missing System_File fails the load.
  unlink((wd / "System_File").c_str());
  EXPECT_EQ(Settings_Load(wd.c_str(), &s), 1);
}

TEST_F(SettingsFixture, PathLengthLimit) {
  // 111 + "/" + "User_System_File" (16) = 128 characters: accepted; 112: refused.
  for (int len : {111, 112}) {
    std::string dir = wd.path() + "/";
    while (int(dir.size()) < len) dir += "d";
    ASSERT_EQ(int(dir.size()), len);
    char out[PATH_MAX_LEN + 1];
    int rc = File_Name_Create(dir.c_str(), "User_System_File", PATH_MAX_LEN, out);
    EXPECT_EQ(rc, len == 111 ? 0 : 1) << len;
    if (rc == 0) {
      EXPECT_EQ(strlen(out), size_t(128));
    }
  }
  EXPECT_NE(ReadFile(wd / "Errlog.txt").find("f5-49-f501"), std::string::npos);
}

TEST_F(SettingsFixture, FileOpenUnknownModeOpensNothing) {
  int fd = -7;
  EXPECT_EQ(File_Open(9, &fd, wd.c_str(), "System_File"), 0);
  EXPECT_EQ(fd, -7);
  EXPECT_EQ(File_Open(FILE_MODE_READ, &fd, wd.c_str(), "nope"), 1);
  EXPECT_EQ(File_Stat(wd.c_str(), "nope"), 1);
  EXPECT_EQ(File_Stat(wd.c_str(), "System_File"), 0);
}

TEST_F(SettingsFixture, ResetDeletesLogsAndWritesFreshSettings) {
  Settings s;
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  s.user_sys.Timer_Action_Info[0] = 9;
  ASSERT_EQ(Settings_Save(&s), 0);
  mkdir((wd / "LogBook").c_str(), 0755);
  mkdir((wd / "LogBookINI").c_str(), 0755);
  mkdir((wd / "LogBook/keep").c_str(), 0755);
  testutil::WriteFile(wd / "LogBook/a.csv", "x");
  testutil::WriteFile(wd / "LogBookINI/LogBookInit.ini", "y");
  ASSERT_EQ(Settings_Reset(wd.c_str(), &s), 0);
  EXPECT_NE(access((wd / "LogBook/a.csv").c_str(), F_OK), 0);
  EXPECT_NE(access((wd / "LogBookINI/LogBookInit.ini").c_str(), F_OK), 0);
  EXPECT_EQ(access((wd / "LogBook/keep").c_str(), F_OK), 0);  // folders are left alone
  user_system_tbl us;
  ASSERT_EQ(User_System_Info_Get(wd.c_str(), &us), 0);
  EXPECT_EQ(us.Timer_Action_Info[0], 0);
  EXPECT_EQ(memcmp(us.cTident, "USERSYS", 8), 0);
  user_tbl u;
  ASSERT_EQ(User_Info_Get(wd.c_str(), &u), 0);
  EXPECT_EQ(memcmp(u.cTident, "USER", 5), 0);
}

// A group of files is replaced as one: when the last of them cannot be put
// in place (its name is a folder that is not empty), the ones already
// renamed are put back, a file that did not exist is gone again, and no
// temporary or kept-aside file is left.
TEST_F(SettingsFixture, AtomicGroupAllOrNothing) {
  testutil::WriteFile(wd / "a", "old a");
  ASSERT_EQ(mkdir((wd / "c").c_str(), 0755), 0);
  testutil::WriteFile(wd / "c/keep", "old c");
  const FileImage bad[] = {{"a", "new a", 5}, {"b", "new b", 5}, {"c", "new c", 5}};
  EXPECT_EQ(File_Write_Atomic_Group(wd.c_str(), bad, 3), 1);
  EXPECT_EQ(ReadFile(wd / "a"), "old a");
  EXPECT_NE(access((wd / "b").c_str(), F_OK), 0);
  EXPECT_EQ(ReadFile(wd / "c/keep"), "old c");
  for (const char* f : {"a", "b", "c"})
    for (const char* kind : {".tmp", ".old"})
      EXPECT_NE(access((wd / ("." + std::string(f) + kind + std::to_string(getpid()))).c_str(), F_OK), 0)
          << f << kind;
  const FileImage good[] = {{"a", "new a", 5}, {"b", "new b", 5}};
  ASSERT_EQ(File_Write_Atomic_Group(wd.c_str(), good, 2), 0);
  EXPECT_EQ(ReadFile(wd / "a"), "new a");
  EXPECT_EQ(ReadFile(wd / "b"), "new b");
  EXPECT_NE(access((wd / (".a.old" + std::to_string(getpid()))).c_str(), F_OK), 0);
}

TEST_F(SettingsFixture, AtomicWriteThatCannotReplaceLeavesNoTraces) {
  // The rename cannot put a file over a folder that is not empty (not even
  // for root): the write fails, the target is untouched and no temporary
  // file is left behind.
  ASSERT_EQ(mkdir((wd / "f").c_str(), 0755), 0);
  testutil::WriteFile(wd / "f/keep", "old");
  EXPECT_EQ(File_Write_Atomic(wd.c_str(), "f", "new!", 4), 1);
  EXPECT_EQ(ReadFile(wd / "f/keep"), "old");
  EXPECT_EQ(TempFiles(), 0);
  // An ordinary replacement goes through whole.
  ASSERT_EQ(File_Write_Atomic(wd.c_str(), "g", "old", 3), 0);
  ASSERT_EQ(File_Write_Atomic(wd.c_str(), "g", "new!", 4), 0);
  EXPECT_EQ(ReadFile(wd / "g"), "new!");
}

TEST_F(SettingsFixture, AtomicWritesFromTwoThreadsNeverMix) {
  // Threads of one program replace the same settings file: every write
  // succeeds and the file is always one whole image, never a mix or a part.
  std::vector<uint8_t> a(SYSTEM_SET_FILE_SIZE, 'A'), b(SYSTEM_SET_FILE_SIZE / 2, 'B');
  std::atomic<int> failed{0};
  auto writer = [&](const std::vector<uint8_t>& img) {
    for (int i = 0; i < 300; ++i)
      if (File_Write_Atomic(wd.c_str(), "h", img.data(), img.size()) != 0) failed.fetch_add(1);
  };
  std::thread t1(writer, std::cref(a)), t2(writer, std::cref(b));
  t1.join();
  t2.join();
  EXPECT_EQ(failed.load(), 0);
  const std::string got = ReadFile(wd / "h");
  EXPECT_TRUE(got == std::string(a.begin(), a.end()) || got == std::string(b.begin(), b.end())) << got.size();
  EXPECT_EQ(TempFiles(), 0);
}

namespace {

// One writer of the user settings and the bytes it owns there.
struct OwnedField {
  const char* who;
  size_t off;  // in user_system_tbl
};
// A 32-bit counter in the writer's own section.
uint32_t CounterAt(const user_system_tbl& u, size_t off) {
  return sidecar::get_le32(reinterpret_cast<const uint8_t*>(&u) + off);
}
void SetCounterAt(user_system_tbl* u, size_t off, uint32_t v) {
  sidecar::put_le32(reinterpret_cast<uint8_t*>(u) + off, v);
}
// Counts up its own counter `rounds` times with locked updates; returns the
// number of rounds that found another value than its own last one there.
int CountUp(const char* dir, size_t off, uint32_t rounds) {
  int lost = 0;
  for (uint32_t i = 1; i <= rounds; ++i) {
    const int rc = User_System_Info_Update(dir, [&](user_system_tbl& u) {
      lost += CounterAt(u, off) != i - 1;
      SetCounterAt(&u, off, i);
      return true;
    });
    lost += rc != 0;
  }
  return lost;
}

}  // namespace

TEST_F(SettingsFixture, ConcurrentFieldUpdatesAreNeverLost) {
  // The writers of one program (GPS position, timer state, rotator
  // memories, world-map selection) and a second program each count up a
  // field of their own in User_System_File at the same time.  Every update
  // must find the writer's own previous value, and at the end every last
  // value is in the file.
  Settings s;
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  const OwnedField fields[] = {
      {"gps", offsetof(user_system_tbl, Gps_Info)},
      {"timer", offsetof(user_system_tbl, Timer_Action_Info)},
      {"rotator", offsetof(user_system_tbl, stRotatorMemory)},
      {"worldmap", offsetof(user_system_tbl, Sel_Setting_Info)},
  };
  const OwnedField other_process{"other program", offsetof(user_system_tbl, stMemChTagData)};
  ASSERT_EQ(User_System_Info_Update(wd.c_str(), [&](user_system_tbl& u) {
              for (const OwnedField& f : fields) SetCounterAt(&u, f.off, 0);
              SetCounterAt(&u, other_process.off, 0);
              return true;
            }),
            0);
  constexpr uint32_t kRounds = 40;
  // The second program first (no threads of ours are running to fork over).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(CountUp(wd.c_str(), other_process.off, kRounds) == 0 ? 0 : 1);
  std::atomic<int> lost[std::size(fields)] = {};
  std::vector<std::thread> threads;
  for (size_t k = 0; k < std::size(fields); ++k)
    threads.emplace_back([&, k] { lost[k] = CountUp(wd.c_str(), fields[k].off, kRounds); });
  for (std::thread& th : threads) th.join();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << other_process.who;
  user_system_tbl u;
  ASSERT_EQ(User_System_Info_Get(wd.c_str(), &u), 0);
  for (size_t k = 0; k < std::size(fields); ++k) {
    EXPECT_EQ(lost[k].load(), 0) << fields[k].who;
    EXPECT_EQ(CounterAt(u, fields[k].off), kRounds) << fields[k].who;
  }
  EXPECT_EQ(CounterAt(u, other_process.off), kRounds) << other_process.who;
  EXPECT_EQ(TempFiles(), 0);
  // The rest of the file is as it was.
  EXPECT_EQ(memcmp(u.cTident, "USERSYS", 8), 0);
  EXPECT_EQ(memcmp(u.Logbook_Config_Setup_Info, s.user_sys.Logbook_Config_Setup_Info,
                   sizeof u.Logbook_Config_Setup_Info), 0);
}

TEST_F(SettingsFixture, UpdateLeavesTheFileAloneWhenNothingChangesOrItCannotBeRead) {
  Settings s;
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  struct stat before, after;
  ASSERT_EQ(stat((wd / "User_System_File").c_str(), &before), 0);
  int calls = 0;
  EXPECT_EQ(User_System_Info_Update(wd.c_str(), [&](user_system_tbl&) { return ++calls, false; }), 0);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(stat((wd / "User_System_File").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "not replaced";
  // A damaged file is never rebuilt from a patch of zeros.
  testutil::WriteFile(wd / "User_System_File", "short");
  EXPECT_EQ(User_System_Info_Update(wd.c_str(), [&](user_system_tbl&) { return ++calls, true; }), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReadFile(wd / "User_System_File"), "short");
  unlink((wd / "User_System_File").c_str());
  EXPECT_EQ(User_System_Info_Update(wd.c_str(), [&](user_system_tbl&) { return ++calls, true; }), 1);
  EXPECT_NE(access((wd / "User_System_File").c_str(), F_OK), 0);
}

TEST_F(SettingsFixture, CopyWritesBackOnlyItsOwnChanges) {
  // The display manager keeps a copy of the settings from the start; other
  // threads change their sections in the file meanwhile.  Saving the copy
  // must write what the copy's owner changed and keep everything else.
  Settings s;
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  ASSERT_EQ(User_System_Info_Update(wd.c_str(), [](user_system_tbl& u) {
              u.Gps_Info[0] = 'G';          // the GPS task
              u.Timer_Action_Info[1] = 0x42;  // the status strip
              u.stRotatorMemory[6] = 17;      // the rotator
              return true;
            }),
            0);
  // The copy: the timer state taken over from the status strip (a merge,
  // not a change of its own), the logbook set-up and a memory tag its own.
  s.user_sys.Timer_Action_Info[1] = 0x42;
  Settings_Adopt(&s, &user_system_tbl::Timer_Action_Info);
  s.user_sys.Logbook_Config_Setup_Info[5] = 'L';
  s.user_sys.stMemChTagData[0] = 'M';
  ASSERT_EQ(Settings_Save(&s), 0);
  // The status strip changes its state again after the merge.
  ASSERT_EQ(User_System_Info_Update(wd.c_str(), [](user_system_tbl& u) {
              u.Timer_Action_Info[1] = 0x43;
              return true;
            }),
            0);
  ASSERT_EQ(Settings_Save(&s), 0);  // nothing new of its own: no change
  user_system_tbl u;
  ASSERT_EQ(User_System_Info_Get(wd.c_str(), &u), 0);
  EXPECT_EQ(u.Gps_Info[0], 'G');
  EXPECT_EQ(u.Timer_Action_Info[1], 0x43);
  EXPECT_EQ(u.stRotatorMemory[6], 17);
  EXPECT_EQ(u.Logbook_Config_Setup_Info[5], 'L');
  EXPECT_EQ(u.stMemChTagData[0], 'M');
  // A second change of the copy's own goes out as well; the header stays.
  s.user_sys.Logbook_Config_Setup_Info[5] = 'K';
  ASSERT_EQ(Settings_User_Sys_Commit(&s, wd.c_str()), 0);
  ASSERT_EQ(User_System_Info_Get(wd.c_str(), &u), 0);
  EXPECT_EQ(u.Logbook_Config_Setup_Info[5], 'K');
  EXPECT_EQ(u.Timer_Action_Info[1], 0x43);
  uint8_t hdr[HEADER_SIZE];
  File_header_Create(hdr);
  EXPECT_EQ(ReadFile(wd / "User_System_File").substr(0, HEADER_SIZE),
            std::string(reinterpret_cast<char*>(hdr), HEADER_SIZE));
}
