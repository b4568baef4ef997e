/*
 * Scope matrix actions land here: each one changes the marker or status-window bytes in the shared
 * SpAnaState table and queues redraws in the EffectList. Display-key, mode-move and suspend
 * actions also reset the drawing flags and bump draw_gen. Ind_SpAna_View_Publish copies the table,
 * trace_seq and draw_gen into the picture, where SpAna_MarkersOnly compares them to choose between
 * a full drawing and a marker-only one. The transition function only classifies what the screen
 * being closed needs; it does not do that work.
 */
#include "ctrlmain/scope/core/SpAnaKeys.h"

#include "ctrlmain/scope/core/SpAnaStatus.h"
#include "ctrlmain/scope/core/SpAnaTrace.h"

namespace {

enum View { V_SINGLE, V_WINDOW, V_DUAL };

// Only 1 and 2 swap; any other value, such as 0 after a display-key reset, is left as it is.
void toggle12(uint8_t& b) {
  if (b == 1) b = 2;
  else if (b == 2) b = 1;
}

// Single and window views redraw Area B with eid_b and only the data of Area C; the dual view
// lives in Area BC alone. Every caller here keeps the RD_ALL default.
void redraw_view(View v, EffectList* fx, uint8_t eid_b = RD_ALL) {
  if (v == V_DUAL) {
    fx->Redraw(SA_BC, RD_DATA);
  } else {
    fx->Redraw(SA_B, eid_b);
    fx->Redraw(SA_C, RD_DATA);
  }
}

// The drawing state is reset first, so the full redraws queued here cannot be taken as marker-only
// updates; Area D is redrawn for every view.
void mode_move(SpAnaState& st, View v, EffectList* fx) {
  Ind_SpAna_DrawingState_Reset(st);
  if (v == V_DUAL) {
    fx->Redraw(SA_BC, RD_ALL);
  } else {
    fx->Redraw(SA_B, RD_ALL);
    fx->Redraw(SA_C, RD_ALL);
  }
  fx->Redraw(SA_D, RD_ALL);
}

// 0 is the value the status-window toggle treats as shown.
void display_key(SpAnaState& st) {
  st.tbl.ucStatusWin[0] = st.tbl.ucStatusWin[1] = 0;
  Ind_SpAna_DrawingState_Reset(st);
}

}  // namespace

// The tables are initialised through a context whose data table is a local copy that is discarded,
// so only st.tbl and st.last keep the results. The draw offset 374 equals the centre offset the
// layout code uses; ready is set only after all defaults are written.
void Ind_SpAna_State_Init(SpAnaState& st) {
  st = SpAnaState{};
  ZB410Q_DATATABLE unused{};
  SpAnaContext c{&st.tbl, &unused, st.last, 0};
  Ind_SpAna_Tables_Init(c);
  st.tbl.ucVfoType = 3;
  st.tbl.siMarkerOffsetNum[0] = st.tbl.siMarkerOffsetNum[1] = 124;
  st.tbl.usSpanaDrawOffset[0] = st.tbl.usSpanaDrawOffset[1] = 374;
  st.ready = true;
}

// Leaving a non-scope screen changes no state and returns 0.
uint8_t Ind_SpAna_DisplayKey_Leave(SpAnaState& st, uint32_t old_mode) {
  if (Screen_No(old_mode) != SCR_SCOPE) return 0;
  display_key(st);
  const uint32_t sub = Screen_Sub(old_mode);
  return sub == 2 || sub == 3 ? 0xA0 : 0x90;  // TID_AREA_BC : TID_AREA_C
}

// Bumping draw_gen makes the next SpAna_MarkersOnly comparison return false, forcing a full
// picture.
void Ind_SpAna_DrawingState_Reset(SpAnaState& st) {
  st.tbl.ucSingleDarwPixmapFlag[0] = st.tbl.ucSingleDarwPixmapFlag[1] = 0;
  st.tbl.ucDualDarwPixmapFlag[0] = st.tbl.ucDualDarwPixmapFlag[1] = 0;
  ++st.draw_gen;
}

// Index 0 of the marker and status-window bytes belongs to the main receiver, index 1 to the sub
// receiver.
bool IndMain_Disp_Event_SpAna(ScrAction act, SpAnaState& st, EffectList* fx) {
  zb410q_ind_spana_tbl& s = st.tbl;
  switch (act) {
    case A_Ind_Disp_Method_SpAna_Single_Disp: display_key(st); return true;
    case A_Ind_Disp_Method_SpAna_Window_Disp: display_key(st); return true;
    case A_Ind_Disp_Method_SpAna_Dual_Disp: display_key(st); return true;
    case A_Ind_Disp_Method_SpAna_Single_Main_Marker: toggle12(s.ucMarkerStat[0]); redraw_view(V_SINGLE, fx); return true;
    case A_Ind_Disp_Method_SpAna_Single_Sub_Marker: toggle12(s.ucMarkerStat[1]); redraw_view(V_SINGLE, fx); return true;
    case A_Ind_Disp_Method_SpAna_Window_Main_Marker: toggle12(s.ucMarkerStat[0]); redraw_view(V_WINDOW, fx); return true;
    case A_Ind_Disp_Method_SpAna_Window_Sub_Marker: toggle12(s.ucMarkerStat[1]); redraw_view(V_WINDOW, fx); return true;
    case A_Ind_Disp_Method_SpAna_Dual_Main_Marker: toggle12(s.ucMarkerStat[0]); redraw_view(V_DUAL, fx); return true;
    case A_Ind_Disp_Method_SpAna_Dual_Sub_Marker: toggle12(s.ucMarkerStat[1]); redraw_view(V_DUAL, fx); return true;
    case A_Ind_Disp_Method_SpAna_Dual_Main_StatusWin:
    case A_Ind_Disp_Method_SpAna_Dual_Sub_StatusWin: {
      // 0 (never toggled) counts as shown.
      uint8_t& w = s.ucStatusWin[act == A_Ind_Disp_Method_SpAna_Dual_Sub_StatusWin ? 1 : 0];
      // From 0 the first toggle gives 2; after that it alternates 2, 1, 2.
      w = (w == 2) ? 1 : 2;
      redraw_view(V_DUAL, fx);
      return true;
    }
    case A_Ind_Dips_Method_SpAna_Single_Main_ModeMove:
    case A_Ind_Dips_Method_SpAna_Single_Sub_ModeMove: mode_move(st, V_SINGLE, fx); return true;
    case A_Ind_Dips_Method_SpAna_Window_Main_ModeMove:
    case A_Ind_Dips_Method_SpAna_Window_Sub_ModeMove: mode_move(st, V_WINDOW, fx); return true;
    case A_Ind_Dips_Method_SpAna_Dual_Main_ModeMove:
    case A_Ind_Dips_Method_SpAna_Dual_Sub_ModeMove: mode_move(st, V_DUAL, fx); return true;
    // Only the guide in Area D moves, so the scope areas are not redrawn.
    case A_Ind_Dips_Method_SpAna_Guid_Move: fx->Redraw(SA_D, RD_ALL); return true;
    default: return false;
  }
}

// The drawing reset comes after the table reset, so the next picture is drawn from the cleared
// tables.
void Ind_SpAna_Suspend(SpAnaState& st, ZB410Q_DATATABLE* dat, uint32_t mode) {
  SpAnaContext c{&st.tbl, dat, st.last, mode};
  Ind_SpAnaSasupend_Reset(c);
  Ind_SpAna_DrawingState_Reset(st);
}

void Ind_SpAna_View_Publish(const SpAnaState& st, uint8_t mode0, IndScopeView* v) {
  Ind_SpAna_View_Fill(st.tbl, v);
  v->ucScopeMode0 = mode0;
  v->trace_seq = st.trace_seq;
  v->draw_gen = st.draw_gen;
}

// Returns a value only on entry into the scope from another screen; moving between scope views, or
// going to another screen, gives LEAVE_NONE.
SpAnaLeave Ind_Disp_SpanaScreenTransitionToFuncDisp(uint32_t old_mode, uint32_t new_mode) {
  if (Screen_No(new_mode) != SCR_SCOPE || Screen_No(old_mode) == SCR_SCOPE) return LEAVE_NONE;
  switch (Screen_No(old_mode)) {
    case SCR_LOGBOOK: return LEAVE_LOGBOOK_KEY;
    case SCR_WORLDMAP: return LEAVE_WORLDMAP_CLEAR;
    case SCR_MENU: return LEAVE_MENU_KEY;
    case SCR_MEMCH: return LEAVE_MEMCH_KEY;
    case SCR_ROTATOR: return LEAVE_ROTATOR_SAVE;
    case SCR_TEMPSWR: return LEAVE_TEMP;
    case SCR_AFSCOPE: return LEAVE_AF_STOP;
    case SCR_CWT: return LEAVE_CWT_KEY;
    default: return LEAVE_NONE;
  }
}
