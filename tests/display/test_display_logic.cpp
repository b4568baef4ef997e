// The display manager's matrix, synchronisation choice, colour mode, screen
// announcements, capture throttle and flood control.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "ctrlmain/display/core/IndLogic.h"
#include "ctrlmain/screens/ScreenDispatch.h"

namespace {

// Plays a sequence of (event) through the matrix and returns the actions.
std::vector<IndAction> Play(int16_t* state, std::initializer_list<int> events) {
  std::vector<IndAction> acts;
  for (int ev : events) {
    const IndCell c = Ind_Matrix_Cell(*state, ev);
    acts.push_back(c.act);
    if (c.next != IND_ST_KEEP) *state = c.next;
  }
  return acts;
}

TEST(DisplayMatrix, SequentialStartAndReverseStop) {
  int16_t s = IND_ST_FULL_STARTING;
  auto acts = Play(&s, {IND_EV_FULL_IDLE, IND_EV_A_IDLE, IND_EV_B_IDLE, IND_EV_C_IDLE,
                        IND_EV_BC_IDLE, IND_EV_D_IDLE});
  EXPECT_EQ(s, IND_ST_RUNNING);
  EXPECT_EQ(acts, (std::vector<IndAction>{IND_ACT_A_WAKEUP, IND_ACT_B_WAKEUP, IND_ACT_C_WAKEUP,
                                          IND_ACT_BC_WAKEUP, IND_ACT_D_WAKEUP, IND_ACT_CTRL_IDLE}));
  // Out-of-order idle is rejected.
  int16_t s2 = IND_ST_A_STARTING;
  EXPECT_EQ(Play(&s2, {IND_EV_C_IDLE})[0], IND_ACT_REJECT);
  EXPECT_EQ(s2, IND_ST_A_STARTING);

  acts = Play(&s, {IND_EV_TERM_REQ, IND_EV_D_TERM, IND_EV_BC_TERM, IND_EV_C_TERM, IND_EV_B_TERM,
                   IND_EV_A_TERM, IND_EV_FULL_TERM});
  EXPECT_EQ(s, IND_ST_ENDED);
  EXPECT_EQ(acts, (std::vector<IndAction>{IND_ACT_D_TERMREQ, IND_ACT_BC_TERMREQ, IND_ACT_C_TERMREQ,
                                          IND_ACT_B_TERMREQ, IND_ACT_A_TERMREQ, IND_ACT_M_TERMREQ,
                                          IND_ACT_CTRL_TERMANS}));
}

TEST(DisplayMatrix, TerminationWhileAreaCStarting) {
  int16_t s = IND_ST_C_STARTING;
  auto acts = Play(&s, {IND_EV_TERM_REQ, IND_EV_C_TERM, IND_EV_B_TERM, IND_EV_A_TERM, IND_EV_FULL_TERM});
  EXPECT_EQ(acts, (std::vector<IndAction>{IND_ACT_C_TERMREQ, IND_ACT_B_TERMREQ, IND_ACT_A_TERMREQ,
                                          IND_ACT_M_TERMREQ, IND_ACT_CTRL_TERMANS}));
  EXPECT_EQ(s, IND_ST_ENDED);
}

TEST(DisplayMatrix, ErrorsAndErrorStateStop) {
  // An error of a started thread leads to the error state; of one not yet
  // started it is rejected; radio frames are still decoded there.
  int16_t s = IND_ST_B_STARTING;
  EXPECT_EQ(Play(&s, {IND_EV_C_ERR})[0], IND_ACT_REJECT);
  EXPECT_EQ(Play(&s, {IND_EV_A_ERR})[0], IND_ACT_CTRL_ERRIND);
  EXPECT_EQ(s, IND_ST_ERROR);
  EXPECT_EQ(Play(&s, {IND_EV_RADIO})[0], IND_ACT_ANALIZE);
  EXPECT_EQ(Play(&s, {IND_EV_TERM_REQ})[0], IND_ACT_MABCD_TERMREQ);
  // Failed B start: only A and the full screen were started.
  bool started[6] = {true, true, false, false, false, false};
  int which = 0;
  EXPECT_EQ(Ind_StopFrom(started, &which), IND_ST_STOP_A);
  EXPECT_EQ(which, 1);
  bool none[6] = {};
  EXPECT_EQ(Ind_StopFrom(none, &which), IND_ST_ENDED);
  // While stopping, errors keep the state.
  int16_t st = IND_ST_STOP_BC;
  EXPECT_EQ(Play(&st, {IND_EV_D_ERR})[0], IND_ACT_CTRL_ERRIND);
  EXPECT_EQ(st, IND_ST_STOP_BC);
  // Out-of-range lookups reject.
  EXPECT_EQ(Ind_Matrix_Cell(99, 0).act, IND_ACT_REJECT);
  EXPECT_EQ(Ind_Matrix_Cell(0, 22).act, IND_ACT_REJECT);
  EXPECT_EQ(Ind_Matrix_Cell(-1, -1).act, IND_ACT_REJECT);
}

TEST(DisplayMatrix, EventMapping) {
  struct Case { uint8_t sid, eid; int ev; } cases[] = {
      {0x11, 0x10, 0}, {0x11, 0x20, 1}, {0x60, 0x01, 2}, {0x60, 0xFF, 3}, {0x60, 0x21, 4},
      {0x60, 0x33, 5}, {0x70, 0x01, 6}, {0x80, 0xFF, 10}, {0x90, 0x21, 14}, {0xA0, 0x01, 15},
      {0xB0, 0x21, 20}, {0x20, 0x02, 21}, {0x20, 0x01, -1}, {0x13, 0x04, -1}, {0x11, 0x02, -1},
      {0xC0, 0x01, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(IndMain_Ev_Set(c.sid, c.eid), c.ev) << std::hex << int(c.sid) << " " << int(c.eid);
}

TEST(DisplaySync, ScreenChosenAtSync) {
  // The nibble means what S1 means on every later status frame.
  struct Case { uint8_t d0, d1, mode0; uint32_t mode; int16_t state; } cases[] = {
      {0x00, 0, 0, 0x02590000, 0}, {0x01, 0, 0, 0x02590000, 0}, {0x0A, 0, 0, 0x02590000, 0},
      {0x0F, 0, 0, 0x02590000, 0},
      {0x02, 0, 0x00, 0x00010000, 0}, {0x02, 0, 0x10, 0x00010100, 2},
      {0x02, 0, 0x20, 0x00010202, 4}, {0x02, 0, 0x50, 0x00010302, 6},
      {0x02, 0, 0x80, 0x00010400, 8}, {0x02, 0, 0xD0, 0x00010500, 10},
      {0x02, 0, 0x60, 0x02590000, 0}, {0x02, 0, 0xE0, 0x02590000, 0},
      {0x03, 0, 0, 0x05DD0000, 0}, {0x04, 0, 0, 0x01F50000, 0}, {0x05, 0, 0, 0x03E90000, 0},
      {0x06, 0, 0, 0x03850100, 0}, {0x07, 0x00, 0, 0x03210000, 0}, {0x07, 0x40, 0, 0x03210001, 1},
      {0x07, 0xC0, 0, 0x03210001, 1}, {0x07, 0x80, 0, 0x03210002, 2}, {0x08, 0x80, 0, 0x02BD0002, 2},
      {0x09, 0, 0, 0x06A50000, 0}, {0x32, 0, 0, 0x00010000, 0},
  };
  for (const auto& c : cases) {
    const uint8_t d[3] = {c.d0, c.d1, 0};
    const SyncChoice ch = IndMain_GetSyncScreenNo(d, c.mode0, false);
    EXPECT_EQ(ch.mode, c.mode) << std::hex << int(c.d0) << " " << int(c.d1) << " " << int(c.mode0);
    EXPECT_EQ(ch.state, c.state);
    EXPECT_EQ(ch.af_start, (c.d0 & 0x0F) == 3);
  }
  const uint8_t lb[3] = {0x04, 0, 0};
  EXPECT_EQ(IndMain_GetSyncScreenNo(lb, 0, true).mode, 0x01F50007u);
}

TEST(DisplaySync, SyncScreenIsTheOneTheNextStatusKeeps) {
  // After synchronisation the next status frame with the same S1 must not
  // announce another screen (no substituted command).
  for (uint8_t s1 = 1; s1 <= 9; ++s1) {
    const uint8_t d[3] = {s1, 0, 0};
    const SyncChoice ch = IndMain_GetSyncScreenNo(d, 0x00, false);
    IndDecoded dec{};
    dec.ucS1 = s1;
    bool err = false;
    EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&dec, d, 0x00, 2, ch.mode, &err), 0x02) << int(s1);
    EXPECT_FALSE(err);
  }
}

TEST(DisplaySync, FirstScreenStaysOnTheNextStatusFrame) {
  // Every nibble 0..15 at synchronisation, then a status frame with the same
  // value as S1 (and the same ucDinfo[1] and ucMode[0]): the screen logic
  // must not change the screen between the two.
  testutil::TempDir wd{"dsync"};
  testutil::ChDir cd{wd.path()};  // the error log goes here
  const uint8_t d1s[] = {0x00, 0x40, 0x80, 0xC0};
  const uint8_t mode0s[] = {0x00, 0x10, 0x20, 0x50, 0x80, 0xD0, 0x60};
  for (int nib = 0; nib < 16; ++nib)
    for (uint8_t d1 : d1s)
      for (uint8_t m0 : mode0s) {
        const uint8_t di[3] = {uint8_t(0x10 | nib), d1, 0};
        const SyncChoice ch = IndMain_GetSyncScreenNo(di, m0, false);
        ScreenCtl c;
        c.bScreenMode = ch.mode;
        c.bScreenState = ch.state;
        IndDecoded dec{};
        dec.ucS1 = uint8_t(nib);  // as the synchronisation leaves it
        bool err = false;
        ScrFrame f;
        f.cmd = 0x02;
        f.eff_cmd = Ind_Disp_AreaA_Data_Anl_Routine(&dec, di, m0, 1, c.bScreenMode, &err);
        f.mode0 = m0;
        f.dinfo0 = di[0];
        EffectList fx;
        IndMain_Data_Anl_Screen(&c, f, &fx);
        EXPECT_EQ(c.bScreenMode & 0x7FFFFF00u, ch.mode & 0x7FFFFF00u)
            << "nibble " << nib << std::hex << " d1 " << int(d1) << " m0 " << int(m0);
      }
}

TEST(DisplaySync, ColourModes) {
  for (int v = 0; v < 8; ++v) EXPECT_EQ(ColorMode_AtSync(uint8_t(v << 4)), (v >= 1 && v <= 4) ? v - 1 : 4);
  IndDecoded d{};
  d.ucColorMode = 4;
  EXPECT_FALSE(ColorMode_Update(&d, 0x21));  // first sighting
  EXPECT_EQ(d.ucColorMode, 4);
  EXPECT_TRUE(ColorMode_Update(&d, 0x21));   // confirmed
  EXPECT_EQ(d.ucColorMode, 1);
  EXPECT_FALSE(ColorMode_Update(&d, 0x51));
  EXPECT_FALSE(ColorMode_Update(&d, 0x31));  // not two in a row
  EXPECT_EQ(d.ucColorMode, 1);
  for (uint8_t keep : {uint8_t(0x01), uint8_t(0x61), uint8_t(0x71)}) {
    EXPECT_FALSE(ColorMode_Update(&d, keep));
    EXPECT_FALSE(ColorMode_Update(&d, keep));
    EXPECT_EQ(d.ucColorMode, 1);
  }
  EXPECT_FALSE(ColorMode_Update(&d, 0x51));
  EXPECT_TRUE(ColorMode_Update(&d, 0x51));
  EXPECT_EQ(d.ucColorMode, 4);
}

TEST(DisplaySync, ScreenAnnouncementNeedsTwoFrames) {
  IndDecoded d{};
  d.ucS1 = 2;
  bool err = false;
  const uint8_t scope[3] = {0x02, 0, 0};
  EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&d, scope, 0x00, 0, 0x00010000, &err), 0x02);
  const uint8_t logbook[3] = {0x04, 0, 0};
  EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&d, logbook, 0x00, 0, 0x00010000, &err), 0x02);
  EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&d, logbook, 0x00, 0, 0x00010000, &err), 0x18);
  EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&d, logbook, 0x00, 0, 0x01F50000, &err), 0x02);
  struct Case { uint8_t d0, d1, mode0, rot; uint32_t shown; uint8_t eff; bool err; } cases[] = {
      {0x01, 0, 0, 0, 0x00010000, 0x28, false}, {0x02, 0, 0x20, 0, 0x00010000, 0x05, false},
      {0x02, 0, 0xA0, 0, 0x00010300, 0x06, false}, {0x02, 0, 0x10, 0, 0x00010100, 0x02, false},
      {0x03, 0, 0, 0, 0x00010000, 0x10, false}, {0x05, 0, 0, 0, 0x00010000, 0x20, false},
      {0x06, 0, 0, 3, 0x00010000, 0x42, false}, {0x07, 0x40, 0, 0, 0x00010000, 0x39, false},
      {0x08, 0x80, 0, 0, 0x00010000, 0x32, false}, {0x08, 0xC0, 0, 0, 0x00010000, 0x02, true},
      {0x09, 0, 0, 0, 0x00010000, 0x50, false}, {0x0A, 0, 0, 0, 0x00010000, 0x02, true},
  };
  for (const auto& c : cases) {
    IndDecoded dd{};
    dd.ucS1 = c.d0 & 0x0F;
    const uint8_t di[3] = {c.d0, c.d1, 0};
    EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&dd, di, c.mode0, c.rot, c.shown, &err), c.eff) << std::hex << int(c.d0);
    EXPECT_EQ(err, c.err);
  }
}

TEST(DisplaySync, MarkerViewRequestOfTheShownView) {
  // S1 = 2 with bit 7 of ucDinfo[1]: the marker view of the shown single or
  // dual view (pages 0x01 / 0x03) is asked for with 0x04; window views have
  // none, another view is changed to first.
  struct Case { uint8_t d1, mode0; uint32_t shown; uint8_t eff; } cases[] = {
      {0x80, 0x00, 0x00010000, 0x04}, {0x80, 0x10, 0x00010106, 0x04},
      {0x80, 0x00, 0x00010001, 0x02}, {0x80, 0x10, 0x00010101, 0x02},
      {0x80, 0x20, 0x00010202, 0x04}, {0x80, 0x30, 0x00010307, 0x04},
      {0x80, 0x20, 0x00010203, 0x02}, {0x80, 0x80, 0x00010404, 0x02},
      {0x80, 0x20, 0x00010000, 0x05}, {0x80, 0x00, 0x02590000, 0x03},
      {0x00, 0x00, 0x00010000, 0x02}, {0x40, 0x00, 0x00010000, 0x02},
  };
  for (const auto& c : cases) {
    IndDecoded d{};
    d.ucS1 = 2;
    bool err = true;
    const uint8_t di[3] = {0x02, c.d1, 0};
    EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&d, di, c.mode0, 0, c.shown, &err), c.eff)
        << std::hex << c.shown << " " << int(c.d1);
    EXPECT_FALSE(err);
  }
}

TEST(DisplaySync, AudioSettingChangesAndRotatorMapUse) {
  // S1 = 3 over the shown audio scope: a changed setting is the event of its
  // key (mode 1, source 2, attenuator 3, level 5, sweep 6), one per frame.
  IndDecoded d{};
  d.ucS1 = 3;
  bool err = false;
  const uint32_t af = 0x05DD0000;
  const struct { uint8_t d1, d2; uint32_t shown; uint8_t eff; int8_t ev; } steps[] = {
      {0x00, 0x00, 0x02590000, 0x10, -1},  // another screen: change to the audio scope
      {0x00, 0x00, af, 0x02, -1},
      {0x40, 0x00, af, 0x10, 1}, {0x41, 0x00, af, 0x10, 2}, {0x51, 0x00, af, 0x10, 3},
      {0x55, 0x00, af, 0x10, 5}, {0x55, 0x30, af, 0x10, 6}, {0x55, 0x30, af, 0x02, -1},
      {0xAA, 0x30, af, 0x10, 1}, {0xAA, 0x30, af, 0x10, 2}, {0xAA, 0x30, af, 0x10, 3},
      {0xAA, 0x30, af, 0x10, 5}, {0xAA, 0x30, af, 0x02, -1},
  };
  for (const auto& s : steps) {
    const uint8_t di[3] = {0x03, s.d1, s.d2};
    EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&d, di, 0, 0, s.shown, &err), s.eff) << std::hex << int(s.d1);
    EXPECT_EQ(d.cAfEvent, s.ev) << std::hex << int(s.d1);
  }
  // S1 = 1 with bit 7 of ucDinfo[1] over the rotator: it uses the map.
  const struct { uint8_t d1; uint32_t shown; uint8_t use; } rot[] = {
      {0x80, 0x03850000, 1}, {0x00, 0x03850000, 0}, {0x80, 0x00010000, 0},
  };
  for (const auto& r : rot) {
    IndDecoded dd{};
    dd.ucS1 = 1;
    const uint8_t di[3] = {0x01, r.d1, 0};
    EXPECT_EQ(Ind_Disp_AreaA_Data_Anl_Routine(&dd, di, 0, 0, r.shown, &err), 0x28);
    EXPECT_EQ(dd.ucRotatorMapUse, r.use);
    if (r.d1 & 0x80) {
      EXPECT_EQ(dd.uRotatorMapMode, r.shown);
    }
  }
}

TEST(DisplayOrigin, WindowOriginFromPlatformConf) {
  // auto (or no key): 0 on a screen exactly 480 lines high so that the key
  // bar's two-line labels are whole, 10 (the unit's) on taller screens.
  const struct { const char* v; int h, y; bool bad; } cases[] = {
      {nullptr, 480, 0, false}, {"", 480, 0, false},   {"auto", 480, 0, false},
      {nullptr, 490, 10, false}, {"auto", 600, 10, false}, {nullptr, 1080, 10, false},
      {"10", 480, 10, false},    {"0", 600, 0, false},     {"25", 480, 25, false},
      {"1000", 480, 1000, false}, {"1001", 480, 0, true},  {"-1", 600, 10, true},
      {"99999999999999999999", 480, 0, true}, {"1 0", 480, 0, true}, {"x", 600, 10, true},
  };
  for (const auto& c : cases) {
    bool bad = !c.bad;
    EXPECT_EQ(Ind_Window_OriginY(c.v, c.h, &bad), c.y) << (c.v ? c.v : "(none)") << " " << c.h;
    EXPECT_EQ(bad, c.bad) << (c.v ? c.v : "(none)");
  }
}

TEST(DisplaySync, CaptureRequestsThrottled) {
  const uint8_t req[7] = {0x5A, 0xF2, 0x9E, 0xC2, 0x7F, 0xF0, 0};
  const uint8_t other[7] = {0x5A, 0xF2, 0x9E, 0xC2, 0x7F, 0xF1, 0};
  EXPECT_TRUE(Is_CaptureRequest(req, 7));
  EXPECT_FALSE(Is_CaptureRequest(other, 7));
  EXPECT_FALSE(Is_CaptureRequest(req, 5));
  CaptureThrottle t;
  int events = 0;
  for (int64_t at : {10000, 12000}) events += t.Accept(at);  // 2 s apart: one
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(t.Accept(13000));  // exactly 3 s: still refused
  EXPECT_TRUE(t.Accept(13001));
}

TEST(DisplayFlood, DropsAboveThresholdUntilQueueEmpty) {
  FloodCtl b;  // Area B: above 100 queued
  int handled = 0;
  for (int q = 149; q >= 1; --q) handled += b.Accept(q);
  // Queue depths 149..101 would be dropped; dropping mode holds to the end.
  EXPECT_EQ(handled, 0);
  EXPECT_TRUE(b.Accept(0));  // queue found empty: recovered
  EXPECT_TRUE(b.Accept(50));

  FloodCtl c{120, 99};  // Area C: only after more than 99 handled
  handled = 0;
  for (int i = 0; i < 100; ++i) handled += c.Accept(500);
  EXPECT_EQ(handled, 100);
  EXPECT_FALSE(c.Accept(121));
  EXPECT_FALSE(c.Accept(3));
  EXPECT_TRUE(c.Accept(0));

  FloodCtl d;
  d.enabled = false;
  EXPECT_TRUE(d.Accept(1000));
}

}  // namespace
