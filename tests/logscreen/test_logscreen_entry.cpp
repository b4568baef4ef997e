// The entry flow of the logbook screen: both entry types key by key, the
// prefix step with 0, 1 and several hits and the break flag, the duplicate
// list and the live duplicate flag, the call-sign proposal, a full log, and
// edit mode (only edited fields change; delete only after the question).
#include <gtest/gtest.h>

#include "ctrlmain/logscreen/core/LogSummary.h"
#include "tests/logscreen/LogScreenTestUtil.h"

using namespace lstest;

namespace {

// Enters a whole QSO of entry type 0 with the given call.
void EnterType0(LogScreenState* s, const LogEnv& env, const char* call, const char* rem = "") {
  Type(s, call, env);
  Return(s, env);  // call: appended, reports filled
  Return(s, env);  // report sent
  Return(s, env);  // report received: date, time, band, mode stamped
  Return(s, env);  // mode
  Type(s, rem, env);
  Return(s, env);  // remark: complete
}

TEST(LogEntry, Type0WholeQsoKeyByKey) {
  FakeRef f;
  auto s = NewState(0);
  LogEnv env = Env(&f);
  Type(s.get(), "w1aw", env);
  EXPECT_EQ(s->ctrl.stList.ulCount, 0u);
  Return(s.get(), env);
  ASSERT_EQ(s->ctrl.stList.ulCount, 1u);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_RST_S);
  const zb410q_rog_record& r = s->ctrl.stList.stRecord[0];
  EXPECT_EQ(FIELD(r.OtherCallSign), "W1AW");
  EXPECT_EQ(r.OtherRST, 599u);  // CW default, filled at once
  EXPECT_EQ(FIELD(r.LogNumCount), "1");
  // Report sent typed over the proposal.
  Press(s.get(), KS_BACKSPACE, env);
  Press(s.get(), KS_BACKSPACE, env);
  Type(s.get(), "7", env);
  Return(s.get(), env);
  EXPECT_EQ(r.OtherRST, 57u);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_RST_R);
  Return(s.get(), env);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_MODE);
  EXPECT_EQ(FIELD(r.Band), "14.02");
  EXPECT_EQ(FIELD(r.Mode), "CW");
  EXPECT_EQ(r.EndDate[0], 0x20);
  EXPECT_EQ(r.EndDate[1], 0x26);
  EXPECT_EQ(r.EndTime[0], 0x12);
  EXPECT_EQ(r.EndTime[1], 0x30);
  Return(s.get(), env);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_REM);
  Type(s.get(), "tnx qso", env);
  LogKeyResult res = Return(s.get(), env);
  EXPECT_TRUE(res.write_ini);
  EXPECT_EQ(FIELD(r.REM), "tnx qso");
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_CALL);
  EXPECT_EQ(s->ctrl.ucRecordState, ROG_STATE_IDLE);
  EXPECT_STREQ(LogScreen_FieldText(s->f_call), "");
  // Up goes back a step and takes what was typed.
  Type(s.get(), "k1abc", env);
  Return(s.get(), env);
  Press(s.get(), KS_UP, env);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_CALL);
  // Escape on the call cancels the appended QSO.
  Press(s.get(), KS_ESCAPE, env);
  EXPECT_EQ(s->ctrl.stList.ulCount, 1u);
}

TEST(LogEntry, Type1PrefixStepZeroOneAndSeveralHits) {
  FakeRef f;
  f.table = {Hit("JA", "JAPAN", 25, 45, "PM95", "JAPAN", "TOKYO"), Hit("JD1", "OGASAWARA", 27, 45, "QL07"),
             Hit("JD1", "MINAMI TORISHIMA", 27, 90, "QL64"), Hit("K", "USA", 5, 8, "FN31")};
  auto s = NewState(1);
  f.s = s.get();
  LogEnv env = Env(&f);
  // One hit: taken without the list; the other station's zones are filled.
  Type(s.get(), "ja1xyz", env);
  Return(s.get(), env);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_PREFIX);
  Type(s.get(), "ja", env);
  Return(s.get(), env);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_STATION);
  EXPECT_EQ(s->view, LV_LIST);
  EXPECT_EQ(FIELD(s->ctrl.stEdit.Entity), "JAPAN");
  EXPECT_EQ(s->ctrl.stEdit.OtherCQZoneNo, 25u);
  EXPECT_EQ(s->ctrl.stEdit.OtherITUZ, 45u);
  EXPECT_EQ(s->ctrl.stEdit.SelfCQZoneNo, 0u);
  EXPECT_EQ(s->ctrl.stEdit.SelfITUZ, 0u);
  EXPECT_EQ(FIELD(s->ctrl.stEdit.OtherGL), "PM95");
  EXPECT_EQ(FIELD(s->ctrl.stEdit.OtherCity), "TOKYO");
  Return(s.get(), env);  // station data into the record
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_RST_S);
  EXPECT_EQ(FIELD(s->ctrl.stList.stRecord[0].Entity), "JAPAN");
  EXPECT_EQ(s->ctrl.stList.stRecord[0].OtherCQZoneNo, 25u);
  // Back to the prefix step: several hits open the list; Down, Return takes.
  Press(s.get(), KS_UP, env);  // -> station
  Press(s.get(), KS_UP, env);  // -> prefix
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_PREFIX);
  for (int i = 0; i < 2; ++i) Press(s.get(), KS_BACKSPACE, env);
  Type(s.get(), "jd1", env);
  Return(s.get(), env);
  EXPECT_EQ(s->view, LV_PREFIX_SEL);
  EXPECT_EQ(s->hits->uiNum, 2u);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_PREFIX);
  Press(s.get(), KS_DOWN, env);
  Return(s.get(), env);
  EXPECT_EQ(s->view, LV_LIST);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_STATION);
  EXPECT_EQ(FIELD(s->ctrl.stEdit.Entity), "MINAMI TORISHIMA");
  EXPECT_EQ(s->ctrl.stEdit.OtherITUZ, 90u);
  // Several hits again, Escape: back to the list with an empty prefix.
  Press(s.get(), KS_UP, env);
  Return(s.get(), env);
  EXPECT_EQ(s->view, LV_PREFIX_SEL);
  Press(s.get(), KS_ESCAPE, env);
  EXPECT_EQ(s->view, LV_LIST);
  EXPECT_STREQ(LogScreen_FieldText(s->f_prefix), "");
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_STATION);
  // No hit: station step, nothing new filled.
  Press(s.get(), KS_UP, env);
  Type(s.get(), "zz", env);
  Return(s.get(), env);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_STATION);
  EXPECT_EQ(s->view, LV_LIST);
  // The break flag stops a long search: no list, nothing taken.
  f.break_after_second = true;
  Press(s.get(), KS_UP, env);
  for (int i = 0; i < 2; ++i) Press(s.get(), KS_BACKSPACE, env);
  Type(s.get(), "j", env);
  Return(s.get(), env);
  EXPECT_EQ(s->view, LV_LIST);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_STATION);
  EXPECT_EQ(s->hits->uiNum, 0u);
}

TEST(LogEntry, DuplicateListAndLiveFlagOnSameBandAndMode) {
  FakeRef f;
  auto s = NewState(0);
  LogEnv cw20 = Env(&f);
  EnterType0(s.get(), cw20, "W1AW");
  ASSERT_EQ(s->ctrl.stList.ulCount, 1u);
  // Same band and mode: flagged while typing, before anything is appended.
  Type(s.get(), "w1a", cw20);
  EXPECT_FALSE(s->dupl_live);
  Type(s.get(), "w", cw20);
  EXPECT_TRUE(s->dupl_live);
  // Another band (7.02 MHz): not flagged, yet the duplicate list still opens.
  LogEnv cw40 = Env(&f, 3, 0x07, 0x02);
  Press(s.get(), KS_BACKSPACE, cw40);
  Type(s.get(), "w", cw40);
  EXPECT_FALSE(s->dupl_live);
  Return(s.get(), cw40);
  EXPECT_EQ(s->view, LV_DUPL);
  EXPECT_EQ(s->dupl.size(), 1u);
  EXPECT_EQ(s->ctrl.stList.ulCount, 1u);
  // The next Return logs it anyway.
  Return(s.get(), cw40);
  EXPECT_EQ(s->view, LV_LIST);
  EXPECT_EQ(s->ctrl.stList.ulCount, 2u);
  // The QSO in progress is not its own duplicate.
  EXPECT_EQ(Ind_AreaC_LogBook_LogDuplCheck_ListCreate("w1aw", s->ctrl.stList, s->ctrl.ulCurrentIndex).size(), 1u);
}

TEST(LogEntry, CallProposalShownNotForced) {
  FakeRef f;
  auto s = NewState(1);
  LogEnv env = Env(&f);
  Type(s.get(), "dl1abc", env);
  Return(s.get(), env);
  EXPECT_TRUE(s->proposal);
  EXPECT_STREQ(s->prop.cEntity, "GERMANY");
  // Offered in the prefix field; the entry is untouched until taken.
  EXPECT_STREQ(LogScreen_FieldText(s->f_prefix), "DL");
  EXPECT_EQ(FIELD(s->ctrl.stEdit.Entity), "");
  // The operator types another prefix instead.
  f.table = {Hit("DA", "GERMANY (DA)", 14, 28, "JO40")};
  Press(s.get(), KS_BACKSPACE, env);
  Type(s.get(), "A", env);
  Return(s.get(), env);
  EXPECT_EQ(FIELD(s->ctrl.stEdit.Entity), "GERMANY (DA)");
}

TEST(LogEntry, FullLogSaysSo) {
  FakeRef f;
  auto s = NewState(0);
  LogEnv env = Env(&f);
  s->ctrl.stList.ulCount = ROG_LIST_MAX;
  Type(s.get(), "k1abc", env);
  Return(s.get(), env);
  EXPECT_STREQ(s->msg, "LOG FULL");
  EXPECT_EQ(s->ctrl.stList.ulCount, ROG_LIST_MAX);
  EXPECT_EQ(s->ctrl.ucRecordState, ROG_STATE_IDLE);
}

TEST(LogEdit, OnlyEditedFieldsChangeAndDeleteAsksFirst) {
  FakeRef f;
  auto s = NewState(0);
  LogEnv env = Env(&f);
  EnterType0(s.get(), env, "W1AW", "first");
  EnterType0(s.get(), env, "K1ABC", "second");
  auto& l = s->ctrl.stList;
  ASSERT_EQ(l.ulCount, 2u);
  // A record whose frequency and start differ from band and end.
  memcpy(l.stRecord[0].Freq, "14.025", 6);
  l.stRecord[0].StartTime[2] = 0x01;
  const zb410q_rog_record before = l.stRecord[0];
  s->cursor = 0;
  ASSERT_TRUE(LogScreen_EditOpen(s.get()));
  EXPECT_EQ(s->view, LV_EDIT);
  // Tab to the remark (field 14 of the first row) and change it.
  for (int i = 0; i < EF_REM; ++i) Press(s.get(), KS_TAB, env);
  for (int i = 0; i < 5; ++i) Press(s.get(), KS_BACKSPACE, env);
  Type(s.get(), "edited", env);
  EXPECT_TRUE(Return(s.get(), env).write_ini);
  EXPECT_EQ(FIELD(l.stRecord[0].REM), "edited");
  EXPECT_EQ(FIELD(l.stRecord[0].Freq), "14.025");
  EXPECT_EQ(memcmp(l.stRecord[0].StartTime, before.StartTime, 3), 0);
  zb410q_rog_record expect = before;
  memset(expect.REM, 0, sizeof expect.REM);
  strcpy(expect.REM, "edited");
  EXPECT_EQ(memcmp(&l.stRecord[0], &expect, sizeof expect), 0);
  // Recording without a change changes nothing and writes nothing.
  ASSERT_TRUE(LogScreen_EditOpen(s.get()));
  EXPECT_FALSE(Return(s.get(), env).write_ini);
  // Delete: Ctrl+Delete asks; any key but Return keeps the record.
  ASSERT_TRUE(LogScreen_EditOpen(s.get()));
  Press(s.get(), KS_DELETE, env, true);
  EXPECT_TRUE(s->edit_delete_ask);
  Press(s.get(), KS_ESCAPE, env);
  EXPECT_EQ(l.ulCount, 2u);
  Press(s.get(), KS_DELETE, env, true);
  EXPECT_TRUE(Return(s.get(), env).write_ini);
  ASSERT_EQ(l.ulCount, 1u);
  EXPECT_EQ(FIELD(l.stRecord[0].OtherCallSign), "K1ABC");
  // No edit while a QSO is being entered.
  Type(s.get(), "n0call", env);
  Return(s.get(), env);
  EXPECT_FALSE(LogScreen_EditOpen(s.get()));
}

}  // namespace

// The check screen lists the earlier QSOs with the entry's call from the
// working log and a card log (a QSO in both once); item and record copy
// into the QSO being made.
TEST(LogCheck, ListsWorkingAndCardLogsAndCopiesIntoTheEntry) {
  FakeRef f;
  auto s = NewState(0);
  LogEnv env = Env(&f);
  EnterType0(s.get(), env, "ja1abc", "first");
  EnterType0(s.get(), env, "w1aw");
  const LogEnv usb = Env(&f, 2, 0x07, 0x05);  // 7.05 USB
  Type(s.get(), "ja1abc", usb);
  Return(s.get(), usb);  // worked before: the duplicate list first
  EnterType0(s.get(), usb, "", "second");
  ASSERT_EQ(s->ctrl.stList.ulCount, 3u);
  zb410q_rog_record& second = s->ctrl.stList.stRecord[2];
  strcpy(second.Entity, "Japan");
  strcpy(second.OtherGL, "PM95");
  second.OtherCQZoneNo = 25;
  // A card log: the first QSO again (saved before) and one of its own.
  zb410q_rog_record card[2] = {s->ctrl.stList.stRecord[0], s->ctrl.stList.stRecord[0]};
  strcpy(card[1].REM, "card only");
  card[1].EndTime[0] = 0x08;

  // The QSO being made: the call typed, not yet confirmed.
  Type(s.get(), "JA1ABC", env);
  LogScreen_CheckOpen(s.get());
  LogScreen_CheckAddLog(s.get(), card, 2);
  ASSERT_EQ(s->check.size(), 3u);
  EXPECT_EQ(FIELD(s->check[0].REM), "first");
  EXPECT_EQ(FIELD(s->check[1].REM), "second");
  EXPECT_EQ(FIELD(s->check[2].REM), "card only");
  EXPECT_EQ(s->check_col, 3);

  // Confirmed (past the duplicate list): the entry is in the log and is not
  // listed itself.
  Return(s.get(), env);
  Return(s.get(), env);
  ASSERT_EQ(s->ctrl.ucRecordState, ROG_STATE_APPENDED);
  LogScreen_CheckOpen(s.get());
  ASSERT_EQ(s->check.size(), 2u);
  const zb410q_rog_record& now = s->ctrl.stList.stRecord[s->ctrl.ulCurrentIndex];
  struct Item {
    int col;
    const char* field_text;  // what the entry field shows afterwards
  };
  LogScreen_CheckCursor(s.get(), 1, 0);  // the 7.05 USB QSO
  const Item items[] = {{5, "7.05"}, {6, "USB"}, {7, "second"}};
  for (const Item& it : items) {
    s->check_col = it.col;
    ASSERT_TRUE(LogScreen_CheckItemSel(s.get()));
  }
  EXPECT_EQ(FIELD(now.Band), "7.05");
  EXPECT_EQ(FIELD(s->ctrl.stEdit.Mode), "USB");
  EXPECT_EQ(FIELD(now.REM), "second");
  EXPECT_STREQ(LogScreen_FieldText(s->f_band), "7.05");
  EXPECT_STREQ(LogScreen_FieldText(s->f_mode), "USB");
  EXPECT_STREQ(LogScreen_FieldText(s->f_rem), "second");
  // Columns stay within 0..7, rows within the list.
  LogScreen_CheckCursor(s.get(), 5, 9);
  EXPECT_EQ(s->check_cursor, 1u);
  EXPECT_EQ(s->check_col, CHECK_COLUMNS - 1);
  ASSERT_TRUE(LogScreen_CheckRecordSel(s.get()));
  EXPECT_EQ(FIELD(now.Entity), "Japan");
  EXPECT_EQ(FIELD(now.OtherGL), "PM95");
  EXPECT_EQ(now.OtherCQZoneNo, 25u);
  EXPECT_STREQ(LogScreen_FieldText(s->f_station, 1, 0), "Japan");
  // A call worked never: an empty list, nothing copied.
  Press(s.get(), KS_UP, env);      // back to the call
  Press(s.get(), KS_ESCAPE, env);  // the entry cancelled
  ASSERT_EQ(s->ctrl.stList.ulCount, 3u);
  Type(s.get(), "zz9zz", env);
  LogScreen_CheckOpen(s.get());
  EXPECT_TRUE(s->check.empty());
  EXPECT_FALSE(LogScreen_CheckItemSel(s.get()));
  EXPECT_FALSE(LogScreen_CheckRecordSel(s.get()));
}

// The prefix-list key opens the list for the typed prefix, or for the
// highlighted QSO's prefix when nothing is being entered; taking a hit
// outside the prefix step keeps the step.
TEST(LogEntry, PrefixListKeyOpensTheList) {
  FakeRef f;
  f.table = {Hit("JA", "Japan", 25, 45, "PM95"), Hit("JA1", "Japan", 25, 45, "PM95", "Japan", "Tokyo"),
             Hit("VK", "Australia", 30, 59, "QF56")};
  auto s = NewState(1);
  LogEnv env = Env(&f);
  EXPECT_EQ(LogScreen_PrefixListOpen(s.get(), env), 0u);  // nothing to look for
  EXPECT_STREQ(s->msg, "TYPE A PREFIX FIRST");
  Type(s.get(), "ja1xyz", env);
  Return(s.get(), env);  // prefix step: the field holds no proposal here
  ASSERT_EQ(s->ctrl.ucEntryStep, STEP_PREFIX);
  Type(s.get(), "ja", env);
  EXPECT_EQ(LogScreen_PrefixListOpen(s.get(), env), 2u);
  EXPECT_EQ(s->view, LV_PREFIX_SEL);
  Press(s.get(), KS_DOWN, env);
  Return(s.get(), env);
  EXPECT_EQ(s->view, LV_LIST);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_STATION);
  EXPECT_EQ(FIELD(s->ctrl.stEdit.OtherCity), "Tokyo");
  // Report steps: the key looks up the entry's prefix; the hit goes into
  // the QSO in the log at once and the step stays.
  Return(s.get(), env);
  ASSERT_EQ(s->ctrl.ucEntryStep, STEP_RST_S);
  zb410q_rog_record& rec = s->ctrl.stList.stRecord[0];
  strcpy(rec.OtherCity, "elsewhere");
  EXPECT_EQ(LogScreen_PrefixListOpen(s.get(), env), 1u);  // "JA1"
  Return(s.get(), env);
  EXPECT_EQ(s->ctrl.ucEntryStep, STEP_RST_S);
  EXPECT_EQ(FIELD(rec.OtherCity), "Tokyo");
  EXPECT_EQ(FIELD(rec.Prefix), "JA1");
  LogScreen_ResetEntry(s.get());  // nothing being entered: the highlighted QSO's prefix
  strcpy(rec.Prefix, "VK");
  s->cursor = 0;
  EXPECT_EQ(LogScreen_PrefixListOpen(s.get(), env), 1u);
  EXPECT_EQ(s->view, LV_PREFIX_SEL);
  LogScreen_PrefixListClose(s.get());
  EXPECT_EQ(s->view, LV_LIST);
  EXPECT_EQ(s->ctrl.ucPrefixListBreak, 1);
  strcpy(rec.Prefix, "ZZ");
  EXPECT_EQ(LogScreen_PrefixListOpen(s.get(), env), 0u);
  EXPECT_STREQ(s->msg, "NO PREFIX ZZ");
  EXPECT_EQ(s->view, LV_LIST);
}
