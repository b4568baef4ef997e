// Key dispatch and screen change: how a decoded radio frame becomes a screen
// event, which matrix cell runs, the next sub-state and the change from one
// screen to the next.  Pure: the functions work on ScreenCtl and list what
// the display manager's thread has to do as effects.
#pragma once
#include <cstdint>

#include "ctrlmain/screens/ScreenEffects.h"
#include "ctrlmain/screens/ScreenMatrix.h"

// Function-key control table stFKeyCtrlTbl.
struct FKeyCtrl {
  int16_t active = 0;      // 1: the status frame carried the shown screen's keys
  int16_t count = 0;       // presses to run
  int16_t event = 0;       // screen event of the key
  int16_t last_key = 0;    // last key byte
  uint32_t mode_at_key = 0;  // mode word at the last key
};

// The fields of the display manager's table the screen logic owns.
struct ScreenCtl {
  uint32_t bScreenMode = SCREEN_LOGO;
  uint32_t bDispChengeScreenMode = SCREEN_LOGO;  // mode before the current frame
  uint32_t bTempBackUpScreenMode = SCREEN_LOGO & 0x7FFF0000u;  // screen before the action
  int16_t bScreenState = 0;
  int16_t bScreenEvent = 0;
  FKeyCtrl stFKeyCtrlTbl;
  uint8_t ucFuncDispFlag = 1;        // 0 bar hidden, 1 function keys, 2 function select
  uint8_t ucFuncDispFlagSent = 0xFF; // last value Area D was told about
  uint8_t ucScopeRx[3] = {0, 0, 0};  // receiver kept per view (single, dual, window): 0 main, 1 sub
  bool bAreaCLocked = false;         // the Area C display lock is held
  bool bLogBookBusy = false;         // a log list selection or the logbook's input is running
  bool bRotatorMapUse = false;       // the rotator screen is using the world map
  uint32_t uErrors = 0;              // errors reported (for diagnostics and tests)
};

void IndMain_FKeyCtrlTbl_Init(ScreenCtl* c);
void IndMain_FuncDispCtrlTbl_Init(ScreenCtl* c);

// What the screen logic needs of one decoded frame.
struct ScrFrame {
  uint8_t cmd = 0;        // the frame's command byte
  uint8_t eff_cmd = 0;    // effective command (a status frame's may be replaced)
  uint8_t mode0 = 0;      // ucMode[0] of a status or scope frame
  uint8_t fkey = 0;       // ucFKey of a status frame
  uint8_t dinfo0 = 0;     // ucDinfo[0] of a status frame
  uint8_t ch00 = 0;       // ucCh[0][0] of a status frame
  uint8_t rot_rotator_mode = 0;  // ucRotatorMode of the rotator data (1..3)
  int8_t af_event = -1;   // event chosen by the audio status routine (1, 2, 3, 5, 6), -1 none
  uint8_t rot_mode = 0;   // ucMode of the rotator data (2: the rotator shows its map)
  bool Substituted() const { return cmd != eff_cmd; }
};

// What a screen action works on while its cell runs: the screen logic, the
// frame, the event and the cell (with its mode word), and the effects listed.
struct ScrStep {
  ScreenCtl* c;
  const ScrFrame* f;
  int16_t event;
  ScrCell cell;
  EffectList* fx;
};

// Entry point (the screen part of IndMain_Data_Anl), called by the display
// manager after the frame was decoded into the tables.  Returns 0 when the
// frame was handled (effects listed in *fx), 1 when it was refused (logged).
int IndMain_Data_Anl_Screen(ScreenCtl* c, const ScrFrame& f, EffectList* fx);

// Per-command screen logic: sets bScreenEvent and bScreenState.  -1 error
// (logged), 1 the frame needs no screen action, 0 run the screen logic.
int Ind_Disp_Ev_Set_Screen(ScreenCtl* c, const ScrFrame& f, EffectList* fx);

// Function keys of a status frame for the shown screen.  0, or 1 for a key
// code 0 (logged; the table is left inactive).
int Ind_Disp_ScopeFKey_Anl_Routine(ScreenCtl* c, uint8_t fkey, uint32_t mode);

// Runs the cell (bScreenState, event) of the shown screen, then sets the
// sub-state.  0, or 1 when the cell could not be taken (logged).
int Ind_Disp_Run_Event(ScreenCtl* c, const ScrFrame& f, int16_t event, EffectList* fx);

// Next sub-state from the cell of bTempBackUpScreenMode's matrix.
int Ind_Disp_St_Set(ScreenCtl* c, const ScrCell& cell, bool cell_ok);

// Mode word a screen command leads to (0 when it names no screen).
uint32_t Ind_Disp_Next_bScreenMode_Get_FKEY_F8(const ScreenCtl* c, uint8_t eff_cmd, uint8_t mode0);
// Next mode word of a screen change: from the effective command for event 7,
// else from the cell; scope views get their reference-key page (single page 0
// -> 6, dual page 0 or 2 -> 7).
uint32_t Ind_Disp_Next_bScreenMode_Get(const ScreenCtl* c, int16_t event, const ScrFrame& f,
                                       const ScrCell& cell);
uint32_t Scope_Page_RefKey(uint32_t mode);
// The screen change (event 7).
int Ind_Disp_Method_Display_Key(ScreenCtl* c, const ScrFrame& f, const ScrCell& cell,
                                EffectList* fx);
// True when the after-care is to run: the commands differ and the effective
// command's screen (number and sub-screen) is not already shown.
bool ScreenTransitionFunction(const ScreenCtl* c, uint8_t cmd, uint8_t eff_cmd, uint32_t mode,
                              uint8_t mode0);

// Function-key bar flag of a status frame: bit 7 of ucDinfo[0] hides the bar
// (0), else bit 7 of ucCh[0][0] picks function select (2) or keys (1).  Area D
// is told when the flag differs from the last value it was told.
int Ind_Disp_AreaD_S1_Anl_Routine(ScreenCtl* c, uint8_t dinfo0, uint8_t ch00, EffectList* fx);

// Redraw of the panels a mode word uses (B and C, or BC).
void Scr_Redraw_Panels(uint32_t mode, uint8_t eid, EffectList* fx);
// The panels at synchronisation: BC, or B and C, each raised first, then
// redrawn; nothing for the rotator's map (sub-screen 1).
void Scr_Sync_Panels(uint32_t mode, uint8_t eid, EffectList* fx);
