#include "ctrlmain/scope/IndScope_Main.h"

#include <cstdio>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Log.h"
#include "common/SharedMemio.h"
#include "common/TimerProto.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/display/core/RadioDecode.h"
#include "ctrlmain/scope/core/SpAnaKeys.h"
#include "ctrlmain/scope/core/SpAnaStatus.h"
#include "ctrlmain/scope/core/SpAnaTrace.h"

extern const ScreenModule kScreen_Scope;

namespace {

// The scope's slot in the task's per-module state.
void*& slot(IndTask* t) {
  static const int index = ScreenRegistry_Index(&kScreen_Scope);
  return t->screen_state[index];
}

SpAnaState& state(IndTask* t) {
  void*& s = slot(t);
  if (!s) s = new SpAnaState();
  SpAnaState& st = *static_cast<SpAnaState*>(s);
  if (!st.ready) Ind_SpAna_State_Init(st);
  return st;
}

SpAnaContext ctx(IndTask* t) {
  return SpAnaContext{&state(t).tbl, &t->work.dat, state(t).last, t->scr.bScreenMode};
}

void view(IndTask* t) {
  Ind_SpAna_View_Publish(state(t), t->work.dec.ucMode[0], &t->work.scope);
}

// Trace of the shown scope view: bit 8 of the mode word (the focused trace on
// the dual screen); -1 when no scope view is shown.
int shown_trace(uint32_t mode) {
  if (Screen_No(mode) != SCR_SCOPE) return -1;
  return int((mode >> 8) & 1);
}

}  // namespace

void IndScope_Status(IndTask* t, const uint8_t* f) {
  SpAnaState& st = state(t);
  char err[12] = {};
  if (Ind_Disp_SpAna_Func_Anl_Routine(f + STAT_FLAG + SPANA_FLAG_OFFSET, st.tbl, err))
    Log_Sw(TID_IND, 0x50, 0x60, 0x02, LOG_ID_RANGE, err);
  SpAnaContext c = ctx(t);
  Ind_SpAna_StartFreqExChangeAnl(c);
  const IndScopeView before = t->work.scope;
  view(t);
  // A scope view shown: what the status changed (span, markers, a receiver's
  // frequency) is drawn now, not only with the next trace.
  const uint32_t mode = t->scr.bScreenMode;
  if (t->ucSyncStat != 2 || Screen_No(mode) != SCR_SCOPE) return;
  const bool vfo_moved = memcmp(st.shown_vfo[0], t->work.dat.stDatTbl_DistancBand[0].ucVfo, 4) != 0 ||
                         memcmp(st.shown_vfo[1], t->work.dat.stDatTbl_DistancBand[1].ucVfo, 4) != 0;
  if (!vfo_moved && memcmp(&before, &t->work.scope, sizeof before) == 0) return;
  memcpy(st.shown_vfo[0], t->work.dat.stDatTbl_DistancBand[0].ucVfo, 4);
  memcpy(st.shown_vfo[1], t->work.dat.stDatTbl_DistancBand[1].ucVfo, 4);
  t->work.bScreenMode = mode;
  IndShared_Publish(t->work);
  const uint32_t g = mode & SCREEN_MASK;
  if (g == SPANA_DUAL_A || g == SPANA_DUAL_B) {
    IndMain_To_Area(t, AREA_BC, 0x34);
  } else {
    IndMain_To_Area(t, AREA_B, 0x34);
    IndMain_To_Area(t, AREA_C, 0x34);
  }
}

void IndScope_Frame(IndTask* t, const uint8_t* f, int len) {
  if (len < 3 || f[0] < 0x03 || f[0] > 0x0C || f[0] == 0x04) return;
  SpAnaState& st = state(t);
  const ScopePlacement pl = Scope_Placement(f[0], f[1]);
  if (!pl.ok) return;
  Ind_SpAna_ScopeFrame_Tables(st.tbl, f[0], f[2], t->work.dec.siQMB, pl.qmb);
  const int trace = shown_trace(t->scr.bScreenMode);
  if (trace >= 0) {
    SpAnaContext c = ctx(t);
    Ind_SpAna_Event_Handler(c, SPANA_EVENT_TRACE, trace);
  } else {
    // No scope view shown: the QMB table still follows the frame.
    Ind_SpAna_QMBData_UnVisibleStat_Set(st.tbl);
  }
  ++st.trace_seq;  // a new trace to draw
  view(t);
}

bool IndScope_Effect(IndTask* t, const Effect& e) {
  SpAnaState& st = state(t);
  EffectList fx;
  switch (e.kind) {
    case EFF_ACTION:
      if (!IndMain_Disp_Event_SpAna(e.act, st, &fx)) return false;
      break;
    case EFF_CLEAR_MARKERS:
      Ind_SpAna_DrawingState_Reset(st);
      break;
    case EFF_SCREEN_LEAVE: {
      // A scope view left: its display-key action, and the cancel of its
      // area's timer at the timer service.
      if (const uint8_t tid = Ind_SpAna_DisplayKey_Leave(st, e.mode)) {
        const unsigned long w = t->shm ? WinTbl_Window(t->shm, WIN_SLOT_TIMER) : 0;
        uint8_t dat[16] = {}, seq = 0;
        Timer_Payload(dat, 0, 0, tid, 0, 0);
        if (w && ApiClient_Event_Send(t->dpy, w, EV_TIMER_CANCEL_REQ, &seq, TID_TIMER, TID_IND, dat))
          Log_Sw(TID_IND, 0x50, 0x60, 0x03, LOG_ID_XLIB, "tmr cancel");
        break;
      }
      // The radio brings the scope back over another screen: close that
      // screen first.  The screens that keep state of their own close
      // through their display-key actions as they land; the rotator's edited
      // settings are saved now.
      const SpAnaLeave leave = Ind_Disp_SpanaScreenTransitionToFuncDisp(e.mode, t->scr.bScreenMode);
      if (leave == LEAVE_NONE) return false;
      char line[33];
      snprintf(line, sizeof line, "LEAVE %08x %d", unsigned(e.mode), int(leave));
      IndScreen_Trace(t, line);
      if (leave == LEAVE_ROTATOR_SAVE && Settings_Save(&t->settings) != 0)
        Log_Sw(TID_IND, 0x50, 0x60, 0x01, LOG_ID_FOLLOW, "rot save");
      return true;
    }
    case EFF_SUSPEND_SCREENS:
      if (!(e.arg & (SUSP_SCOPE_VIEWS | SUSP_DUAL_STATUS))) return false;
      if (e.arg & SUSP_SCOPE_VIEWS) Ind_SpAna_Suspend(st, &t->work.dat, t->scr.bScreenMode);
      break;
    default:
      return false;
  }
  view(t);
  IndShared_Publish(t->work);
  for (int i = 0; i < fx.n; ++i)
    if (fx.e[i].kind == EFF_REDRAW) IndMain_To_Area(t, fx.e[i].area, fx.e[i].eid, nullptr);
  // The suspend is every screen's: the screens after this one (world map,
  // rotator, the backups) still have their part to do.
  return e.kind != EFF_SUSPEND_SCREENS;
}

void IndScope_Term(IndTask* t) {
  void*& s = slot(t);
  delete static_cast<SpAnaState*>(s);
  s = nullptr;
}
