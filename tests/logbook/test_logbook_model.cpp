// The working log: limits, entry and cancel, automatic fills, log numbers and
// LogBookInit.ini.
#include <gtest/gtest.h>

#include "ctrlmain/logbook/LogBook.h"
#include "ctrlmain/logbook/LogIni.h"
#include "logbook/LogTestUtil.h"

using namespace logtest;

namespace {

// Each frequency is packed BCD split high byte first. So 0x14025000 fills ucVfo with 0x14, 0x02,
// 0x50, 0x00, which the fills read as "14.02".
LogBook_RadioView Radio(uint8_t mode_a, uint32_t bcd_a, uint8_t tx_a, uint8_t mode_b = 0,
                        uint32_t bcd_b = 0, uint8_t tx_b = 0) {
  LogBook_RadioView r{};
  r.vfo[0].ucVfoMode = mode_a;
  r.vfo[0].ucRxTxStat = tx_a;
  r.vfo[1].ucVfoMode = mode_b;
  r.vfo[1].ucRxTxStat = tx_b;
  for (int i = 0; i < 4; ++i) {
    r.vfo[0].ucVfo[i] = uint8_t(bcd_a >> (24 - 8 * i));
    r.vfo[1].ucVfo[i] = uint8_t(bcd_b >> (24 - 8 * i));
  }
  return r;
}

// An ASSERT inside a helper returns only from Enter, so a refused add is recorded and the calling
// test goes on.
void Enter(zb410q_rog_ctrl_tbl* c, const char* call) {
  strcpy(c->stEdit.OtherCallSign, call);
  ASSERT_EQ(Ind_AreaC_LogBook_Add_LogList(c), 0);
}

TEST(LogRecord, ImageIsLittleEndianAtTheFileOffsets) {
  zb410q_rog_record r = Sample(1);
  uint8_t img[228];
  Rog_Record_Put(r, img);
  // The reports of Sample(1), 599 and 579, are stored low byte first at offsets 52 and 80, and the
  // call at 69 with its terminator. Get must restore every byte Put wrote.
  EXPECT_EQ(img[52] | img[53] << 8, 599);
  EXPECT_EQ(img[80] | img[81] << 8, 579);
  EXPECT_EQ(memcmp(img + 69, "W1AW", 5), 0);
  EXPECT_EQ(img[9], 0x20);
  zb410q_rog_record back;
  Rog_Record_Get(img, &back);
  EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
}

TEST(LogBookEntry, FullListRefusesAndEscapeRemovesOnlyTheAppendedRecord) {
  zb410q_config_info cfg{};
  auto c = NewCtrl(&cfg);
  // 4999 records leave room for exactly one more, so this entry fills the list to 5000.
  FillList(&c->stList, 4999);
  Enter(c.get(), "K1ABC");
  EXPECT_EQ(c->stList.ulCount, 5000u);
  EXPECT_EQ(c->ucRecordState, ROG_STATE_APPENDED);
  EXPECT_EQ(c->ucLogListSelOp, 1);
  // Completing writes the remark and resets the entry.
  ASSERT_EQ(LogBook_Complete_Entry(c.get(), "GL"), 0);
  EXPECT_STREQ(c->stList.stRecord[4999].REM, "GL");
  EXPECT_EQ(c->ucRecordState, ROG_STATE_IDLE);
  // 5001st: refused, nothing changes.
  strcpy(c->stEdit.OtherCallSign, "K2XYZ");
  // A return of 1 means refused. The count and the slot past the end stay as they were.
  EXPECT_EQ(Ind_AreaC_LogBook_Add_LogList(c.get()), 1);
  EXPECT_EQ(c->stList.ulCount, 5000u);
  EXPECT_TRUE(Rog_Record_IsEmpty(c->stList.stRecord[5000]));

  // Escape before the call sign: nothing happens.
  auto d = NewCtrl(&cfg);
  FillList(&d->stList, 3);
  Ind_LogBook_Loggging_Esc(d.get());
  EXPECT_EQ(d->stList.ulCount, 3u);
  // After it: exactly that record goes; a second Escape changes nothing.
  Enter(d.get(), "JA1XYZ");
  // The edited call is added again while the record is still open. Record 3 is renamed in place,
  // and the count stays 4.
  strcpy(d->stEdit.OtherCallSign, "JA1XYW");
  ASSERT_EQ(Ind_AreaC_LogBook_Add_LogList(d.get()), 0);  // state 2: call sign only
  EXPECT_STREQ(d->stList.stRecord[3].OtherCallSign, "JA1XYW");
  EXPECT_EQ(d->stList.ulCount, 4u);
  // Two Escapes in a row remove only the record this entry appended. The second finds nothing of
  // its own to remove.
  Ind_LogBook_Loggging_Esc(d.get());
  Ind_LogBook_Loggging_Esc(d.get());
  EXPECT_EQ(d->stList.ulCount, 3u);
  EXPECT_TRUE(Rog_Record_IsEmpty(d->stList.stRecord[3]));
  // The cast binds the Sample temporary to a const reference so its address can be taken. Records
  // before the removed one stay untouched.
  EXPECT_EQ(memcmp(&d->stList.stRecord[2], &(const zb410q_rog_record&)Sample(2), 228), 0);
  EXPECT_EQ(d->ucEntryStep, ROG_ENTRY_STEP_CALL);
}

TEST(LogBookFills, TimeStampsInUtcOrZoneTime) {
  zb410q_config_info cfg{};
  // 2005-12-25 23:30:15 UTC; zone +9 h gives 2005-12-26 08:30:15.
  LogBook_Clock clk{1135553415, 9 * 3600};
  struct Case {
    uint8_t flag;
    uint8_t date[4];
    uint8_t time[3];
  } cases[] = {{0, {0x20, 0x05, 0x12, 0x25}, {0x23, 0x30, 0x15}},
               {1, {0x20, 0x05, 0x12, 0x26}, {0x08, 0x30, 0x15}}};
  for (const Case& k : cases) {
    auto c = NewCtrl(&cfg);
    Enter(c.get(), "W1AW");
    ASSERT_EQ(Ind_AreaC_LogBook_Add_LogList_Date(c.get(), k.flag, clk), 0);
    ASSERT_EQ(Ind_AreaC_LogBook_Add_LogList_Time(c.get(), k.flag, clk), 0);
    const auto& r = c->stList.stRecord[0];
    EXPECT_EQ(memcmp(r.EndDate, k.date, 4), 0) << int(k.flag);
    EXPECT_EQ(memcmp(r.EndTime, k.time, 3), 0);
    // StartTime gets the same stamp as EndTime. StartDate stays zero, even though the edit
    // record's EndDate is set.
    EXPECT_EQ(memcmp(r.StartTime, k.time, 3), 0);
    EXPECT_EQ(memcmp(c->stEdit.EndDate, k.date, 4), 0);
    uint8_t zero[4] = {};
    EXPECT_EQ(memcmp(r.StartDate, zero, 4), 0);
    // A second stamp keeps the first unless the refresh flag asks again.
    LogBook_Clock later{clk.utc + 3600, clk.zone_offset_s};
    Ind_AreaC_LogBook_Add_LogList_Time(c.get(), k.flag, later);
    EXPECT_EQ(memcmp(r.EndTime, k.time, 3), 0);
    c->ucRefresh[RF_TIME] = ROG_REFRESH_FILL;
    Ind_AreaC_LogBook_Add_LogList_Time(c.get(), k.flag, later);
    EXPECT_NE(memcmp(r.EndTime, k.time, 3), 0);
    EXPECT_EQ(c->ucRefresh[RF_TIME], ROG_REFRESH_KEEP);
  }
}

TEST(LogBookFills, FrequencyModeAndReportsFromTheTransmittingVfo) {
  // Band and Freq both come from the transmitting VFO's frequency, cut to two decimals of MHz, so
  // 0x00470000 gives 0.47. CW gets report 599, and the other modes here get 59, in both report
  // fields.
  struct Case {
    LogBook_RadioView radio;
    const char* band;
    const char* mode;
    uint32_t report;
  } cases[] = {
      {Radio(4, 0x14025000, 0), "14.02", "CW", 599},
      {Radio(2, 0x07000000, 0), "7.00", "USB", 59},
      {Radio(2, 0x07053000, 0, 3, 0x21000000, 2), "21.00", "CW", 599},  // B transmits
      {Radio(1, 0x03500000, 2, 3, 0x21000000, 3), "3.50", "LSB", 59},   // A transmits
      {Radio(1, 0x00470000, 0, 8, 0x28000000, 3), "28.00", "RTTY", 59}, // B split
      {Radio(12, 0x00470000, 0), "0.47", "PKT-FM", 59},
  };
  zb410q_config_info cfg{};
  for (const Case& k : cases) {
    auto c = NewCtrl(&cfg);
    Enter(c.get(), "W1AW");
    ASSERT_EQ(Ind_AreaC_LogBook_Add_LogList_Band(c.get(), k.radio), 0);
    ASSERT_EQ(Ind_AreaC_LogBook_Add_LogList_MODE(c.get(), k.radio), 0);
    ASSERT_EQ(Ind_AreaC_LogBook_Add_LogList_RST_r(c.get(), k.radio), 0);
    ASSERT_EQ(Ind_AreaC_LogBook_Add_LogList_RST_s(c.get(), k.radio), 0);
    const auto& r = c->stList.stRecord[0];
    EXPECT_EQ(FieldView(r.Band), k.band);
    EXPECT_EQ(FieldView(r.Freq), k.band);
    EXPECT_STREQ(r.Mode, k.mode);
    EXPECT_EQ(r.SelfRST, k.report);
    EXPECT_EQ(r.OtherRST, k.report);
  }
  // Unknown mode code: mode empty, reports unchanged.
  auto c = NewCtrl(&cfg);
  Enter(c.get(), "W1AW");
  Ind_AreaC_LogBook_Add_LogList_MODE(c.get(), Radio(13, 0x14000000, 0));
  Ind_AreaC_LogBook_Add_LogList_RST_r(c.get(), Radio(13, 0x14000000, 0));
  EXPECT_STREQ(c->stList.stRecord[0].Mode, "");
  EXPECT_EQ(c->stList.stRecord[0].SelfRST, 0u);
  // Fixed reports.
  cfg.stRogBookConfigSetup[0].stRstSetup = {1, {}, 339, 449};
  Ind_AreaC_LogBook_Add_LogList_RST_r(c.get(), Radio(2, 0x14000000, 0));
  Ind_AreaC_LogBook_Add_LogList_RST_s(c.get(), Radio(2, 0x14000000, 0));
  EXPECT_EQ(c->stList.stRecord[0].SelfRST, 339u);
  EXPECT_EQ(c->stList.stRecord[0].OtherRST, 449u);
}

TEST(LogBookFills, FillsBeforeTheCallSignTouchNoListRecord) {
  zb410q_config_info cfg{};
  auto c = NewCtrl(&cfg);
  FillList(&c->stList, 2);
  zb410q_rog_record before = c->stList.stRecord[0];
  // Before a call sign is entered no record is open. The fills write only stEdit, and record 0 of
  // the list must stay byte for byte the same.
  Ind_AreaC_LogBook_Add_LogList_Band(c.get(), Radio(4, 0x14025000, 0));
  Ind_AreaC_LogBook_Add_LogList_Date(c.get(), 0, LogBook_Clock{0, 0});
  EXPECT_EQ(memcmp(&before, &c->stList.stRecord[0], sizeof before), 0);
  EXPECT_STREQ(c->stEdit.Band, "14.02");
}

TEST(LogBookNumber, NextFreeNumberWithAndWithoutFixedText) {
  // Worked cases: init 100 with 100 and 101 used gives 102. With the flag set, the text A- goes in
  // front, and a used A-100 moves the result to A-101.
  struct Case {
    uint32_t init, last;
    uint8_t fix;
    const char* text;
    std::vector<const char*> used;
    const char* expect;
  } cases[] = {
      {100, 0, 0, "", {"100", "101"}, "102"},
      {100, 0, 1, "A-", {}, "A-100"},
      {100, 0, 1, "A-", {"A-100"}, "A-101"},
      {0, 0, 0, "", {"1", "2"}, "3"},
      {0, 9999, 0, "", {}, "0"},
      {5, 9999, 0, "", {"5"}, "6"},
      {1, 41, 0, "", {}, "42"},
  };
  for (const Case& k : cases) {
    zb410q_config_info cfg{};
    auto& ns = cfg.stRogBookConfigSetup[0].stNumberSetup;
    ns.ulNuberInit = k.init;
    ns.ulLastNumber = k.last;
    ns.ucFixStringFlag = k.fix;
    strcpy(ns.cFixString, k.text);
    auto c = NewCtrl(&cfg);
    for (const char* u : k.used) {
      // Used numbers are written straight into the list and ulCount is raised by hand, with no
      // entry made.
      strcpy(c->stList.stRecord[c->stList.ulCount].LogNumCount, u);
      c->stList.ulCount++;
    }
    char text[11];
    ASSERT_EQ(GetNumber(c.get(), text), 0);
    EXPECT_STREQ(text, k.expect);
    EXPECT_STREQ(c->stEdit.LogNumCount, k.expect);
    // Choosing a number leaves ulLastNumber as it was.
    EXPECT_EQ(ns.ulLastNumber, k.last);
  }
}

// Each test gets its own temporary folder, and SetUp builds the file table for it before any load
// or write.
class LogIniTest : public ::testing::Test {
 protected:
  TempDir dir;
  zb410q_file_ls_info_tbl t{};
  void SetUp() override { ASSERT_EQ(LogBook_Ini_MakeTbl(&t, dir.path().c_str()), 0); }
  std::string IniPath() const { return dir.path() + "/LogBookINI/LogBookInit.ini"; }
};

TEST_F(LogIniTest, MissingFileGivesEmptyLogAndOneQsoGives29Plus228Bytes) {
  auto l = NewList();
  // A missing file is not an error: the list comes back empty with room for 5001 records.
  EXPECT_EQ(Ind_AreaC_LogBook_Init_RogListTbl_LoadIniFile(&t, l.get()), INI_MISSING);
  EXPECT_EQ(l->ulCount, 0u);
  EXPECT_EQ(l->ulCapacity, 5001u);
  zb410q_config_info cfg{};
  auto c = NewCtrl(&cfg);
  Enter(c.get(), "W1AW");
  ASSERT_EQ(LogBook_Complete_Entry(c.get(), "tnx"), 0);
  strcpy(c->stList.cName, "Log000.adi");
  // The folder is created on the first write.
  ASSERT_EQ(Ind_AreaC_LogBook_RogBook_Write_IniFile(&c->stList, &t), 0);
  std::string img = ReadFile(IniPath());
  // The file holds a 29-byte header, then 228 bytes per record. The name and its terminator sit at
  // offset 0, the count at 21, and the capacity low byte first at 25.
  ASSERT_EQ(img.size(), 29u + 228u);
  EXPECT_EQ(img.substr(0, 11), std::string("Log000.adi\0", 11));
  EXPECT_EQ(uint8_t(img[21]), 1);
  EXPECT_EQ(uint8_t(img[25]), 0x89);  // 5001 = 0x1389
  EXPECT_EQ(uint8_t(img[26]), 0x13);
  // Loading what was just written restores the record and the list name.
  ASSERT_EQ(Ind_AreaC_LogBook_Init_RogListTbl_LoadIniFile(&t, l.get()), INI_LOADED);
  EXPECT_EQ(l->ulCount, 1u);
  EXPECT_STREQ(l->stRecord[0].OtherCallSign, "W1AW");
  EXPECT_STREQ(l->cName, "Log000.adi");
}

TEST_F(LogIniTest, BadFilesAreSetAsideAndReported) {
  auto good = NewList();
  FillList(good.get(), 3);
  std::vector<uint8_t> img = LogBook_Ini_Encode(*good);
  // The damaged images are a 10-byte header, a count of 4 over three records, a count of 5001
  // (0x1389), and one byte too many.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short header", std::string(10, '\0')},
      {"count larger than the data", [&] { std::string s(img.begin(), img.end()); s[21] = 4; return s; }()},
      {"count over 5000", [&] { std::string s(img.begin(), img.end()); s[21] = char(0x89); s[22] = 0x13; return s; }()},
      {"trailing bytes", std::string(img.begin(), img.end()) + "x"},
  };
  // Each damaged file is kept under its own name: the second does not
  // replace the first.
  int kept = 0;
  for (const Case& k : cases) {
    dir.Sub("LogBookINI");
    WriteFile(IniPath(), k.bytes);
    auto l = NewList();
    FillList(l.get(), 7);
    // A bad file is reported and empties the list, which here held 7 records.
    EXPECT_EQ(Ind_AreaC_LogBook_Init_RogListTbl_LoadIniFile(&t, l.get()), INI_BAD) << k.what;
    EXPECT_EQ(l->ulCount, 0u) << k.what;
    // The first file set aside is named .bad, and later ones .bad.1, .bad.2 and so on.
    std::string aside = IniPath() + ".bad" + (kept ? "." + std::to_string(kept) : "");
    EXPECT_EQ(ReadFile(aside), k.bytes) << k.what;
    ++kept;
    // After being set aside, the damaged file must no longer exist under its own name.
    EXPECT_NE(access(IniPath().c_str(), F_OK), 0) << k.what;
  }
  EXPECT_EQ(ReadFile(IniPath() + ".bad"), cases[0].bytes);
  // A sound image written afterwards loads as usual.
  WriteFile(IniPath(), std::string(img.begin(), img.end()));
  auto l = NewList();
  EXPECT_EQ(Ind_AreaC_LogBook_Init_RogListTbl_LoadIniFile(&t, l.get()), INI_LOADED);
  EXPECT_EQ(l->ulCount, 3u);
  EXPECT_EQ(memcmp(&l->stRecord[2], &good->stRecord[2], 228), 0);
}

TEST_F(LogIniTest, ClearingTheLogEmptiesTheSettingsFolder) {
  auto l = NewList();
  FillList(l.get(), 2);
  ASSERT_EQ(Ind_AreaC_LogBook_RogBook_Write_IniFile(l.get(), &t), 0);
  // A file whose name holds a semicolon and spaces must be removed along with the ini file.
  WriteFile(dir.path() + "/LogBookINI/old; rm -rf x", "keep?");
  ASSERT_EQ(LogBook_ClearWorkingLog(l.get(), &t), 0);
  EXPECT_EQ(l->ulCount, 0u);
  EXPECT_NE(access(IniPath().c_str(), F_OK), 0);
  EXPECT_NE(access((dir.path() + "/LogBookINI/old; rm -rf x").c_str(), F_OK), 0);
}

}  // namespace
