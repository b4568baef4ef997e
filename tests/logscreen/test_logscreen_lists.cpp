// Summary counting (band names and frequencies, mode families, a QSO in the
// working log and on the card counted once), the working log of a session
// across a restart, and the file screen's name and load rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ctrlmain/logbook/LogIni.h"
#include "ctrlmain/logscreen/core/LogConfig.h"
#include "ctrlmain/logscreen/core/LogFileUi.h"
#include "ctrlmain/logscreen/core/LogSession.h"
#include "ctrlmain/logscreen/core/LogSummary.h"
#include "logbook/LogTestUtil.h"
#include "tests/logscreen/LogScreenTestUtil.h"

using namespace lstest;

namespace {

zb410q_rog_record Qso(const char* call, const char* pfx, const char* band, const char* mode, int sec = 0) {
  zb410q_rog_record r{};
  sidecar::copy_field(r.OtherCallSign, sizeof r.OtherCallSign, call);
  sidecar::copy_field(r.Prefix, sizeof r.Prefix, pfx);
  sidecar::copy_field(r.Band, sizeof r.Band, band);
  sidecar::copy_field(r.Mode, sizeof r.Mode, mode);
  r.EndDate[0] = 0x20;
  r.EndDate[1] = 0x26;
  r.EndTime[2] = uint8_t(sec);
  return r;
}

const LogSumEntry* Find(const LogSummary& s, const char* key) {
  for (const auto& e : s.e)
    if (strncmp(e.key, key, 8) == 0) return &e;
  return nullptr;
}

TEST(LogSummary, BandsModesAndNoDoubleCounting) {
  struct BandCase {
    const char* text;
    int band;
  } bands[] = {{"14.02", 5}, {"20m", 5}, {"20M", 5}, {"10M", 9}, {"10.1", 4}, {"28.5", 9},
               {"160m", 0},  {"7", 3},   {"10MHz", -1}, {"", -1}, {"1.2.3", -1}, {"52.0", 10}};
  for (const auto& c : bands) EXPECT_EQ(LogSum_BandIndex(c.text, strlen(c.text)), c.band) << c.text;
  struct ModeCase {
    const char* mode;
    int filter;
  } modes[] = {{"USB", 0}, {"CW", 1}, {"FM-N", 3}, {"FMN", 3}, {"RTTY-R", 4}, {"PKT-U", 5}, {"", 8},
               {"FOO", 8}, {"USER", -1}};
  for (const auto& c : modes) EXPECT_EQ(LogSum_ModeFilter(c.mode, strlen(c.mode)), c.filter) << c.mode;

  // "10M" once under 10 m (not also under 30 m); FM-N under FM.
  LogSumCounter cw(1);
  zb410q_rog_record work[] = {Qso("JA1A", "JA", "14.02", "CW", 1), Qso("JA1B", "JA", "20m", "CW", 2),
                              Qso("JA1C", "JA", "10M", "CW", 3), Qso("W1AW", "", "14.02", "CW", 4),
                              Qso("JA1D", "JA", "14.02", "FM-N", 5)};
  // The card holds a copy of the first two QSOs (saved, still in the log).
  zb410q_rog_record card[] = {work[0], work[1], Qso("DL1A", "DL", "7.01", "CW", 9)};
  ASSERT_TRUE(cw.AddLog(card, 3));
  ASSERT_TRUE(cw.AddLog(work, 5));
  LogSummary s = cw.Finish();
  ASSERT_EQ(s.e.size(), 2u);  // sorted: DL, JA; the empty prefix is not counted
  EXPECT_STREQ(s.e[0].key, "DL");
  const LogSumEntry* ja = Find(s, "JA");
  ASSERT_NE(ja, nullptr);
  EXPECT_EQ(ja->count[5], 2u);  // 14.02 and 20m
  EXPECT_EQ(ja->count[9], 1u);  // 10M
  EXPECT_EQ(ja->count[4], 0u);  // not 30 m
  LogSumCounter fm(3);
  fm.AddLog(work, 5);
  LogSummary f = fm.Finish();
  ASSERT_EQ(f.e.size(), 1u);
  EXPECT_EQ(f.e[0].count[5], 1u);
}

TEST(LogSession, WorkingLogWrittenAfterEachQsoAndReadAtStart) {
  logtest::TempDir dir;
  zb410q_config_info cfg{};
  FakeRef f;
  {
    LogSession ss;
    ASSERT_EQ(LogSession_Open(&ss, dir.path().c_str(), cfg), 0);
    EXPECT_EQ(ss.loaded, INI_MISSING);
    LogEnv env = Env(&f);
    Type(ss.st.get(), "w1aw", env);
    for (int i = 0; i < 4; ++i) Return(ss.st.get(), env);
    LogKeyResult r = Return(ss.st.get(), env);
    ASSERT_TRUE(r.write_ini);
    ASSERT_EQ(LogSession_Save(&ss), 0);
    // Not closed: as if the unit were killed now.
    LogSession again;
    ASSERT_EQ(LogSession_Open(&again, dir.path().c_str(), cfg), 0);
    EXPECT_EQ(again.loaded, INI_LOADED);
    ASSERT_EQ(again.st->ctrl.stList.ulCount, 1u);
    EXPECT_EQ(FIELD(again.st->ctrl.stList.stRecord[0].OtherCallSign), "W1AW");
    LogSession_Close(&again);
    LogSession_Close(&ss);
  }
}

TEST(LogFileUi, NameGetsFormatExtensionAndLoadAsksBeforeReplacing) {
  char out[64];
  LogFileUi_SaveName("field", FMT_ADIF, out, sizeof out);
  EXPECT_STREQ(out, "field.adi");
  LogFileUi_SaveName("field", FMT_CSV, out, sizeof out);
  EXPECT_STREQ(out, "field.csv");
  LogFileUi_SaveName("field.txt", FMT_CSV, out, sizeof out);
  EXPECT_STREQ(out, "field.txt");

  logtest::TempDir dir;
  dir.Sub("card");
  zb410q_config_info cfg{};
  LogSession ss;
  ASSERT_EQ(LogSession_Open(&ss, dir.path().c_str(), cfg), 0);
  LogScreenState* s = ss.st.get();
  FakeRef f;
  LogEnv env = Env(&f);
  Type(s, "w1aw", env);
  for (int i = 0; i < 5; ++i) Return(s, env);
  ASSERT_EQ(s->ctrl.stList.ulCount, 1u);
  LogFileUi u;
  ASSERT_EQ(LogFileUi_Open(&u, dir.path().c_str()), 0);
  // Save under a typed name without an extension.
  LogFileUi_Toggle(&u);  // SAVE
  ASSERT_TRUE(u.fs.save);
  u.fs.cursor = u.fs.list->ulFileListNum;
  strcpy(u.f_name.arrow[0].field[0].pcEditString, "field");
  LogFileUi_Execute(&u, s, &ss.ini, 1781526645);
  EXPECT_STREQ(u.msg, "SAVED");
  struct stat st;
  EXPECT_EQ(stat((dir.path() + "/card/LogBookExt/field.adi").c_str(), &st), 0);
  // Another QSO, then a load of the saved file: asked first.
  Type(s, "k1abc", env);
  for (int i = 0; i < 5; ++i) Return(s, env);
  ASSERT_EQ(s->ctrl.stList.ulCount, 2u);
  LogFileUi_Toggle(&u);  // LOAD
  LogFileUi_Execute(&u, s, &ss.ini, 1781526645);
  EXPECT_STREQ(u.msg, "REPLACE THE LOG? EXECUTE AGAIN");
  EXPECT_EQ(s->ctrl.stList.ulCount, 2u);
  LogFileUi_Execute(&u, s, &ss.ini, 1781526645);
  EXPECT_STREQ(u.msg, "LOADED");
  EXPECT_EQ(s->ctrl.stList.ulCount, 1u);
  LogFileUi_Close(&u);
  LogSession_Close(&ss);
}

}  // namespace

namespace {
// The user settings form: typed values are stored, values out of range keep
// the stored ones (a report of 1000 cannot even be typed).
TEST(LogConfig, ValuesOutOfRangeKeepTheStoredOnes) {
  zb410q_rogbook_config_setup u{};
  u.stRstSetup.ulMyRstInit = 59;
  u.ucFileFormatFlag = 0;
  input_screen_info f;
  LogConfig_Load(&f, u);
  EXPECT_STREQ(LogScreen_FieldText(f, 0, CF_MY_RST), "59");
  auto put = [&](int i, const char* v) { snprintf(f.arrow[0].field[i].pcEditString, INPUT_TEXT_MAX, "%s", v); };
  put(CF_TYPE, "1");
  put(CF_FORMAT, "3");  // no such format
  put(CF_MY_RST, "1000");
  put(CF_FIX_TEXT, "DX");
  EXPECT_TRUE(LogConfig_Store(f, &u));
  EXPECT_EQ(u.ucRoggingTypeFlag, 1);
  EXPECT_EQ(u.ucFileFormatFlag, 0);
  EXPECT_EQ(u.stRstSetup.ulMyRstInit, 59u);
  EXPECT_STREQ(u.stNumberSetup.cFixString, "DX");
  LogConfig_Load(&f, u);
  EXPECT_FALSE(LogConfig_Store(f, &u));
  // Typing: the field refuses a fourth digit of a report.
  LogConfig_Load(&f, u);
  f.arrow[0].ucFocusFieldPos = CF_MY_RST;
  f.setup.ucCursorPos = 2;
  KeyEventAnl(&f, Key('9', '9'));
  EXPECT_STREQ(LogScreen_FieldText(f, 0, CF_MY_RST), "599");
  KeyEventAnl(&f, Key('9', '9'));
  EXPECT_STREQ(LogScreen_FieldText(f, 0, CF_MY_RST), "599");
}
// Log mode 2 ("clear the log") applied when the settings are left: the
// working log and every file of the settings folder go, the mode is 0 again.
// Any other mode leaves both.
TEST(LogSession, ClearLogModeEmptiesTheLogAndItsFolderOnce) {
  logtest::TempDir dir;
  zb410q_config_info cfg{};
  FakeRef f;
  LogSession ss;
  ASSERT_EQ(LogSession_Open(&ss, dir.path().c_str(), cfg), 0);
  LogEnv env = Env(&f);
  Type(ss.st.get(), "w1aw", env);
  for (int i = 0; i < 5; ++i) Return(ss.st.get(), env);
  ASSERT_EQ(LogSession_Save(&ss), 0);
  const std::string ini = dir.path() + "/LogBookINI/LogBookInit.ini";
  const std::string other = dir.path() + "/LogBookINI/left.over";
  logtest::WriteFile(other, "x");
  struct stat st;
  ASSERT_EQ(stat(ini.c_str(), &st), 0);
  zb410q_rogbook_config_setup& u = ss.st->cfg.stRogBookConfigSetup[0];
  for (uint8_t mode : {0, 1}) {
    u.ucRoggingModeFlag = mode;
    EXPECT_FALSE(LogSession_ClearIfAsked(&ss));
    EXPECT_EQ(ss.st->ctrl.stList.ulCount, 1u);
    EXPECT_EQ(stat(ini.c_str(), &st), 0);
  }
  u.ucRoggingModeFlag = 2;
  EXPECT_TRUE(LogSession_ClearIfAsked(&ss));
  EXPECT_EQ(u.ucRoggingModeFlag, 0);
  EXPECT_EQ(ss.st->ctrl.stList.ulCount, 0u);
  EXPECT_STREQ(ss.st->msg, "LOG CLEARED");
  EXPECT_NE(stat(ini.c_str(), &st), 0);
  EXPECT_NE(stat(other.c_str(), &st), 0);
  EXPECT_FALSE(LogSession_ClearIfAsked(&ss));  // asked once, done once
  // A start after the clearing finds an empty log.
  LogSession_Close(&ss);
  LogSession again;
  ASSERT_EQ(LogSession_Open(&again, dir.path().c_str(), cfg), 0);
  EXPECT_EQ(again.st->ctrl.stList.ulCount, 0u);
  LogSession_Close(&again);
}

// The user name typed through the character input: at most 16 characters,
// stored only when it changed.
TEST(LogConfig, UserNameTypedAndStored) {
  zb410q_rogbook_config_setup u{};
  strcpy(u.cUserName, "OLD");
  input_screen_info f;
  LogConfig_NameLoad(&f, u);
  EXPECT_STREQ(LogScreen_FieldText(f), "OLD");
  EXPECT_FALSE(LogConfig_NameStore(f, &u));
  for (int i = 0; i < 3; ++i) KeyEventAnl(&f, Key(KS_BACKSPACE));
  for (char c : std::string("Contest Station 2")) KeyEventAnl(&f, Key(uint32_t(uint8_t(c)), c));
  EXPECT_STREQ(LogScreen_FieldText(f), "Contest Station ");  // the 17th character is refused
  EXPECT_TRUE(LogConfig_NameStore(f, &u));
  EXPECT_STREQ(u.cUserName, "Contest Station ");
  EXPECT_FALSE(LogConfig_NameStore(f, &u));
}
}  // namespace
