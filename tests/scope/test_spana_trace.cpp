/*
 * Tests for spectrum-scope trace processing, marker and scale geometry, and the leave action when
 * the scope returns. The Scope fixture owns the display table, the data table and the per-trace
 * reset snapshots, and binds them into one SpAnaContext. Each Frame call fills a trace's levels
 * with a constant value, raises the new-trace flag and runs the trace event handler. Tests then
 * read column 100 of the average or peak row.
 */
#include <cstring>
#include <memory>

#include "ctrlmain/scope/core/SpAnaTrace.h"
#include "gtest/gtest.h"

namespace {

// A scope in a given screen group with both traces' tables.
struct Scope {
  // c holds pointers to these three members, so a copied Scope would still point into the
  // original; the tests only create it with make_unique and pass it by reference.
  zb410q_ind_spana_tbl spana{};
  ZB410Q_DATATABLE dat{};
  zb410q_spana_data_reset last[2]{};
  SpAnaContext c{&spana, &dat, last, SPANA_SINGLE_A};

  // The per-trace settings are written after Ind_SpAna_Tables_Init, so the first Frame compares
  // against these values.
  explicit Scope(uint32_t mode = SPANA_SINGLE_A, uint8_t type = DISP_AVERAGE) {
    c.screen_mode = mode | 0x05;  // key page bits are ignored
    Ind_SpAna_Tables_Init(c);
    for (int t = 0; t < 2; ++t) {
      spana.ucDispType[t] = type;
      spana.ucSpan[t] = 5;
      spana.ucAttBand[t] = 1;
      // BCD 14 19 50 00 is 14195000 by the conversion test below.
      SetVfo(t, 0x14, 0x19, 0x50, 0x00);
    }
  }
  void SetVfo(int t, uint8_t a, uint8_t b, uint8_t c2, uint8_t d) {
    uint8_t v[4] = {a, b, c2, d};
    memcpy(dat.stDatTbl_DistancBand[t].ucVfo, v, 4);
  }
  DataTbl_SpAna& Scan(int t) { return dat.stDatTbl_DistancBand[t].stSpAnaScanDat; }
  // One arriving frame of constant level on trace t.
  void Frame(int t, uint8_t level) {
    memset(Scan(t).ucLevel, level, SCOPE_POINTS);
    // Frame expects the handler to clear the flag it sets here, so every frame checks that the
    // event was consumed.
    spana.ucNewTraceFlag = 1;
    Ind_SpAna_Event_Handler(c, SPANA_EVENT_TRACE, t);
    EXPECT_EQ(spana.ucNewTraceFlag, 0);
  }
  // Each frame is constant across all SCOPE_POINTS, so one column stands for the whole row.
  uint8_t Avg(int t) { return Scan(t).ucAverageLevel[100]; }
  uint8_t Peak(int t) { return Scan(t).ucPeakLevel[100]; }
};

}  // namespace

// The preset 33 proves the first frame clears the row instead of averaging into it.
TEST(SpAnaTrace, FirstFrameResetsThenAverageHalvesAndRoundsDown) {
  auto s = std::make_unique<Scope>();
  memset(s->Scan(0).ucAverageLevel, 33, SCOPE_POINTS);
  s->Frame(0, 80);
  EXPECT_EQ(s->Avg(0), 0);  // reset, not accumulated
  // Each value is (previous + 80) / 2, truncated: 0→40→60→70→75, then 155/2=77, 157/2=78,
  // 158/2=79, and 159/2=79 stays there.
  const uint8_t expect[] = {40, 60, 70, 75, 77, 78, 79, 79, 79};
  for (uint8_t e : expect) {
    s->Frame(0, 80);
    EXPECT_EQ(s->Avg(0), e);
  }
}

TEST(SpAnaTrace, PeakHoldKeepsTheMaximumForTypes4And8) {
  for (uint8_t type : {DISP_PEAK, DISP_PEAK_B}) {
    auto s = std::make_unique<Scope>(SPANA_SINGLE_A, type);
    s->Frame(0, 10);
    s->Frame(0, 50);
    s->Frame(0, 20);
    EXPECT_EQ(s->Peak(0), 50);
    EXPECT_EQ(s->Avg(0), 0);
  }
  // With DISP_NORMAL neither derived row is written, so both stay 0.
  auto n = std::make_unique<Scope>(SPANA_SINGLE_A, DISP_NORMAL);
  n->Frame(0, 10);
  n->Frame(0, 50);
  EXPECT_EQ(n->Peak(0) + n->Avg(0), 0);
}

// Which change resets which trace, on the dual screen where both accumulate.
TEST(SpAnaTrace, ResetRules) {
  struct Case {
    const char* what;
    void (*change)(Scope&);
    bool reset0, reset1;
  } cases[] = {
      {"display type of trace 1", [](Scope& s) { s.spana.ucDispType[1] = DISP_PEAK; }, false, true},
      {"span of trace 0", [](Scope& s) { s.spana.ucSpan[0] = 6; }, true, false},
      {"attenuator of trace 1", [](Scope& s) { s.spana.ucAttBand[1] = 2; }, false, true},
      {"centre mode: receiver 0 frequency", [](Scope& s) { s.SetVfo(0, 0x07, 0x10, 0, 0); }, true, false},
      {"refresh key change", [](Scope& s) { Ind_Disp_Mode_ZB470Q_RefreshData_Anl(s.spana, 9); }, true, false},
      {"nothing", [](Scope&) {}, false, false},
  };
  for (const auto& k : cases) {
    auto s = std::make_unique<Scope>(SPANA_DUAL_A);
    // Key 1 is stored first, so key 9 in the refresh case counts as a change.
    Ind_Disp_Mode_ZB470Q_RefreshData_Anl(s->spana, 1);  // refresh table initialised
    s->Frame(0, 40);  // resets everything once
    s->Frame(0, 40);  // both traces accumulate on the dual screen
    // Trace 1 gets levels but no event of its own; on the dual screen trace 0's event also
    // advances trace 1.
    memset(s->Scan(1).ucLevel, 40, SCOPE_POINTS);
    s->Frame(0, 40);
    // Frames go 0 (reset), 20, 30; one more unreset frame gives (30+40)/2 = 35.
    ASSERT_EQ(s->Avg(0), 30) << k.what;
    k.change(*s);
    s->Frame(0, 40);
    // A reset trace is 0 (not accumulated this time); the other moves on.
    EXPECT_EQ(s->Avg(0), k.reset0 ? 0 : 35) << k.what;
    // The display-type case turns trace 1 to peak hold, so its peak row is checked instead.
    uint8_t a1 = s->spana.ucDispType[1] == DISP_AVERAGE ? s->Avg(1) : s->Peak(1);
    EXPECT_EQ(a1 == 0, k.reset1) << k.what;
  }
}

TEST(SpAnaTrace, FixedModeResetsOnStartFrequencyNotOnReceiver) {
  auto s = std::make_unique<Scope>();
  s->spana.ucSpanaFixFlag = 1;
  s->Frame(0, 40);  // switch of mode: reset
  s->Frame(0, 40);
  ASSERT_EQ(s->Avg(0), 20);
  // In fixed mode the receiver frequency change is not a reset cause: 20 moves on to 30.
  s->SetVfo(0, 0x07, 0x10, 0, 0);  // receiver moves inside the fixed range
  s->Frame(0, 40);
  EXPECT_EQ(s->Avg(0), 30);
  uint8_t start[4] = {0x14, 0x00, 0x00, 0x00};
  memcpy(s->spana.ucMarkerVfo[0], start, 4);
  // Setting marker 0 as the new start raises the start-change flag for trace 0; the next frame
  // resets and clears it.
  Ind_SpAna_StartFreqExChangeAnl(s->c);
  EXPECT_EQ(Ind_SpAna_GetStat_StartFreqExChangeFlag(s->c, 0), 1);
  s->Frame(0, 40);
  EXPECT_EQ(s->Avg(0), 0);
  EXPECT_EQ(Ind_SpAna_GetStat_StartFreqExChangeFlag(s->c, 0), 0);
  // Back to centre mode: the arriving trace resets again.
  s->Frame(0, 40);
  // Leaving fixed mode is itself a reset cause for the next frame.
  s->spana.ucSpanaFixFlag = 0;
  s->Frame(0, 40);
  EXPECT_EQ(s->Avg(0), 0);
}

TEST(SpAnaTrace, RefreshKeyIsOneShot) {
  zb410q_ind_spana_tbl t{};
  // The first key only primes the table; status 3 stays 0.
  Ind_Disp_Mode_ZB470Q_RefreshData_Anl(t, 3);
  EXPECT_EQ(Ind_SpAna_RefCtrlTbl_StatGet(t, 3), 0);
  Ind_Disp_Mode_ZB470Q_RefreshData_Anl(t, 4);
  EXPECT_EQ(Ind_SpAna_RefCtrlTbl_StatGet(t, 3), 1);
  Ind_Disp_Mode_ZB470Q_RefreshData_Anl(t, 4);
  // Repeating key 4 drops status 3 back to 0, so a change is reported for one call only; slot 2
  // keeps the last key.
  EXPECT_EQ(Ind_SpAna_RefCtrlTbl_StatGet(t, 3), 0);
  EXPECT_EQ(Ind_SpAna_RefCtrlTbl_StatGet(t, 2), 4);
  EXPECT_EQ(Ind_SpAna_RefCtrlTbl_StatGet(t, 7), 0);
  EXPECT_EQ(Ind_SpAna_RefCtrlTbl_StatPut(t, 9, 1), 9);
}

// The peak row is preset to 7, so any write by either window mode would show.
TEST(SpAnaTrace, NarrowWindowNeverTouchesDerivedRows) {
  for (uint32_t g : {SPANA_WINDOW_A, SPANA_WINDOW_B}) {
    auto s = std::make_unique<Scope>(g, DISP_PEAK);
    memset(s->Scan(0).ucPeakLevel, 7, SCOPE_POINTS);
    s->Frame(0, 60);
    s->Frame(0, 60);
    EXPECT_EQ(s->Peak(0), 7);
  }
}

TEST(SpAnaTrace, QmbHiddenAfterEachFrameWhenOff) {
  auto s = std::make_unique<Scope>();
  s->spana.stQMB_DispCtrlTbl.siQMB[2][0] = 300;
  // After the QMB-type reset, frames leave the QMB table alone; after the normal-type reset, each
  // frame sets every entry to -1.
  Ind_SpAna_QMBCtrlTbl_QMBType_Reset(s->spana);
  s->Frame(0, 1);
  EXPECT_EQ(s->spana.stQMB_DispCtrlTbl.siQMB[2][0], 300);
  Ind_SpAna_QMBCtrlTbl_NmlType_Reset(s->spana);
  s->Frame(0, 1);
  for (auto& m : s->spana.stQMB_DispCtrlTbl.siQMB)
    for (auto v : m) EXPECT_EQ(v, -1);
}

TEST(SpAnaFreq, BcdConversion) {
  const uint8_t good[4] = {0x14, 0x19, 0x50, 0x00};
  long v = -5;
  // The digit count limits how many BCD digits are read: 8 gives 14195000, 5 gives 14195.
  EXPECT_EQ(Ind_AreaC_SpAna_Nml_BCDtoInt(good, 8, &v), 0);
  EXPECT_EQ(v, 14195000);
  EXPECT_EQ(Ind_AreaC_SpAna_Nml_BCDtoInt(good, 5, &v), 0);
  EXPECT_EQ(v, 14195);
  const uint8_t bad[4] = {0x14, 0x1A, 0x50, 0x00};
  v = -5;
  // Nibble A is not a decimal digit: the call returns 1 and leaves v at its preset -5.
  EXPECT_EQ(Ind_AreaC_SpAna_Nml_BCDtoInt(bad, 8, &v), 1);
  EXPECT_EQ(v, -5);
}

// Centre-mode markers map to 396 plus 3 columns per kHz of offset, truncated. Past 374 columns to
// the right the result is -1, and below the left edge it is -2.
TEST(SpAnaFreq, MarkerColumns) {
  // Span 5: D = 1000 Hz per 3 px.  374 columns = 124 666.67 Hz.
  const uint8_t centre[4] = {0x14, 0x20, 0x00, 0x00};
  struct Case {
    uint8_t marker[4];
    int span, want;
  } ctr[] = {
      {{0x14, 0x20, 0x00, 0x00}, 5, 396},
      {{0x14, 0x32, 0x46, 0x66}, 5, 769},  // +124 666 Hz: 373.998 columns
      {{0x14, 0x32, 0x46, 0x67}, 5, 770},  // +124 667 Hz: 374.001 -> edge arrow
      {{0x14, 0x07, 0x53, 0x34}, 5, 22},   // -124 666 Hz
      {{0x14, 0x07, 0x53, 0x00}, 5, -2},
      {{0x14, 0x30, 0x00, 0x00}, 1, 426},  // span 1: 100 kHz = 30 columns
  };
  for (const auto& k : ctr) {
    int got = Ind_AreaC_SpAna_Nml_MarkerTag2X_CTR(centre, k.marker, k.span);
    // 770 only records the column the marker would need; the function reports -1 instead.
    if (k.want == 770)
      EXPECT_EQ(got, -1);
    else
      EXPECT_EQ(got, k.want) << std::hex << int(k.marker[1]) << int(k.marker[2]) << int(k.marker[3]);
  }
  const uint8_t start[4] = {0x14, 0x00, 0x00, 0x00};
  const uint8_t in[4] = {0x14, 0x10, 0x00, 0x00}, below[4] = {0x13, 0x99, 0x99, 0x99},
                above[4] = {0x14, 0x25, 0x00, 0x00};
  // Fixed mode puts the start frequency at column 21; 100 kHz above it at span 5 is 300 columns
  // further.
  EXPECT_EQ(Ind_AreaC_SpAna_Nml_MarkerTag2X_FIX(start, start, 5), 21);
  EXPECT_EQ(Ind_AreaC_SpAna_Nml_MarkerTag2X_FIX(start, in, 5), 21 + 300);
  EXPECT_EQ(Ind_AreaC_SpAna_Nml_MarkerTag2X_FIX(start, below, 5), -2);
  EXPECT_EQ(Ind_AreaC_SpAna_Nml_MarkerTag2X_FIX(start, above, 5), -1);
}

TEST(SpAnaFreq, ScaleLabels) {
  ScaleLabel l[4];
  const uint8_t start[4] = {0x14, 0x05, 0x00, 0x00};
  ASSERT_TRUE(SpAna_Scale_FIX(start, 5, l));
  EXPECT_EQ(l[0].text, "14.100");
  EXPECT_EQ(l[3].text, "14.250");
  // The four labels are 50 kHz apart and 150 px apart: (605 - 155) / 3.
  EXPECT_EQ(l[0].x, 155);
  EXPECT_EQ(l[3].x, 605);
  // At span 9 the first label rounds 135 kHz up to 0.140.
  const uint8_t low[4] = {0x00, 0x13, 0x50, 0x00};  // 135 kHz
  ASSERT_TRUE(SpAna_Scale_FIX(low, 9, l));
  EXPECT_EQ(l[0].text, "0.140");
  SpAna_Scale_CTR(2, l);
  EXPECT_EQ(l[0].text, "-400k");
  EXPECT_EQ(l[0].x, 83);
  EXPECT_EQ(l[3].text, "+400k");
  EXPECT_EQ(l[3].x, 683);
  // Spans 3 and 7 are proportional to their labels; unknown codes fall to 0.
  EXPECT_EQ(SpAna_Span(3).divisor * 250, 750000);
  EXPECT_EQ(SpAna_Span(7).divisor * 250, 75000);
  EXPECT_EQ(SpAna_Span(7).fix_step_khz, 15);
  // An unknown span code falls back to span 0's table, whose first label is -10k.
  EXPECT_STREQ(SpAna_Span(42).row[0], "-10k");
}

#include "ctrlmain/scope/core/SpAnaKeys.h"

// Scope data bringing the scope back over another screen close that screen
// first, by its group; moving between scope views closes nothing.
TEST(SpAnaLeave, ClosesTheScreenInFrontByItsGroup) {
  // The high half of the mode word selects the screen group; 0x0001 is the scope in both words.
  const uint32_t scope = 0x00010000u, dual = 0x00010202u;
  struct Case {
    uint32_t old_mode, new_mode;
    SpAnaLeave want;
  } cases[] = {
      {0x01F50003u, scope, LEAVE_LOGBOOK_KEY}, {0x02590500u, scope, LEAVE_WORLDMAP_CLEAR},
      {0x02BD0001u, dual, LEAVE_MENU_KEY},     {0x03210002u, scope, LEAVE_MEMCH_KEY},
      {0x03850100u, scope, LEAVE_ROTATOR_SAVE}, {0x03E90000u, scope, LEAVE_TEMP},
      {0x05DD0000u, scope, LEAVE_AF_STOP},     {0x06A50000u, scope, LEAVE_CWT_KEY},
      {0x00010400u, scope, LEAVE_NONE},        {0x01F50000u, 0x02590000u, LEAVE_NONE},
      {0x07090000u, scope, LEAVE_NONE},
  };
  // Only a change from another group to the scope group yields an action. Scope-to-scope,
  // logbook-to-world-map and group 0x0709 give LEAVE_NONE.
  for (const auto& c : cases)
    EXPECT_EQ(Ind_Disp_SpanaScreenTransitionToFuncDisp(c.old_mode, c.new_mode), c.want) << std::hex << c.old_mode;
}
