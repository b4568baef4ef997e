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
// A scope view was entered or left: every picture is drawn afresh next time.
void Ind_SpAna_DrawingState_Reset(SpAnaState& st);
// Suspend or resume: QMB and refresh tables and both traces reset.
void Ind_SpAna_Suspend(SpAnaState& st, ZB410Q_DATATABLE* dat, uint32_t screen_mode);
// Copies the drawing fields of the state into the picture.
void Ind_SpAna_View_Publish(const SpAnaState& st, uint8_t scope_mode0, IndScopeView* v);
