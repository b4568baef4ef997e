// Dispatch: key press counting, event 6 versus 9, screen changes from
// substituted commands, data frames for screens not shown, the sub-state
// rules and the Area C lock around the dual views.
#include <algorithm>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "ctrlmain/screens/ScreenDispatch.h"
#include "gtest/gtest.h"

namespace {

// Fixture holding one controller state and the effect list each dispatch fills. wd is declared
// before cd, so the temporary directory exists before the working directory moves into it and
// Errlog.txt is written there.
struct Dispatch : ::testing::Test {
  testutil::TempDir wd{"screens"};
  testutil::ChDir cd{wd.path()};  // the error log goes here
  ScreenCtl c;
  EffectList fx;

  // Sets the mode word and its derived sub-state together. Dispatch refuses a sub-state outside
  // the screen's rows and then derives it again (see SubStateOutOfRangeIsRefusedAndRederived), so
  // tests that want normal dispatch keep the two consistent.
  void Show(uint32_t mode) {
    c.bScreenMode = mode;
    c.bScreenState = Screen_Derive_State(mode);
  }
  // A status frame carrying the shown screen's keys.
  int Status(uint8_t fkey, uint8_t eff = 0x02, uint8_t mode0 = 0) {
    // A status frame (cmd 0x02). eff_cmd is the command the frame stands for: left at 0x02 it only
    // carries keys, while another value such as 0x18 makes the status frame act as that command.
    // The key byte holds the key number in its low nibble and a press counter in its high nibble.
    ScrFrame f;
    f.cmd = 0x02;
    f.eff_cmd = eff;
    f.fkey = fkey;
    f.mode0 = mode0;
    // Cleared before each dispatch, so Actions() and the counts show only this frame's effects.
    fx.Clear();
    return IndMain_Data_Anl_Screen(&c, f, &fx);
  }
  int Data(uint8_t cmd, uint8_t mode0 = 0, uint8_t rot_mode = 0) {
    ScrFrame f;
    // A data frame: cmd and eff_cmd are equal, so no substitution takes place.
    f.cmd = f.eff_cmd = cmd;
    f.mode0 = mode0;
    f.rot_rotator_mode = rot_mode;
    fx.Clear();
    return IndMain_Data_Anl_Screen(&c, f, &fx);
  }
  // Keeps only EFF_ACTION entries, in emission order, as action names. Leave, redraw, lock and
  // raise effects are left out.
  std::vector<std::string> Actions() const {
    std::vector<std::string> v;
    for (int i = 0; i < fx.n; ++i)
      if (fx.e[i].kind == EFF_ACTION) v.push_back(Scr_Action_Name(fx.e[i].act));
    return v;
  }
};

using V = std::vector<std::string>;
const std::string kDisp = "Ind_Disp_Method_SpAna_Single_Disp";
const std::string kScope = "Ind_Dips_Method_SpAna_Single_Scope";

}  // namespace

// Presses are the forward distance of the high nibble modulo 16. 0x12 to 0x32 is 2 presses, 0x32
// to 0xF2 is 15-3 = 12 presses, giving 12 key actions plus one refresh = 13. 0xF2 to 0x12 wraps
// 0xF to 0x1, which is 2 presses. Each press runs the key's event (key n gives event n-1) once,
// then one refresh follows.
TEST_F(Dispatch, PressCountingRunsTheKeyPerPressThenTheRefresh) {
  Show(0x00010000);
  ASSERT_EQ(Status(0x02), 0);  // first key byte on this mode: nothing replayed
  EXPECT_EQ(Actions(), V{kScope});
  ASSERT_EQ(Status(0x12), 0);  // key 2 once more: event 1 once, then event 8
  EXPECT_EQ(Actions(), (V{kDisp, kScope}));
  // last_key keeps the whole byte, counter included, so the next frame's press count is measured
  // from it.
  EXPECT_EQ(c.stFKeyCtrlTbl.last_key, 0x12);
  ASSERT_EQ(Status(0x32), 0);  // two more presses
  EXPECT_EQ(Actions(), (V{kDisp, kDisp, kScope}));
  ASSERT_EQ(Status(0x32), 0);  // same byte: no press
  EXPECT_EQ(Actions(), V{kScope});
  ASSERT_EQ(Status(0xF2), 0);  // 12 presses
  EXPECT_EQ(Actions().size(), 13u);
  ASSERT_EQ(Status(0x12), 0);  // counter wrapped: 0xF -> 0x1 is two presses
  EXPECT_EQ(Actions(), (V{kDisp, kDisp, kScope}));
  ASSERT_EQ(Status(0x13), 0);  // another key: one press, event 2
  EXPECT_EQ(Actions(), (V{kDisp, kScope}));
  EXPECT_EQ(c.stFKeyCtrlTbl.event, 2);
  EXPECT_EQ(c.bScreenMode, 0x00010000u);
  EXPECT_EQ(c.uErrors, 0u);
}

// Resetting c per byte keeps each case independent of the previous one's last_key.
TEST_F(Dispatch, KeyOnAModeChangeIsNeverReplayed) {
  // Whatever the byte (below 16 or not), the byte seen first on a new mode
  // word is taken as the last key.
  for (uint8_t key : {0x02, 0x12, 0x32, 0x0F, 0x1F}) {
    SCOPED_TRACE(key);
    c = ScreenCtl{};
    Show(0x00010000);
    ASSERT_EQ(Status(0x02), 0);
    Show(0x02590000);  // the screen changed meanwhile
    ASSERT_EQ(Status(key), 0);
    // Only the new screen's refresh action runs, and no key event is replayed from the byte.
    EXPECT_EQ(Actions(), V{"Ind_Disp_Method_WorldMap_Reject"});
    EXPECT_EQ(c.bScreenMode, 0x02590000u);
  }
}

// Byte 0x0F is key 7 with bit 3 set. In world-map sub-screens (second mode byte not zero) this
// gives event 9 instead of 6, while 0x07 stays event 6. On the world map's page 0 and on other
// screens, 0x0F still gives event 6.
TEST_F(Dispatch, KeySevenIsEvent9InWorldMapSubScreensWithBit3) {
  const struct {
    uint32_t mode;
    uint8_t key;
    int16_t event;
    const char* act;
    uint32_t next_mode;
  } cases[] = {
      {0x02590101, 0x0F, 9, "Ind_Disp_Method_WorldMap_Set", 0x02590000},
      {0x02590101, 0x07, 6, "Ind_Disp_Method_WorldMap_SetInfo_Mode", 0x02590909},
      {0x02590A0B, 0x0F, 9, "Ind_Disp_Method_WorldMap_Return_Mode", 0x02590000},
      {0x02590000, 0x0F, 6, "Ind_Disp_Method_WorldMap_SunLight", 0x02590000},  // not a sub-screen
      {0x03850000, 0x0F, 6, "Ind_Disp_Method_Rotate_Data_Disp", 0x03850000},   // other screen
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.act);
    c = ScreenCtl{};
    Show(k.mode);
    // A different key byte first, so the tested byte counts as one press of a new key instead of
    // being adopted as the first byte on the mode.
    ASSERT_EQ(Status(0x01), 0);  // some other key first
    ASSERT_EQ(Status(k.key), 0);
    ASSERT_FALSE(Actions().empty());
    EXPECT_EQ(Actions()[0], k.act);
    EXPECT_EQ(c.bScreenMode, k.next_mode);
    EXPECT_EQ(c.bScreenState, Screen_Derive_State(k.next_mode));
  }
}

TEST_F(Dispatch, KeyCodeZeroIsReportedAndChangesNothing) {
  Show(0x00010000);
  ASSERT_EQ(Status(0x01), 0);
  // Low nibble 0 names no key: the frame returns 1, counts an error and runs no action, and the
  // mode is kept.
  EXPECT_EQ(Status(0x10), 1);
  EXPECT_EQ(fx.Count(EFF_ACTION), 0);
  EXPECT_EQ(c.bScreenMode, 0x00010000u);
  EXPECT_EQ(c.uErrors, 1u);
}

TEST_F(Dispatch, SubstitutedCommandsChangeTheScreenWithEvent7) {
  const struct {
    uint8_t eff, mode0;
    uint32_t from, to;
    int16_t state;
    // EFF_REDRAW in this field means nothing is checked beyond the effects every change gives.
    EffKind extra;  // EFF_REDRAW: none beyond the usual
  } cases[] = {
      {0x18, 0x00, 0x00010000, 0x01F50000, 0, EFF_REDRAW},
      {0x03, 0x00, 0x01F50000, 0x00010006, 0, EFF_REDRAW},
      {0x03, 0x10, 0x01F50000, 0x00010106, 2, EFF_REDRAW},
      {0x05, 0x20, 0x00010000, 0x00010207, 4, EFF_LOCK_C},
      {0x05, 0x30, 0x02590000, 0x00010307, 6, EFF_LOCK_C},
      {0x06, 0x80, 0x00010000, 0x00010404, 8, EFF_REDRAW},
      {0x06, 0x90, 0x00010000, 0x00010504, 10, EFF_REDRAW},
      {0x10, 0x00, 0x02590000, 0x05DD0000, 0, EFF_AF_START},
      {0x20, 0x00, 0x02590000, 0x03E90000, 0, EFF_REDRAW},
      {0x28, 0x00, 0x03E90000, 0x02590000, 0, EFF_REDRAW},
      {0x30, 0x00, 0x01F50003, 0x02BD0000, 0, EFF_REDRAW},
      {0x31, 0x00, 0x02590000, 0x02BD0001, 1, EFF_REDRAW},
      {0x3A, 0x00, 0x01F50000, 0x03210002, 2, EFF_REDRAW},
      {0x40, 0x00, 0x02590000, 0x03850000, 0, EFF_REDRAW},
      {0x41, 0x00, 0x02590000, 0x03850001, 1, EFF_REDRAW},
      {0x50, 0x00, 0x02590000, 0x06A50000, 0, EFF_REDRAW},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.eff) << " from " << k.from);
    c = ScreenCtl{};
    Show(k.from);
    // Key byte 0x01 on a fresh controller is only adopted, so any change comes from eff_cmd alone.
    ASSERT_EQ(Status(0x01, k.eff, k.mode0), 0);
    // Every substituted change runs event 7 (SEV_CHANGE). It gives exactly one leave and one
    // aftercare effect, a full Area D redraw and the Display_Key action.
    EXPECT_EQ(c.bScreenEvent, SEV_CHANGE);
    EXPECT_EQ(c.bScreenMode, k.to);
    EXPECT_EQ(c.bScreenState, k.state);
    EXPECT_EQ(fx.Count(EFF_SCREEN_LEAVE), 1);
    EXPECT_EQ(fx.Count(EFF_AFTERCARE), 1);
    EXPECT_TRUE(fx.HasRedraw(SA_D, RD_ALL));
    if (k.extra != EFF_REDRAW) {
      EXPECT_EQ(fx.Count(k.extra), 1);
    }
    const auto a = Actions();
    EXPECT_NE(std::find(a.begin(), a.end(), "Ind_Disp_Method_Display_Key"), a.end());
    EXPECT_EQ(c.uErrors, 0u);
  }
}

TEST_F(Dispatch, LogbookAnnouncedOverTheScopeRunsTheScopesDisplayKey) {
  Show(0x00010006);
  ASSERT_EQ(Status(0x01, 0x18), 0);
  ASSERT_GE(fx.n, 2);
  EXPECT_EQ(fx.e[0].kind, EFF_SCREEN_LEAVE);
  // The leave effect comes first and carries the old scope mode word, before the logbook becomes
  // the shown mode.
  EXPECT_EQ(fx.e[0].mode, 0x00010006u);  // the scope cleans up first
  EXPECT_EQ(c.bScreenMode, 0x01F50000u);
  EXPECT_TRUE(fx.HasRedraw(SA_B, RD_ALL));
  EXPECT_TRUE(fx.HasRedraw(SA_C, RD_ALL));
}

// Each frame's command belongs to a screen other than the shown one, or to a scope view other than
// the one shown. Such a frame returns 0 with no effects, keeps mode and sub-state, and counts no
// error.
TEST_F(Dispatch, DataFramesForAScreenNotShownChangeNothing) {
  const struct {
    uint32_t shown;
    uint8_t cmd, mode0;
  } cases[] = {
      {0x01F50000, 0x03, 0x00}, {0x01F50000, 0x05, 0x20}, {0x01F50000, 0x09, 0x80},
      {0x01F50000, 0x0A, 0x00}, {0x01F50000, 0x20, 0x00}, {0x01F50000, 0x30, 0x00},
      {0x01F50000, 0x38, 0x00}, {0x01F50000, 0x40, 0x00}, {0x01F50000, 0x50, 0x00},
      {0x01F50000, 0x28, 0x00}, {0x00010000, 0x18, 0x00}, {0x00010006, 0x05, 0x20},
      {0x00010006, 0x06, 0x80}, {0x00010001, 0x03, 0x00},  // marker page: trace held
      {0x00010207, 0x03, 0x00},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.cmd) << " on " << k.shown);
    c = ScreenCtl{};
    Show(k.shown);
    const int16_t st = c.bScreenState;
    ASSERT_EQ(Data(k.cmd, k.mode0), 0);
    EXPECT_EQ(fx.n, 0);
    EXPECT_EQ(c.bScreenMode, k.shown);
    EXPECT_EQ(c.bScreenState, st);
    EXPECT_EQ(c.uErrors, 0u);
  }
}

// A data frame for the shown screen runs that screen's scope action once. It redraws only the data
// part of its area: SA_BC for the dual and memory-channel views, SA_C elsewhere.
TEST_F(Dispatch, DataFramesForTheShownScreenRefreshItsDataPart) {
  const struct {
    uint32_t shown;
    uint8_t cmd;
    uint8_t area;
    const char* act;
  } cases[] = {
      {0x00010006, 0x03, SA_C, "Ind_Dips_Method_SpAna_Single_Scope"},
      {0x00010000, 0x0A, SA_C, "Ind_Dips_Method_SpAna_Single_Scope"},
      {0x00010207, 0x05, SA_BC, "Ind_Dips_Method_SpAna_Dual_Scope"},
      {0x00010404, 0x06, SA_C, "Ind_Dips_Method_SpAna_Window_Scope"},
      {0x01F50009, 0x18, SA_C, "Ind_Dips_Method_LogBook_Scope"},
      {0x02BD0001, 0x30, SA_C, "Ind_Dips_Method_Menu_Scope"},
      {0x03210000, 0x38, SA_BC, "Ind_Dips_Method_MemCh_Scope"},
      {0x06A50000, 0x50, SA_C, "Ind_Dips_Method_CWT_Scope"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.act);
    c = ScreenCtl{};
    Show(k.shown);
    const int16_t st = c.bScreenState;
    ASSERT_EQ(Data(k.cmd), 0);
    EXPECT_EQ(Actions(), V{k.act});
    EXPECT_TRUE(fx.HasRedraw(k.area, RD_DATA));
    EXPECT_EQ(c.bScreenMode, k.shown);
    EXPECT_EQ(c.bScreenState, st);  // logbook 9/8 stays on the data-base edit page
  }
}

TEST_F(Dispatch, TemperatureAndRotatorFrames) {
  Show(0x03E90000);
  // Temperature/SWR data on its own screen only refreshes the display.
  ASSERT_EQ(Data(0x20), 0);
  EXPECT_EQ(Actions(), V{"Ind_Disp_Method_TempSwr_Disp"});
  // Rotator data: the page follows ucRotatorMode.
  Show(0x03850000);
  // rot_rotator_mode selects the rotator page as value minus one. Value 1 on page 0 is the page
  // already shown, so only the data is redrawn.
  ASSERT_EQ(Data(0x40, 0, 1), 0);
  EXPECT_EQ(Actions(), V{"Ind_Disp_Method_Rotate_Data_Disp"});
  const struct {
    uint32_t shown;
    uint8_t rot;
    uint32_t to;
  } moves[] = {{0x03850000, 2, 0x03850001}, {0x03850000, 3, 0x03850002}, {0x03850001, 1, 0x03850000},
               {0x03850002, 2, 0x03850001}};
  for (const auto& m : moves) {
    Show(m.shown);
    ASSERT_EQ(Data(0x40, 0, m.rot), 0);
    EXPECT_EQ(Actions(), V{"Ind_Disp_Method_Rotate_Mode_Move"});
    EXPECT_EQ(c.bScreenMode, m.to);
    EXPECT_EQ(c.bScreenState, Screen_Derive_State(m.to));
  }
  // World-map data while the rotator uses the map.
  Show(0x03850000);
  // With bRotatorMapUse set, world-map data (0x28) on the rotator moves to world-map page 0x0202
  // with sub-state 2, instead of being ignored as another screen's data.
  c.bRotatorMapUse = true;
  ASSERT_EQ(Data(0x28), 0);
  EXPECT_EQ(Actions(), V{"Ind_Disp_Method_WorldMap_Zone_Move"});
  EXPECT_EQ(c.bScreenMode, 0x02590202u);
  EXPECT_EQ(c.bScreenState, 2);
}

TEST_F(Dispatch, RotatorShowsItsMapWhileItsModeIsTwo) {
  // ucMode 2 of the rotator data: sub-screen 1 (the map), on a screen change
  // and on the rotator's own page moves alike.
  const struct { uint32_t shown; uint8_t eff, rot_mode, rot; uint32_t to; } cases[] = {
      {0x02590000, 0x40, 2, 1, 0x03850100}, {0x02590000, 0x41, 2, 2, 0x03850101},
      {0x02590000, 0x40, 1, 1, 0x03850000}, {0x02590000, 0x42, 0, 3, 0x03850002},
      {0x03850000, 0x40, 2, 2, 0x03850101}, {0x03850101, 0x40, 1, 3, 0x03850002},
  };
  for (const auto& k : cases) {
    Show(k.shown);
    ScrFrame f;
    // From the world map the change comes as a substituted status frame, while on the rotator it
    // is the rotator's own data frame.
    f.cmd = k.shown == 0x02590000 ? 0x02 : k.eff;
    f.eff_cmd = k.eff;
    f.rot_mode = k.rot_mode;
    f.rot_rotator_mode = k.rot;
    fx.Clear();
    ASSERT_EQ(IndMain_Data_Anl_Screen(&c, f, &fx), 0);
    EXPECT_EQ(c.bScreenMode, k.to) << std::hex << k.shown << " " << int(k.eff);
  }
}

TEST_F(Dispatch, SynchronisationPanels) {
  // At synchronisation the panels are raised and redrawn, BC or B and C; the
  // rotator's map (sub-screen 1) gets nothing.
  const struct { uint32_t mode; int raise_bc, raise_b, raise_c; bool bc, b, c; } cases[] = {
      {0x00010202, 1, 0, 0, true, false, false}, {0x03210000, 1, 0, 0, true, false, false},
      {0x03850100, 0, 0, 0, false, false, false}, {0x03850000, 0, 1, 1, false, true, true},
      {0x02590000, 0, 1, 1, false, true, true}, {0x00010000, 0, 1, 1, false, true, true},
  };
  for (const auto& k : cases) {
    fx.Clear();
    // Scr_Sync_Panels works from the mode word alone and needs no controller state.
    Scr_Sync_Panels(k.mode, RD_ALL, &fx);
    int rbc = 0, rb = 0, rc = 0;
    for (int i = 0; i < fx.n; ++i)
      if (fx.e[i].kind == EFF_RAISE) {
        rbc += fx.e[i].area == SA_BC;
        rb += fx.e[i].area == SA_B;
        rc += fx.e[i].area == SA_C;
      }
    EXPECT_EQ(rbc, k.raise_bc) << std::hex << k.mode;
    EXPECT_EQ(rb, k.raise_b) << std::hex << k.mode;
    EXPECT_EQ(rc, k.raise_c) << std::hex << k.mode;
    EXPECT_EQ(fx.HasRedraw(SA_BC, RD_ALL), k.bc) << std::hex << k.mode;
    EXPECT_EQ(fx.HasRedraw(SA_B, RD_ALL), k.b) << std::hex << k.mode;
    EXPECT_EQ(fx.HasRedraw(SA_C, RD_ALL), k.c) << std::hex << k.mode;
  }
}

// Save blocks 0x34 and 0x3C are taken only on page 2 of their screen, and load blocks 0x35 and
// 0x3D only on page 1. Each accepted block gives one EFF_STORE_BLOCK effect.
TEST_F(Dispatch, MenuAndMemoryBlocksOnlyOnTheirPages) {
  Show(0x02BD0002);
  ASSERT_EQ(Data(0x34), 0);
  EXPECT_EQ(Actions(), V{"Ind_Dips_Method_Menu_Save"});
  EXPECT_EQ(fx.Count(EFF_STORE_BLOCK), 1);
  Show(0x02BD0001);
  ASSERT_EQ(Data(0x35), 0);
  EXPECT_EQ(Actions(), V{"Ind_Dips_Method_Menu_Load"});
  Show(0x03210002);
  ASSERT_EQ(Data(0x3C), 0);
  EXPECT_EQ(Actions(), V{"Ind_Dips_Method_MemCh_Save"});
  Show(0x03210001);
  ASSERT_EQ(Data(0x3D), 0);
  EXPECT_EQ(Actions(), V{"Ind_Dips_Method_MemCh_Load"});
  // Wrong page: refused and reported.
  Show(0x02BD0000);
  // Each refused block returns 1 and counts an error, so two refusals give uErrors 2. Each leaves
  // no effects.
  EXPECT_EQ(Data(0x34), 1);
  EXPECT_EQ(Data(0x35), 1);
  EXPECT_EQ(fx.n, 0);
  EXPECT_EQ(c.uErrors, 2u);
  // Page change inside the menu screen from a substituted command.
  Show(0x02BD0000);
  // Substituted 0x32 moves the menu to page 2, and 0x30 moves it back to page 0.
  ASSERT_EQ(Status(0x01, 0x32), 0);
  EXPECT_EQ(Actions()[0], "Ind_Dips_Method_Menu_Save_ModeMove");
  EXPECT_EQ(c.bScreenMode, 0x02BD0002u);
  ASSERT_EQ(Status(0x01, 0x30), 0);
  EXPECT_EQ(Actions()[0], "Ind_Dips_Method_Menu_List_ModeMove");
  EXPECT_EQ(c.bScreenMode, 0x02BD0000u);
}

TEST_F(Dispatch, LogoAndUnknownCommandsAreRefused) {
  // A default-built controller starts on SCREEN_LOGO, where data and status frames are both
  // refused.
  ASSERT_EQ(c.bScreenMode, SCREEN_LOGO);
  EXPECT_EQ(Data(0x03), 1);
  EXPECT_EQ(Status(0x01), 1);
  EXPECT_EQ(fx.Count(EFF_ACTION), 0);
  Show(0x02590000);
  EXPECT_EQ(Data(0x77), 1);
  EXPECT_EQ(fx.n, 0);
  // Three refusals, three errors: the logo data frame, the logo status frame and unknown 0x77. The
  // log line names the refused command in hex.
  EXPECT_EQ(c.uErrors, 3u);
  EXPECT_NE(testutil::ReadFile(wd / "Errlog.txt").find("cmd 77"), std::string::npos);
}

TEST_F(Dispatch, SubStateOutOfRangeIsRefusedAndRederived) {
  Show(0x01F50005);
  // Sub-state 40 is past the logbook's rows. The frame still returns 0 but runs no action: the
  // state is derived again from page 5 and one error is counted. The next frame then dispatches
  // normally.
  c.bScreenState = 40;
  ASSERT_EQ(Data(0x18), 0);
  EXPECT_EQ(fx.Count(EFF_ACTION), 0);
  EXPECT_EQ(c.bScreenState, 5);
  EXPECT_EQ(c.uErrors, 1u);
  ASSERT_EQ(Data(0x18), 0);
  EXPECT_EQ(Actions(), V{"Ind_Dips_Method_LogBook_Scope"});
}

// Crosses every change command with screens on varied pages, with mode0 0x10. Whatever screen
// results, the sub-state must be inside its rows and equal to the one derived from the new mode
// word.
TEST_F(Dispatch, EveryScreenChangeLeavesAValidSubState) {
  const uint8_t cmds[] = {0x03, 0x05, 0x06, 0x10, 0x18, 0x20, 0x28, 0x30, 0x31, 0x32, 0x38,
                          0x39, 0x3A, 0x40, 0x41, 0x42, 0x50, 0xA4, 0xA5, 0xA6, 0xA7, 0xAE,
                          0xAF, 0xB0, 0xB1};
  const uint32_t froms[] = {0x00010000, 0x00010505, 0x01F5000C, 0x02590A0B, 0x02BD0002,
                            0x03210001, 0x03850002, 0x05DD0000, 0x06A50000, 0x03E90000};
  for (uint32_t from : froms)
    for (uint8_t cmd : cmds) {
      SCOPED_TRACE(testing::Message() << std::hex << from << " " << int(cmd));
      c = ScreenCtl{};
      Show(from);
      ASSERT_EQ(Status(0x01, cmd, 0x10), 0);
      const ScreenInfo* s = Screen_Find(Screen_No(c.bScreenMode));
      ASSERT_NE(s, nullptr);
      EXPECT_GE(c.bScreenState, 0);
      EXPECT_LT(c.bScreenState, s->rows);
      EXPECT_EQ(c.bScreenState, Screen_Derive_State(c.bScreenMode));
    }
}

TEST_F(Dispatch, AmendedLogbookCellsFollowTheirModeWord) {
  // Logbook sub-state 0, event 10 goes to the prefix selection page 3 and
  // row 3, where the selection key (event 4) is taken.
  Show(0x01F50000);
  ScrFrame f;
  f.cmd = f.eff_cmd = 0x18;
  // Ind_Disp_Run_Event runs one matrix cell directly and skips the key-byte decoding. The frame
  // only supplies the logbook command.
  ASSERT_EQ(Ind_Disp_Run_Event(&c, f, SEV_KEY10, &fx), 0);
  EXPECT_EQ(c.bScreenMode, 0x01F50003u);
  // Sub-state 3 agrees with page 0x0003 of the mode word.
  EXPECT_EQ(c.bScreenState, 3);
  fx.Clear();
  ASSERT_EQ(Ind_Disp_Run_Event(&c, f, 4, &fx), 0);
  EXPECT_EQ(Actions(), V{"Ind_Dips_Method_LogBook_PrefixSel"});
  EXPECT_EQ(c.bScreenMode, 0x01F50000u);
}

TEST_F(Dispatch, LogbookFunctionKeysReachTheDatabaseMapEditorAndMapList) {
  // Each step: the key pressed (a new key byte, or the same key once more),
  // the action taken and the page shown afterwards.
  struct Step {
    uint8_t fkey;
    const char* action;
    uint32_t mode;
  };
  // Bytes 0x14 and 0x17 repeat keys 4 and 7 with the counter raised, so they count as one more
  // press on the page the previous step opened.
  const Step steps[] = {
      {0x05, "Ind_Dips_Method_LogBook_Map_ModeMove", 0x01F50008},           // log list: MAP
      {0x03, "Ind_Dips_Method_LogBook_Enter_MapSelList", 0x01F50008},       // SELECT
      {0x04, "Ind_Dips_Method_LogBook_DataBaseEdit_ModeMove", 0x01F50009},  // DB EDIT
      {0x14, "Ind_Dips_Method_LogBook_DataBaseOverWrite", 0x01F50009},      // OVER WRITE
      {0x05, "Ind_Dips_Method_LogBook_Record", 0x01F50009},                 // DB SAVE
      {0x07, "Ind_Dips_Method_LogBook_Map_ModeMove", 0x01F50008},           // EXIT to the map
      {0x06, "Ind_Dips_Method_LogBook_MapSel_ModeMove", 0x01F5000A},        // S-LIST
      {0x05, "Ind_Dips_Method_LogBook_MarkingSel", 0x01F5000A},             // MARK
      {0x07, "Ind_Dips_Method_LogBook_Map_ModeMove", 0x01F50008},           // EXIT to the map
      {0x17, "Ind_Dips_Method_LogBook_Func1_ModeMove", 0x01F50000},         // EXIT to the log list
  };
  Show(0x01F50000);
  // 0x00 on the first step is the first byte on this mode. It is only adopted, so key code zero is
  // not reported.
  uint8_t last = 0x00;
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << int(st.fkey) << " " << st.action);
    // After a page change the first byte is adopted, not replayed. Sending the previous byte first
    // makes the step's byte one new press.
    ASSERT_EQ(Status(last), 0);  // the radio repeats its last key byte on the new page
    ASSERT_EQ(Status(st.fkey), 0);
    last = st.fkey;
    const V acts = Actions();
    ASSERT_FALSE(acts.empty());
    EXPECT_EQ(acts[0], st.action);
    EXPECT_EQ(c.bScreenMode, st.mode);
    EXPECT_EQ(c.bScreenState, Screen_Derive_State(st.mode));
  }
}

TEST_F(Dispatch, LogbookKeepsItsRowWhileItsInputRuns) {
  Show(0x01F50007);
  // While the logbook input runs, the key still acts but the sub-state stays on row 7.
  c.bLogBookBusy = true;
  ASSERT_EQ(Status(0x01), 0);
  ASSERT_EQ(Status(0x07), 0);  // key 7 in row 7: Func1_ModeMove to page 0
  EXPECT_EQ(c.bScreenState, 7);
}

TEST_F(Dispatch, AreaCLockIsHeldOnlyWhileADualViewIsShown) {
  Show(0x00010000);
  ASSERT_EQ(Status(0x01), 0);
  // From single view, key 5 opens the dual view 0x00010202 (sub-state 4). It takes the Area C lock
  // and raises one panel.
  ASSERT_EQ(Status(0x05), 0);  // key 5: dual view of the main receiver
  EXPECT_EQ(c.bScreenMode, 0x00010202u);
  EXPECT_EQ(c.bScreenState, 4);
  EXPECT_TRUE(c.bAreaCLocked);
  EXPECT_EQ(fx.Count(EFF_LOCK_C), 1);
  EXPECT_EQ(fx.Count(EFF_RAISE), 1);
  ASSERT_EQ(Data(0x05, 0x20), 0);  // dual data: lock kept
  EXPECT_EQ(fx.Count(EFF_UNLOCK_C), 0);
  // An unchanged byte is no press, so nothing happens.
  ASSERT_EQ(Status(0x05), 0);  // the radio still reports the byte: not replayed
  EXPECT_EQ(c.bScreenMode, 0x00010202u);
  // 0x05 to 0x15 is one press of key 5, which returns to the single view and releases the lock
  // with one EFF_UNLOCK_C.
  ASSERT_EQ(Status(0x15), 0);  // key 5 again (dual 4/4): back to single
  EXPECT_EQ(c.bScreenMode, 0x00010000u);
  EXPECT_FALSE(c.bAreaCLocked);
  EXPECT_EQ(fx.Count(EFF_UNLOCK_C), 1);
  // Dual to window through a substituted command: the lock is released too.
  Show(0x00010000);
  ASSERT_EQ(Status(0x01, 0x05, 0x20), 0);
  EXPECT_TRUE(c.bAreaCLocked);
  // A substituted window command from the dual view also releases the lock and clears the markers.
  ASSERT_EQ(Status(0x01, 0x06, 0x80), 0);
  EXPECT_EQ(c.bScreenMode, 0x00010404u);
  EXPECT_FALSE(c.bAreaCLocked);
  EXPECT_EQ(fx.Count(EFF_UNLOCK_C), 1);
  EXPECT_EQ(fx.Count(EFF_CLEAR_MARKERS), 1);
}

TEST_F(Dispatch, DirectScopeViewChoice) {
  Show(0x00010006);
  // A direct view request on scope data 0x04 moves to the requested view's row when it differs
  // from the shown one. When it is the same, the frame only refreshes.
  ASSERT_EQ(Data(0x04, 0x20), 0);  // dual main, view changes: event 0 on row 4
  EXPECT_EQ(Actions(), V{"Ind_Dips_Method_SpAna_Dual_Main_ModeMove"});
  EXPECT_EQ(c.bScreenMode, 0x00010203u);
  EXPECT_EQ(c.bScreenState, 5);
  ASSERT_EQ(Data(0x04, 0x20), 0);  // kept: refresh
  EXPECT_EQ(Actions(), V{"Ind_Dips_Method_SpAna_Dual_Scope"});
  EXPECT_EQ(Data(0x04, 0x60), 1);  // top bits 011: refused
}

TEST_F(Dispatch, MarkerViewRequestMovesTheShownViewIntoItsMarkerRow) {
  // A status frame whose effective command became 0x04 (marker view asked
  // for): event 0 on the view's row, then nothing more while it is shown.
  const struct { uint32_t shown; uint8_t mode0; uint32_t mode; int16_t state; } cases[] = {
      {0x00010000, 0x00, 0x00010001, 1}, {0x00010006, 0x00, 0x00010001, 1},
      {0x00010100, 0x10, 0x00010101, 3}, {0x00010202, 0x20, 0x00010203, 5},
      {0x00010307, 0x30, 0x00010303, 7},
  };
  for (const auto& k : cases) {
    Show(k.shown);
    // Key byte 0x00 on a fresh mode is only adopted, so only the substituted 0x04 acts. Each view
    // lands on its marker page, for example dual 0x00010202 to 0x00010203 with sub-state 5.
    ASSERT_EQ(Status(0x00, 0x04, k.mode0), 0);
    EXPECT_EQ(c.bScreenMode, k.mode) << std::hex << k.shown;
    EXPECT_EQ(c.bScreenState, k.state);
    ASSERT_EQ(Status(0x00, 0x04, k.mode0), 0);  // already shown: kept
    EXPECT_EQ(c.bScreenMode, k.mode);
    EXPECT_EQ(c.bScreenState, k.state);
  }
}

TEST_F(Dispatch, FunctionBarFlagTellsAreaDOnlyOnChange) {
  const struct {
    uint8_t dinfo0, ch00, flag;
    bool told;
  } steps[] = {{0x00, 0x00, 1, true}, {0x00, 0x00, 1, false}, {0x00, 0x80, 2, true},
               {0x80, 0x80, 0, true}, {0x80, 0x00, 0, false}, {0x01, 0x00, 1, true}};
  IndMain_FuncDispCtrlTbl_Init(&c);
  for (const auto& s : steps) {
    fx.Clear();
    Ind_Disp_AreaD_S1_Anl_Routine(&c, s.dinfo0, s.ch00, &fx);
    EXPECT_EQ(c.ucFuncDispFlag, s.flag);
    EXPECT_EQ(fx.HasRedraw(SA_D, RD_ALL), s.told);
  }
}

TEST_F(Dispatch, ScreenTransitionOnlyForAnotherScreen) {
  Show(0x02590000);
  // Returns true only when the effective command names a screen other than the shown one. The
  // status command itself and world-map data 0x28 on the world map do not.
  EXPECT_FALSE(ScreenTransitionFunction(&c, 0x02, 0x02, c.bScreenMode, 0));
  EXPECT_FALSE(ScreenTransitionFunction(&c, 0x02, 0x28, c.bScreenMode, 0));
  EXPECT_TRUE(ScreenTransitionFunction(&c, 0x02, 0x18, c.bScreenMode, 0));
  // Scope_Page_RefKey maps single view 0x0000 to 0x0006 and dual 0x0202 to 0x0207. The window and
  // marker pages are returned unchanged.
  EXPECT_EQ(Scope_Page_RefKey(0x00010000), 0x00010006u);
  EXPECT_EQ(Scope_Page_RefKey(0x00010202), 0x00010207u);
  EXPECT_EQ(Scope_Page_RefKey(0x00010404), 0x00010404u);
  EXPECT_EQ(Scope_Page_RefKey(0x00010001), 0x00010001u);
}
