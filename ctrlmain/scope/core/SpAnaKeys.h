// The scope screens' own work for their matrix actions (IndMain_Disp_Event_SpAna):
// marker and status-window toggles, the display-key and mode-move resets of
// the drawing state, and the redraw requests that follow.  Pure.
#pragma once
#include "ctrlmain/scope/core/SpAnaTables.h"
#include "ctrlmain/screens/ScreenEffects.h"

// Initial state: tables cleared (no trace kept), status windows shown.
void Ind_SpAna_State_Init(SpAnaState& st);
// Runs the scope part of a matrix action; false when the action is not a
// scope action (nothing changed).
bool IndMain_Disp_Event_SpAna(ScrAction act, SpAnaState& st, EffectList* fx);
// The display-key action of the scope view old_mode when it is left:
// status-window bytes cleared, drawing state as at initialisation.  Returns
// the task whose scope timer is then cancelled: Area C (0x90) for the single
// and window views, Area BC (0xA0) for the dual view; 0 for other screens.
uint8_t Ind_SpAna_DisplayKey_Leave(SpAnaState& st, uint32_t old_mode);
// A scope view was entered or left: every picture is drawn afresh next time.
void Ind_SpAna_DrawingState_Reset(SpAnaState& st);
// Suspend or resume: QMB and refresh tables and both traces reset.
void Ind_SpAna_Suspend(SpAnaState& st, ZB410Q_DATATABLE* dat, uint32_t screen_mode);
// Copies the drawing fields of the state into the picture.
void Ind_SpAna_View_Publish(const SpAnaState& st, uint8_t scope_mode0, IndScopeView* v);

// What closing the screen in front takes when the radio brings the scope
// back (Ind_Disp_SpanaScreenTransitionToFuncDisp), by the old screen's group.
enum SpAnaLeave : uint8_t {
  LEAVE_NONE = 0,        // a scope view, or a screen with nothing to close
  LEAVE_LOGBOOK_KEY,     // the logbook's display-key action
  LEAVE_WORLDMAP_CLEAR,  // the world map's selection state cleared
  LEAVE_MENU_KEY,        // the menu's display-key action
  LEAVE_MEMCH_KEY,       // the memory channels' display-key action
  LEAVE_ROTATOR_SAVE,    // edited memory tag written back, user settings saved
  LEAVE_TEMP,            // temperature and SWR: nothing more
  LEAVE_AF_STOP,         // the audio scope's sampling stopped
  LEAVE_CWT_KEY,         // the CW trainer's display-key action
};
SpAnaLeave Ind_Disp_SpanaScreenTransitionToFuncDisp(uint32_t old_mode, uint32_t new_mode);
