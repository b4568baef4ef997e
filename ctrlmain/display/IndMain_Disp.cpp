// Radio frames in the display manager: fetch, synchronisation on the first
// status frame, decoding into the working tables, then the screen logic
// (IndMain_Screens.cpp) which publishes the picture and tells the areas what
// to redraw.
#include <cstdio>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Clock.h"
#include "common/Event_Com.h"
#include "common/Log.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/core/RadioDecode.h"
#include "ctrlmain/refdb/DbImport.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/screens/SettingsReset.h"
#include "ctrlmain/display/StatusStrip.h"

namespace {

void log_errs(const DecodeErrs& e, uint8_t cmd) {
  for (int i = 0; i < e.n; ++i) Log_Sw(TID_IND, 0x50, 0x30, cmd, LOG_ID_RANGE, e.msg[i]);
}

int to_area(IndTask* t, int area, uint8_t eid, const uint8_t* dat = nullptr) {
  if (auto hook = g_ind.request_hook.load()) {
    hook(area, eid);
    return 0;
  }
  const unsigned long w = g_ind.win[area].load();
  if (!w) return 1;
  uint8_t seq = 0, zero[16] = {};
  if (ApiClient_Event_Send(t->dpy, w, eid, &seq, Ind_Area_Tid(area), TID_IND, dat ? dat : zero))
    return Log_Sw(TID_IND, 0x50, 0x31, eid, LOG_ID_XLIB, "area");
  return 0;
}

// Display on, then redraw-all to A, the panels of the screen (each raised
// first: BC, or B and C) and D.
void sync_disp_events(IndTask* t, EffectList* fx) {
  uint8_t dat[16] = {};
  memcpy(dat, &t->scr.bScreenMode, 4);
  to_area(t, AREA_FULL, 0x30, dat);
  fx->Redraw(SA_A, RD_ALL);
  Scr_Sync_Panels(t->scr.bScreenMode, RD_ALL, fx);
  fx->Redraw(SA_D, RD_ALL);
}

// Decoding common to every status frame.
void status_decode(IndTask* t, const uint8_t* f, DecodeErrs* e) {
  IndDecoded* dec = &t->work.dec;
  ZB410Q_DATATABLE* dat = &t->work.dat;
  Ind_Disp_ModeData_Anl_Routine(f + STAT_MODE, dec, e);
  Ind_Disp_ChData_Anl_Routine(f + STAT_CH, dat, dec, e);
  Ind_Disp_ScopeFlag1_Anl_Routine(f + STAT_FLAG, dat, e, dec->ucOpMode);
  Ind_Disp_ScopeFlag2_Anl_Routine(f + STAT_MODE, f + STAT_FLAG, dec);
  dec->ucFKey = f[STAT_FKEY];
  memcpy(dec->ucDinfo, f + STAT_DINFO, 3);
  // The screens' own fields of the status (the scope's bytes of ucFlag).
  for (int i = 0; i < ScreenRegistry_Count(); ++i)
    if (const ScreenModule* m = ScreenRegistry_At(i); m->status) m->status(t, f);
}

int synchronise(IndTask* t, const uint8_t* f) {
  DecodeErrs e;
  EffectList fx;
  const uint8_t* dinfo = f + STAT_DINFO;
  if ((dinfo[2] & 0x0F) == 5) {
    // Settings reset asked by the radio: before the first screen is drawn.
    // New files are written first; the old settings stay when that fails.
    const int rc = Ind_Disp_SettingFile_Del(t->settings.sys.cCurrent, &t->settings, &fx);
    IndScreen_Trace(t, rc ? "RESET 1" : "RESET 0");
    kStatusStrip.settings_changed();  // the status strip reads the new settings
  }
  t->ucSyncStat = 2;
  const SyncChoice c = IndMain_GetSyncScreenNo(dinfo, f[STAT_MODE], false);
  t->scr.bScreenMode = c.mode;
  t->scr.bScreenState = c.state;
  if (c.af_start) fx.Simple(EFF_AF_START);
  t->work.dec.ucColorMode = ColorMode_AtSync(dinfo[0]);
  status_decode(t, f, &e);
  t->work.dec.ucS1 = dinfo[0] & 0x0F;
  t->work.dec.ucS1Pending = 0;
  log_errs(e, 0x02);
  char cap[24];
  snprintf(cap, sizeof cap, "SYNC %08x", unsigned(c.mode));
  IndScreen_Trace(t, cap);
  // The bar's flag of this frame; Area D is redrawn below in any case.
  EffectList ignore;
  Ind_Disp_AreaD_S1_Anl_Routine(&t->scr, dinfo[0], f[STAT_CH], &ignore);
  if (t->susp.ucRejumeReq) IndScreen_Resume(t, &fx);
  SystemFile_Update_DispStart();  // the import's result pop-up, if an import ran
  sync_disp_events(t, &fx);
  return IndScreen_Exec(t, fx);
}

int status_normal(IndTask* t, const uint8_t* f) {
  GPS_Rejume_UnLock_Port();  // normal operation: the GPS may take sentences
  DecodeErrs e;
  status_decode(t, f, &e);
  const uint8_t* dinfo = f + STAT_DINFO;
  bool err = false;
  t->ucEffCmd = Ind_Disp_AreaA_Data_Anl_Routine(&t->work.dec, dinfo, f[STAT_MODE],
                                                t->work.dat.stDatTbl_Rotator.ucRotatorMode,
                                                t->scr.bScreenMode, &err);
  if (err) e.Add("%02x", dinfo[0]);
  const bool colour_changed = ColorMode_Update(&t->work.dec, dinfo[0]);
  log_errs(e, 0x02);
  // The screen logic: function keys of the shown screen, or the change to the
  // screen the radio announced (effective command), and the bar's flag.
  ScrFrame fr;
  fr.cmd = 0x02;
  fr.eff_cmd = t->ucEffCmd;
  fr.mode0 = f[STAT_MODE];
  fr.fkey = f[STAT_FKEY];
  fr.dinfo0 = dinfo[0];
  fr.ch00 = f[STAT_CH];
  fr.rot_rotator_mode = t->work.dat.stDatTbl_Rotator.ucRotatorMode;
  fr.rot_mode = t->work.dat.stDatTbl_Rotator.ucMode;
  fr.af_event = t->work.dec.cAfEvent;
  if (t->ucEffCmd == 0x28) t->scr.bRotatorMapUse = t->work.dec.ucRotatorMapUse != 0;
  EffectList fx;
  fx.Redraw(SA_A, RD_ALL);  // the status strip follows every status frame
  if (colour_changed) {
    Scr_Redraw_Panels(t->scr.bScreenMode, RD_ALL, &fx);
    fx.Redraw(SA_D, RD_ALL);
  }
  return IndScreen_Frame(t, fr, &fx);
}

}  // namespace

int IndMain_To_Area(IndTask* t, int area, uint8_t eid, const uint8_t* dat) {
  return to_area(t, area, eid, dat);
}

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
  if (t->recv_trace.fid) {
    // "RX cc len bcc": command, length and checksum byte of the frame.
    char line[33];
    snprintf(line, sizeof line, "RX %02x %d %02x", cmd, len, f[len - 1]);
    SDebug(&t->recv_trace, line);
  }
  t->memch_menu_cmd = cmd;
  t->ucEffCmd = cmd;

  if (cmd == 0x2A && len >= 2 && f[1] == 0x10) return IndScreen_Suspend(t);
  if (t->ucSyncStat == 1) {
    if (cmd != 0x02 || len < STAT_FRAME_LEN) {
      char m[12];
      snprintf(m, sizeof m, "sync %02x", cmd);
      return Log_Sw(TID_IND, 0x50, 0x34, cmd, LOG_ID_RANGE, m);
    }
    return synchronise(t, f);
  }
  if (ScreenRegistry_RefusesFrames(t->scr.bScreenMode)) {
    // The start-up logo takes no frames.
    return Log_Sw(TID_IND, 0x50, 0x35, cmd, LOG_ID_RANGE, "logo");
  }
  if (cmd == 0x02) {
    if (len < STAT_FRAME_LEN) return Log_Sw(TID_IND, 0x50, 0x36, cmd, LOG_ID_RANGE, "short");
    return status_normal(t, f);
  }
  if (cmd == 0x5A) {
    // After a capture was written the next request is accepted at once.
    if (kStatusStrip.capture_done->exchange(false)) t->capture = CaptureThrottle{};
    if (Is_CaptureRequest(f, len) && t->capture.Accept(Mono_Ms())) to_area(t, AREA_A, 0xE0);
    return 0;
  }
  DecodeErrs e;
  const uint8_t ref_key = t->work.dec.ucRefKeyShown;
  Ind_Disp_DataTable_Set(f, len, &t->work.dat, &t->work.dec, &e);
  log_errs(e, cmd);
  // The screens that take this command (the scope's trace processing) run
  // before the picture goes out.
  for (int i = 0; i < ScreenRegistry_Count(); ++i) {
    const ScreenModule* m = ScreenRegistry_At(i);
    if (m->frame && ScreenModule_Takes(m, cmd)) m->frame(t, f, len);
  }
  // The screen logic: a data frame of the shown screen refreshes it (event
  // 8), one for another screen changes nothing on screen.
  ScrFrame fr;
  fr.cmd = fr.eff_cmd = cmd;
  if (cmd >= 0x03 && cmd <= 0x0C && len > 1) fr.mode0 = f[1];
  fr.rot_rotator_mode = t->work.dat.stDatTbl_Rotator.ucRotatorMode;
  fr.rot_mode = t->work.dat.stDatTbl_Rotator.ucMode;
  EffectList fx;
  // The bar's reference key follows the scope frames' model.
  if (t->work.dec.ucRefKeyShown != ref_key && Screen_HasRefKey(t->scr.bScreenMode)) fx.Redraw(SA_D, RD_ALL);
  return IndScreen_Frame(t, fr, &fx);
}
