// The screen logic inside the display manager: runs the pure key dispatch
// (ctrlmain/screens) on each frame, publishes the one mode word, carries out
// the effects the dispatch lists (redraw requests, raises, the Area C hold,
// suspend and resume through the power layer) and traces every change of the
// mode word in SD_IndMain.sdlog:
//   "MODE mmmmmmmm ST s FL f"   mode word, sub-state, function-key bar flag
//   "SYNC mmmmmmmm"             synchronisation on a status frame
//   "SUSPEND" / "RESUME" / "VERSION" / "RESET n"
#include <cstdio>

#include "common/Log.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/sio/Sio.h"
#include "platform/PlatformConf.h"

namespace {

// Area numbers of the effects are the drawing threads' (SA_* == AREA_*).
static_assert(int(SA_FULL) == AREA_FULL && int(SA_A) == AREA_A && int(SA_B) == AREA_B &&
              int(SA_C) == AREA_C && int(SA_BC) == AREA_BC && int(SA_D) == AREA_D);

void raise_area(IndTask* t, int area) {
  const unsigned long w = g_ind.win[area].load();
  if (w) XMapRaised(t->dpy, Window(w));
}

// Releases the Area C hold; a draw it held back is asked for again.
void release_c(IndTask* t) {
  g_ind.c_hold.store(false);
  if (g_ind.c_deferred.exchange(false)) IndMain_To_Area(t, AREA_C, RD_ALL);
}

// The screens' own work for an action.  The screens that implement their
// actions hook in here; the others have nothing beyond the mode word and the
// redraws the dispatch already listed.
int run_action(IndTask*, const Effect&) { return 0; }

}  // namespace

void IndScreen_Trace(IndTask* t, const char* caption) { SDebug(&t->trace, caption); }

void IndScreen_Init(IndTask* t) {
  IndMain_FKeyCtrlTbl_Init(&t->scr);
  IndMain_FuncDispCtrlTbl_Init(&t->scr);
  t->scr.bScreenMode = SCREEN_LOGO;
  PlatformConf conf;
  conf.Load(t->cwd);
  if (!Power_Conf_Load(conf, &t->power)) Log_Sw(TID_IND, 0x50, 0x40, 0x00, LOG_ID_RANGE, "power.*");
  if (SDebug_Init_Dir(&t->trace, t->cwd, "IndMain"))
    Log_Sw(TID_IND, 0x50, 0x40, 0x01, LOG_ID_FOLLOW, "trace");
  // Optional trace of every frame fetched from the serial link, for checking
  // a link end to end (off by default: one line per frame).
  if (conf.GetInt("trace.recv", 0) == 1 && SDebug_Init_Dir(&t->recv_trace, t->cwd, "IndRecv"))
    Log_Sw(TID_IND, 0x50, 0x40, 0x02, LOG_ID_FOLLOW, "trace.recv");
  t->traced_mode = 0xFFFFFFFFu;
  IndScreen_Publish(t);
}

void IndScreen_Term(IndTask* t) {
  for (int i = 0; i < ScreenRegistry_Count(); ++i)
    if (const ScreenModule* m = ScreenRegistry_At(i); m->ind_term) m->ind_term(t);
  g_ind.c_hold.store(false);
  g_ind.c_deferred.store(false);
  SDebug_Term(&t->trace);
  if (t->recv_trace.fid) SDebug_Term(&t->recv_trace);
}

void IndScreen_Publish(IndTask* t) {
  t->work.bScreenMode = t->scr.bScreenMode;
  t->work.ucFuncDispFlag = t->scr.ucFuncDispFlag;
  if (t->scr.bScreenMode != t->traced_mode || t->scr.ucFuncDispFlag != t->traced_flag) {
    t->traced_mode = t->scr.bScreenMode;
    t->traced_flag = t->scr.ucFuncDispFlag;
    char cap[40];
    snprintf(cap, sizeof cap, "MODE %08x ST %d FL %u", unsigned(t->scr.bScreenMode),
             int(t->scr.bScreenState), unsigned(t->scr.ucFuncDispFlag));
    IndScreen_Trace(t, cap);
  }
  IndShared_Publish(t->work);
}

int IndScreen_Exec(IndTask* t, const EffectList& fx) {
  int rc = 0;
  if (fx.overflow) rc |= Log_Sw(TID_IND, 0x50, 0x41, 0x00, LOG_ID_RANGE, "effects");
  // The Area C hold goes first: a redraw request below must find it in the
  // state the dispatch decided.
  for (int i = 0; i < fx.n; ++i) {
    if (fx.e[i].kind == EFF_LOCK_C) g_ind.c_hold.store(true);
    else if (fx.e[i].kind == EFF_UNLOCK_C) release_c(t);
    // A screen's after-care shows its reference key (until a first-model
    // scope frame hides it); the bar drawn for the change must see it.
    else if (fx.e[i].kind == EFF_AFTERCARE && Screen_HasRefKey(fx.e[i].mode)) t->work.dec.ucRefKeyShown = 1;
  }
  IndScreen_Publish(t);
  for (int i = 0; i < fx.n; ++i) {
    const Effect& e = fx.e[i];
    // The screens' own part of key actions, screen entry and suspend.
    for (int m = 0; m < ScreenRegistry_Count(); ++m) {
      const ScreenModule* s = ScreenRegistry_At(m);
      if (s->effect && s->effect(t, e)) break;
    }
    switch (e.kind) {
      case EFF_REDRAW:
        if (e.area < AREA_COUNT) rc |= IndMain_To_Area(t, e.area, e.eid);
        break;
      case EFF_RAISE:
        if (e.area < AREA_COUNT) raise_area(t, e.area);
        break;
      case EFF_LOCK_C:
      case EFF_UNLOCK_C:
        break;  // done above
      case EFF_ACTION:
        rc |= run_action(t, e);
        break;
      case EFF_SCREEN_LEAVE:   // the old screen's display-key clean-up
      case EFF_AFTERCARE:      // the new screen's set-up
      case EFF_CLEAR_MARKERS:  // scope view marker flags
      case EFF_STORE_BLOCK:    // menu / memory block for the save page
      case EFF_AF_START:
      case EFF_AF_STOP:
      case EFF_AF_RESUME:
      case EFF_REINIT:
        // Work of screens that keep their own state; the drawing follows
        // from the redraw requests.
        break;
      case EFF_SUSPEND_SCREENS:
        // The GPS: port locked until the next status frame, last position
        // sentence and clock-setting state forgotten.
        if (e.arg & SUSP_GPS) {
          GPS_Suspend_Lock_Port();
          GPS_Suspend_Init();
          GPS_DateTime_Suspend();
        }
        break;
      case EFF_SEND_VERSION:
        IndScreen_Trace(t, "VERSION");
        rc |= IndMain_Send_Version(t);
        break;
      case EFF_SYNC_AGAIN:
        t->ucSyncStat = 1;
        break;
      case EFF_VT_SWITCH:
        if (Power_VtSwitch(t->power, int(e.arg)) == POWER_FAILED) rc = 1;
        break;
      case EFF_SUSPEND:
        if (Power_Suspend(t->power) == POWER_FAILED) rc = 1;
        break;
      case EFF_RESUME_EXPOSE:
        if (e.area < AREA_COUNT) g_ind.resume_cnt[e.area].store(1);
        break;
    }
  }
  return rc;
}

int IndScreen_Frame(IndTask* t, const ScrFrame& fr, EffectList* fx) {
  IndMain_Data_Anl_Screen(&t->scr, fr, fx);
  return IndScreen_Exec(t, *fx);
}

int IndScreen_Suspend(IndTask* t) {
  // The serial receive handler leaves the port alone meanwhile.
  ucSuspendDoneFlag.store(1);
  IndScreen_Trace(t, "SUSPEND");
  EffectList fx;
  int rc = Ind_Disp_Suspend_Rejume_Setting(&t->susp, &t->scr, SUSP_REQ_SUSPEND, 0x2A, &fx);
  rc |= IndScreen_Exec(t, fx);
  ucSuspendDoneFlag.store(0);
  return rc;
}

int IndScreen_Resume(IndTask* t, EffectList* fx) {
  ucSuspendDoneFlag.store(1);
  IndScreen_Trace(t, "RESUME");
  int rc = Ind_Disp_Suspend_Rejume_Setting(&t->susp, &t->scr, SUSP_REQ_RESUME, 0x02, fx);
  ucSuspendDoneFlag.store(0);
  return rc;
}
