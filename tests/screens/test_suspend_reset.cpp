// Suspend and resume, the power layer in mode none, and the settings reset.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "TestUtil.h"
#include "common/SettingsDefaults.h"
#include "ctrlmain/screens/SettingsReset.h"
#include "ctrlmain/screens/SuspendResume.h"
#include "gtest/gtest.h"
#include "platform/PlatformConf.h"
#include "platform/Power.h"

namespace {
// Each test gets its own temporary directory "screens" and runs with it as the current directory.
// Members are built in declaration order, so wd exists before cd uses its path. Relative files
// such as Errlog.txt land inside it.
struct Fixture : ::testing::Test {
  testutil::TempDir wd{"screens"};
  testutil::ChDir cd{wd.path()};
};
using SuspendResume = Fixture;
using PowerLayer = Fixture;
using SettingsResetTest = Fixture;

// Collects the kinds of the first fx.n effects in order, so a whole effect sequence can be
// compared with one vector literal.
std::vector<EffKind> Kinds(const EffectList& fx) {
  std::vector<EffKind> v;
  for (int i = 0; i < fx.n; ++i) v.push_back(fx.e[i].kind);
  return v;
}
}  // namespace

TEST_F(SuspendResume, SuspendThenResumeAtTheNextSynchronisation) {
  ScreenCtl c;
  SuspendCtl s;
  c.bScreenMode = 0x00010207;
  c.stFKeyCtrlTbl.last_key = 0x35;
  c.ucScopeRx[1] = 1;
  EffectList fx;
  // A suspend request on frame 0x2A yields exactly these five effects in this order, sets the
  // pending resume flag and moves to SUSP_SUSPENDED.
  ASSERT_EQ(Ind_Disp_Suspend_Rejume_Setting(&s, &c, SUSP_REQ_SUSPEND, 0x2A, &fx), 0);
  EXPECT_EQ(Kinds(fx), (std::vector<EffKind>{EFF_SUSPEND_SCREENS, EFF_SYNC_AGAIN, EFF_AF_STOP,
                                             EFF_VT_SWITCH, EFF_SUSPEND}));
  // Index 3 is the console switch; it goes to console 2 on suspend and to console 1 on resume.
  EXPECT_EQ(fx.e[3].arg, 2);
  EXPECT_EQ(s.ucRejumeReq, 1);
  EXPECT_EQ(s.phase, SUSP_SUSPENDED);
  // The suspend also clears the remembered function key and the scope receive flag that were set
  // above.
  EXPECT_EQ(c.stFKeyCtrlTbl.last_key, 0);
  EXPECT_EQ(c.ucScopeRx[1], 0);

  // Only the status frame resumes.
  fx.Clear();
  // A resume on any frame other than the status frame 0x02 returns 1, emits nothing and leaves the
  // suspend pending, so the 0x02 call below still resumes.
  EXPECT_EQ(Ind_Disp_Suspend_Rejume_Setting(&s, &c, SUSP_REQ_RESUME, 0x03, &fx), 1);
  EXPECT_EQ(fx.n, 0);
  ASSERT_EQ(Ind_Disp_Suspend_Rejume_Setting(&s, &c, SUSP_REQ_RESUME, 0x02, &fx), 0);
  EXPECT_EQ(fx.e[0].kind, EFF_VT_SWITCH);
  EXPECT_EQ(fx.e[0].arg, 1);
  EXPECT_EQ(fx.Count(EFF_LOCK_C), 1);
  EXPECT_EQ(fx.Count(EFF_SEND_VERSION), 1);
  EXPECT_EQ(fx.Count(EFF_AF_RESUME), 1);
  EXPECT_EQ(fx.Count(EFF_RESUME_EXPOSE), 4);  // B, C, BC, D once each
  // Resuming locks area C in the screen state as well as emitting EFF_LOCK_C, and it clears the
  // pending flag.
  EXPECT_TRUE(c.bAreaCLocked);
  EXPECT_EQ(s.ucRejumeReq, 0);
  EXPECT_EQ(s.phase, SUSP_RUNNING);

  // A later synchronisation without a suspend only switches the console.
  fx.Clear();
  // With ucRejumeReq back at 0, the status frame gives only the console switch, and resumes stays
  // at 1 because no resume took place.
  ASSERT_EQ(Ind_Disp_Suspend_Rejume_Setting(&s, &c, SUSP_REQ_RESUME, 0x02, &fx), 0);
  EXPECT_EQ(Kinds(fx), std::vector<EffKind>{EFF_VT_SWITCH});
  EXPECT_EQ(s.resumes, 1u);
}

TEST_F(SuspendResume, SecondSuspendWhilePendingIsReported) {
  ScreenCtl c;
  SuspendCtl s;
  EffectList fx;
  ASSERT_EQ(Ind_Disp_Suspend_Rejume_Setting(&s, &c, SUSP_REQ_SUSPEND, 0x2A, &fx), 0);
  fx.Clear();
  // A second suspend while one is pending returns 1 and adds one to uErrors. The suspend effect is
  // still emitted exactly once, and the pending flag stays 1.
  EXPECT_EQ(Ind_Disp_Suspend_Rejume_Setting(&s, &c, SUSP_REQ_SUSPEND, 0x2A, &fx), 1);
  EXPECT_EQ(fx.Count(EFF_SUSPEND), 1);  // still carried out, once
  EXPECT_EQ(s.ucRejumeReq, 1);
  EXPECT_EQ(c.uErrors, 1u);
  // A request code of 3 returns 1.
  EXPECT_EQ(Ind_Disp_Suspend_Rejume_Setting(&s, &c, 3, 0x02, &fx), 1);
}

TEST_F(PowerLayer, ModeNoneSkipsAndLogs) {
  PlatformConf pc;
  // A configuration holding only a comment line sets no power key, so loading gives mode NONE.
  ASSERT_TRUE(pc.Parse("# desktop\n"));
  PowerConf c;
  ASSERT_TRUE(Power_Conf_Load(pc, &c));
  EXPECT_EQ(c.mode, PowerConf::NONE);
  // In mode NONE both operations return POWER_SKIPPED and each writes a line to Errlog.txt in the
  // test directory.
  EXPECT_EQ(Power_VtSwitch(c, 2), POWER_SKIPPED);
  EXPECT_EQ(Power_Suspend(c), POWER_SKIPPED);
  const std::string log = testutil::ReadFile(wd / "Errlog.txt");
  EXPECT_NE(log.find("vt2 skip"), std::string::npos);
  EXPECT_NE(log.find("susp skip"), std::string::npos);
}

TEST_F(PowerLayer, ConfigurationKeys) {
  PlatformConf pc;
  // Each power.* key sets one field: mode, the console switch method, the suspend method and the
  // two program paths.
  ASSERT_TRUE(pc.Parse("power.mode = system\npower.vt = chvt\npower.suspend = apm\n"
                       "power.chvt = /opt/chvt\npower.apm = /opt/apm\n"));
  PowerConf c;
  ASSERT_TRUE(Power_Conf_Load(pc, &c));
  EXPECT_EQ(c.mode, PowerConf::SYSTEM);
  EXPECT_EQ(c.vt, PowerConf::VT_CHVT);
  EXPECT_EQ(c.susp, PowerConf::SUSP_APM);
  EXPECT_EQ(c.chvt, "/opt/chvt");
  EXPECT_EQ(c.apm, "/opt/apm");
  PlatformConf bad;
  ASSERT_TRUE(bad.Parse("power.mode = sometimes\n"));
  PowerConf d;
  // An unknown mode value makes loading fail, and d.mode is left at NONE.
  EXPECT_FALSE(Power_Conf_Load(bad, &d));
  EXPECT_EQ(d.mode, PowerConf::NONE);
}

TEST_F(PowerLayer, ProgramsRunWithAFixedArgumentVector) {
  // The argument is passed as one word: no shell splits or expands it.
  testutil::WriteFile(wd / "args.sh", "#!/bin/sh\n[ \"$#\" = 1 ] && [ \"$1\" = '2; touch x' ]\n");
  chmod((wd / "args.sh").c_str(), 0755);
  const char* const argv[] = {"args.sh", "2; touch x", nullptr};
  EXPECT_EQ(Power_Run((wd / "args.sh").c_str(), argv), 0);
  // No file x exists afterwards, so the "touch x" part was never run by a shell.
  EXPECT_NE(access((wd / "x").c_str(), F_OK), 0);
  const char* const f[] = {"false", nullptr};
  // The program's exit status comes back unchanged: false gives 1.
  EXPECT_EQ(Power_Run("/bin/false", f), 1);
  // A path that cannot be run gives -1, which is distinct from any exit status.
  EXPECT_EQ(Power_Run((wd / "missing").c_str(), f), -1);
}

TEST_F(PowerLayer, FailedSuspendIsAttemptedOnce) {
  // A stand-in apm that counts its runs and fails.
  testutil::WriteFile(wd / "apm", "#!/bin/sh\necho run >> \"$0.count\"\nexit 1\n");
  chmod((wd / "apm").c_str(), 0755);
  PowerConf c;
  c.mode = PowerConf::SYSTEM;
  c.susp = PowerConf::SUSP_APM;
  c.apm = wd / "apm";
  EXPECT_EQ(Power_Suspend(c), POWER_FAILED);
  // A single "run" line shows the failing suspend program was started once and not retried.
  EXPECT_EQ(testutil::ReadFile(wd / "apm.count"), "run\n");
  // The kernel interface: a state file that cannot be opened fails once.
  c.susp = PowerConf::SUSP_SYSFS;
  // The state file lies under a directory that does not exist, so it cannot be opened.
  c.state = wd / "no/state";
  EXPECT_EQ(Power_Suspend(c), POWER_FAILED);
}

namespace {
// Writes System_File with cCurrent set to the directory, then System_Set_File holding the defaults
// with every rotator memory byte set to 0x21. A reset to defaults can then be told apart from the
// 0x55 written later. strncpy copies at most size-1 bytes into the zeroed table, so the name stays
// terminated.
void MakeWorkingDir(const std::string& wd) {
  system_tbl sys{};
  sys.key = 0x4711;
  strncpy(sys.cCurrent, wd.c_str(), sizeof sys.cCurrent - 1);
  uint8_t img[SYSTEM_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, &sys, sizeof sys);
  ASSERT_EQ(System_File_Write(wd.c_str(), img), 0);
  system_set_tbl def;
  SettingsDefaults_Fill(&def);
  memset(def.stRotatorMemory, 0x21, sizeof def.stRotatorMemory);
  uint8_t simg[SYSTEM_SET_FILE_SIZE];
  File_header_Create(simg);
  memcpy(simg + HEADER_SIZE, &def, sizeof def);
  ASSERT_EQ(System_Set_File_Write(wd.c_str(), simg), 0);
}
}  // namespace

TEST_F(SettingsResetTest, ResetWritesNewSettingsAndEmptiesTheLogFolders) {
  MakeWorkingDir(wd.path());
  Settings s;
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  // The changed value is saved, so the files hold 0x55 before the reset.
  s.user_sys.stRotatorMemory[0] = 0x55;
  ASSERT_EQ(Settings_Save(&s), 0);
  mkdir((wd / "LogBook").c_str(), 0755);
  mkdir((wd / "LogBookINI").c_str(), 0755);
  testutil::WriteFile(wd / "LogBook/LOG0001.csv", "qso");
  testutil::WriteFile(wd / "LogBookINI/LogBookInit.ini", "ini");
  EffectList fx;
  // The reset reloads the defaults (0x21) into memory and into User_System_File and deletes the
  // files in both log folders.
  ASSERT_EQ(Ind_Disp_SettingFile_Del(wd.c_str(), &s, &fx), 0);
  EXPECT_EQ(s.user_sys.stRotatorMemory[0], 0x21);
  EXPECT_NE(access((wd / "LogBook/LOG0001.csv").c_str(), F_OK), 0);
  EXPECT_NE(access((wd / "LogBookINI/LogBookInit.ini").c_str(), F_OK), 0);
  user_system_tbl us;
  ASSERT_EQ(User_System_Info_Get(wd.c_str(), &us), 0);
  // Eight bytes are compared, so the terminating NUL of "USERSYS" must match too.
  EXPECT_EQ(memcmp(us.cTident, "USERSYS", 8), 0);
  EXPECT_EQ(us.stRotatorMemory[0], 0x21);
  ASSERT_EQ(fx.Count(EFF_REINIT), 1);
  // The first effect is the single re-initialisation, and its argument is the OR of the five
  // flags.
  EXPECT_EQ(fx.e[0].arg, REINIT_LOGBOOK | REINIT_WORLDMAP | REINIT_TIMER_ACTION | REINIT_ROTATOR |
                             REINIT_GPS);
}

TEST_F(SettingsResetTest, FailedResetKeepsTheOldSettings) {
  MakeWorkingDir(wd.path());
  Settings s;
  ASSERT_EQ(Settings_Load(wd.c_str(), &s), 0);
  s.user_sys.stRotatorMemory[0] = 0x55;
  // No defaults to reset from.
  ASSERT_EQ(unlink((wd / "System_Set_File").c_str()), 0);
  EffectList fx;
  // The failed reset returns 1, keeps the unsaved 0x55 in memory, emits no effects and leaves
  // User_System_File in place.
  EXPECT_EQ(Ind_Disp_SettingFile_Del(wd.c_str(), &s, &fx), 1);
  EXPECT_EQ(s.user_sys.stRotatorMemory[0], 0x55);
  EXPECT_EQ(fx.n, 0);
  EXPECT_EQ(access((wd / "User_System_File").c_str(), F_OK), 0);
}
