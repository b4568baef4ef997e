// Radio frames in the display manager: fetch, synchronisation on the first
// status frame, decoding into the working tables, publication of the picture
// and the redraw requests to the areas.  The per-screen key dispatch comes
// with the screens; here a screen change follows the radio's announcement.
#include <cstdio>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/Event_Com.h"
#include "common/Log.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/core/RadioDecode.h"

namespace {

void log_errs(const DecodeErrs& e, uint8_t cmd) {
  for (int i = 0; i < e.n; ++i) Log_Sw(TID_IND, 0x50, 0x30, cmd, LOG_ID_RANGE, e.msg[i]);
}

int to_area(IndTask* t, int area, uint8_t eid, const uint8_t* dat = nullptr) {
  const unsigned long w = g_ind.win[area].load();
  if (!w) return 1;
  uint8_t seq = 0, zero[16] = {};
  if (ApiClient_Event_Send(t->dpy, w, eid, &seq, Ind_Area_Tid(area), TID_IND, dat ? dat : zero))
    return Log_Sw(TID_IND, 0x50, 0x31, eid, LOG_ID_XLIB, "area");
  return 0;
}

bool uses_bc(uint32_t mode) {
  const uint32_t scr = Screen_No(mode), sub = Screen_Sub(mode);
  return scr == SCR_MEMCH || (scr == SCR_SCOPE && (sub == 2 || sub == 3)) || (scr == SCR_ROTATOR && sub == 1);
}

// Redraw-all of the panels of the current screen (B and C, or BC).
void redraw_panels(IndTask* t, uint8_t eid = 0x34) {
  const uint32_t mode = t->work.bScreenMode;
  if (uses_bc(mode)) {
    to_area(t, AREA_BC, eid);
  } else if (!(Screen_No(mode) == SCR_ROTATOR && Screen_Sub(mode) == 1)) {
    to_area(t, AREA_B, eid);
    to_area(t, AREA_C, eid);
  }
}

// Display on, then redraw-all to A, the panels and D.
void sync_disp_events(IndTask* t) {
  uint8_t dat[16] = {};
  memcpy(dat, &t->work.bScreenMode, 4);
  to_area(t, AREA_FULL, 0x30, dat);
  to_area(t, AREA_A, 0x34);
  redraw_panels(t);
  to_area(t, AREA_D, 0x34);
}

// Decoding common to every status frame.
void status_decode(IndTask* t, const uint8_t* f, DecodeErrs* e) {
  IndDecoded* dec = &t->work.dec;
  ZB410Q_DATATABLE* dat = &t->work.dat;
  Ind_Disp_ModeData_Anl_Routine(f + STAT_MODE, dec, e);
  Ind_Disp_ChData_Anl_Routine(f + STAT_CH, dat, dec, e);
  Ind_Disp_ScopeFlag1_Anl_Routine(f + STAT_FLAG, dat, e);
  Ind_Disp_ScopeFlag2_Anl_Routine(f + STAT_MODE, f + STAT_FLAG, dec);
  dec->ucFKey = f[STAT_FKEY];
  memcpy(dec->ucDinfo, f + STAT_DINFO, 3);
}

int synchronise(IndTask* t, const uint8_t* f) {
  DecodeErrs e;
  const uint8_t* dinfo = f + STAT_DINFO;
  if ((dinfo[2] & 0x0F) == 5) {
    // Settings reset asked by the radio: before the first screen is drawn.
    if (Settings_Reset(t->settings.sys.cCurrent, &t->settings))
      Log_Sw(TID_IND, 0x50, 0x32, 0x00, LOG_ID_FOLLOW, "reset");
  }
  t->ucSyncStat = 2;
  const SyncChoice c = IndMain_GetSyncScreenNo(dinfo, f[STAT_MODE], false);
  t->work.bScreenMode = c.mode;
  t->bScreenState = c.state;
  t->work.dec.ucColorMode = ColorMode_AtSync(dinfo[0]);
  status_decode(t, f, &e);
  t->work.dec.ucS1 = dinfo[0] & 0x0F;
  log_errs(e, 0x02);
  IndShared_Publish(t->work);
  sync_disp_events(t);
  return 0;
}

int status_normal(IndTask* t, const uint8_t* f) {
  DecodeErrs e;
  status_decode(t, f, &e);
  const uint8_t* dinfo = f + STAT_DINFO;
  bool err = false;
  t->ucEffCmd = Ind_Disp_AreaA_Data_Anl_Routine(&t->work.dec, dinfo, f[STAT_MODE],
                                                t->work.dat.stDatTbl_Rotator.ucRotatorMode,
                                                t->work.bScreenMode, &err);
  if (err) e.Add("%02x", dinfo[0]);
  const bool colour_changed = ColorMode_Update(&t->work.dec, dinfo[0]);
  log_errs(e, 0x02);
  const uint32_t next = t->ucEffCmd != 0x02 ? Ind_Disp_Next_ScreenMode(t->ucEffCmd, f[STAT_MODE]) : 0;
  if (next && (next & SCREEN_MASK) != (t->work.bScreenMode & SCREEN_MASK)) {
    t->work.bScreenMode = next;
    IndShared_Publish(t->work);
    to_area(t, AREA_A, 0x34);
    redraw_panels(t);
    to_area(t, AREA_D, 0x34);
    return 0;
  }
  IndShared_Publish(t->work);
  to_area(t, AREA_A, 0x34);
  if (colour_changed) redraw_panels(t);
  return 0;
}

// Which screen a data command belongs to.
bool frame_for_shown(uint8_t cmd, uint32_t mode) {
  const uint32_t scr = Screen_No(mode);
  if (Is_ScopeData_Cmd(cmd)) return scr == SCR_SCOPE;
  switch (cmd) {
    case 0x20: return scr == SCR_TEMPSWR;
    case 0x30: return scr == SCR_MENU;
    case 0x38: return scr == SCR_MEMCH;
    case 0x40: case 0x41: case 0x42: return scr == SCR_ROTATOR;
    case 0x50: return scr == SCR_CWT;
    default: return false;
  }
}

}  // namespace

int IndMain_Data_Anl(IndTask* t, const zb410q_event& ev) {
  zb410q_recv_ind_event ind;
  memcpy(&ind, ev.ucDat, sizeof ind);
  int len = 0;
  if (Get_Recv_Data_To_Buff(ev.ucDat, pstRecvRing, &len, t->frame, int(sizeof t->frame)) || len < 1 ||
      len > int(sizeof t->frame)) {
    return Log_Sw(TID_IND, 0x50, 0x33, ind.cmd, LOG_ID_FOLLOW, "fetch");
  }
  t->frame_len = len;
  const uint8_t* f = t->frame;
  const uint8_t cmd = f[0];
  t->memch_menu_cmd = cmd;
  t->ucEffCmd = cmd;

  if (cmd == 0x2A && len >= 2 && f[1] == 0x10) return 0;  // suspend: the screen logic's work
  if (t->ucSyncStat == 1) {
    if (cmd != 0x02 || len < STAT_FRAME_LEN) {
      char m[12];
      snprintf(m, sizeof m, "sync %02x", cmd);
      return Log_Sw(TID_IND, 0x50, 0x34, cmd, LOG_ID_RANGE, m);
    }
    return synchronise(t, f);
  }
  if (Screen_No(t->work.bScreenMode) == SCR_LOGO) {
    // The start-up logo takes no frames.
    return Log_Sw(TID_IND, 0x50, 0x35, cmd, LOG_ID_RANGE, "logo");
  }
  if (cmd == 0x02) {
    if (len < STAT_FRAME_LEN) return Log_Sw(TID_IND, 0x50, 0x36, cmd, LOG_ID_RANGE, "short");
    return status_normal(t, f);
  }
  if (cmd == 0x5A) {
    if (Is_CaptureRequest(f, len) && t->capture.Accept(Mono_Ms())) to_area(t, AREA_A, 0xE0);
    return 0;
  }
  DecodeErrs e;
  Ind_Disp_DataTable_Set(f, len, &t->work.dat, &t->work.dec, &e);
  log_errs(e, cmd);
  IndShared_Publish(t->work);
  if (frame_for_shown(cmd, t->work.bScreenMode)) {
    if (uses_bc(t->work.bScreenMode)) to_area(t, AREA_BC, 0x41);
    else to_area(t, AREA_C, 0x41);
  }
  return 0;
}
