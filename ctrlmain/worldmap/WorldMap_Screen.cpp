// World map with day/night, world clocks and their settings: the screen
// module.  Area C shows the map (or a list page), Area B the world clocks;
// on IndMain's side the key actions that work outside the drawing (setting
// the clock, the day/night switch).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/ClientEvent.h"
#include "common/Event.h"
#include "common/Log.h"
#include "common/System_File.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/gps/Gps.h"
#include "ctrlmain/worldmap/WorldMapArea.h"
#include "platform/PlatformConf.h"
#include "platform/SysClock.h"

namespace {

constexpr uint8_t kTidInd = 0x50;
enum : uint8_t { POS_CLOCK = 0x70, POS_SUNLIGHT = 0x71, POS_LIST = 0x72 };

void area_term(void** st, Display* dpy) { WorldMap_Area_Free(st, dpy); }

// IndMain's copy of the user settings takes what Area C saved (on IndMain's
// thread), as a section the copy does not write back.
uint32_t g_merged = 0;
void merge(IndTask* t) {
  if (!WorldMap_Settings_Merge(&t->settings.user_sys, &g_merged)) return;
  // Area C wrote them itself: not changes of this copy to write back.
  Settings_Adopt(&t->settings, &user_system_tbl::Sel_Setting_Info);
  Settings_Adopt(&t->settings, &user_system_tbl::WorldMap_TimeMode);
}
void status(IndTask* t, const uint8_t*) { merge(t); }

// The clock adjustment: the time of this moment to the nearest minute, set
// once through the clock layer; a failure is logged, never retried with a
// time that has gone stale meanwhile.
void adjust_clock(IndTask* t) {
  PlatformConf pc;
  SysClockConf cc;
  if (!pc.Load(t->cwd[0] ? t->cwd : ".") || !SysClock_Conf_Load(pc, &cc))
    Log_Sw(kTidInd, 0x50, POS_CLOCK, 0, LOG_ID_RANGE, "clock.mode");
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const struct timespec to = {time_t(SysClock_NearestMinute(int64_t(now.tv_sec))), 0};
  if (const int err = SysClock_Set(cc, to, "worldmap"); err != 0) {
    char m[24];
    snprintf(m, sizeof m, "set clock %d", err);
    Log_Sw(kTidInd, 0x50, POS_CLOCK, 1, LOG_ID_SYSTEM, m);
  }
}

// Day and night display on or off, kept in the user settings.
void toggle_sunlight(IndTask* t) {
  const char* dir = t->settings.sys.cCurrent;
  uint8_t now = 0;
  if (User_System_Info_Update(dir, [&](user_system_tbl& u) {
        now = u.WorldMap_TimeMode.ucSunLightMode = u.WorldMap_TimeMode.ucSunLightMode ? 0 : 1;
        return true;
      }) != 0) {
    Log_Sw(kTidInd, 0x50, POS_SUNLIGHT, 1, LOG_ID_FOLLOW, "settings put");
    return;
  }
  t->settings.user_sys.WorldMap_TimeMode.ucSunLightMode = now;
  t->settings.user_sys_base.WorldMap_TimeMode.ucSunLightMode = now;
}

// A key of a page, or a change of page: its display event to Area C, with
// the page it is meant for.
void to_area_c(IndTask* t, uint8_t eid) {
  const unsigned long w = g_ind.win[AREA_C].load();
  uint8_t dat[EVENT_PAYLOAD] = {}, seq = 0;
  if (!w) return;
  WorldMap_Area_Post(eid, Screen_Sub(t->work.bScreenMode));
  if (ApiClient_Event_Send(t->dpy, w, eid, &seq, TID_AREA_C, TID_IND, dat))
    Log_Sw(kTidInd, 0x50, POS_LIST, eid, LOG_ID_XLIB, "list key");
}

bool effect(IndTask* t, const Effect& e) {
  if (e.kind == EFF_SUSPEND_SCREENS && (e.arg & SUSP_WORLDMAP_TIMER)) WorldMap_Timer_Reset();
  if (e.kind != EFF_ACTION) return false;
  switch (e.act) {
    case A_Ind_Disp_Method_WorldMap_Mode_Move:
    case A_Ind_Disp_Method_WorldMap_SetInfo_Mode:
    case A_Ind_Disp_Method_WorldMap_Set:
    case A_Ind_Disp_Method_WorldMap_Country_Mode:
    case A_Ind_Disp_Method_WorldMap_Return_Mode:
    case A_Ind_Disp_Method_WorldMap_County_Mode:
    case A_Ind_Disp_Method_WorldMap_City_Mode:
    case A_Ind_Disp_Method_WorldMap_LongLatSetting_Mode:
    case A_Ind_Disp_Method_WorldMap_Zone_Mode:
    case A_Ind_Disp_Method_WorldMap_Zone_Move:
      // the new page is published already
      if (Screen_No(t->work.bScreenMode) == SCR_WORLDMAP) to_area_c(t, WM_EV_PAGE);
      return false;
    case A_Ind_Disp_Method_WorldMap_CurDown: to_area_c(t, WM_EV_CUR_DOWN); return true;
    case A_Ind_Disp_Method_WorldMap_CurUp: to_area_c(t, WM_EV_CUR_UP); return true;
    case A_Ind_Disp_Method_WorldMap_CurRight: to_area_c(t, WM_EV_CUR_RIGHT); return true;
    case A_Ind_Disp_Method_WorldMap_CurLeft: to_area_c(t, WM_EV_CUR_LEFT); return true;
    case A_Ind_Disp_Method_WorldMap_Select: to_area_c(t, WM_EV_SELECT); return true;
    case A_Ind_Disp_Method_WorldMap_Del: to_area_c(t, WM_EV_DELETE); return true;
    case A_Ind_Disp_Method_WorldMap_Up: to_area_c(t, WM_EV_MOVE_UP); return true;
    case A_Ind_Disp_Method_WorldMap_Down: to_area_c(t, WM_EV_MOVE_DOWN); return true;
    case A_Ind_Disp_Method_WorldMap_LongLatSetting_GPS_RUN:
      // GPS positions taken or not; the page shows which
      set_RecvPermittionOfGPSLongLat(get_RecvPermittionOfGPSLongLat() ? 0 : 1);
      IndMain_To_Area(t, AREA_C, RD_ALL);
      return true;
    case A_Ind_Disp_Method_WorldMap_SecAdj:
      adjust_clock(t);
      return true;
    case A_Ind_Disp_Method_WorldMap_SunLight:
      toggle_sunlight(t);
      return false;   // the redraws of the cell follow as usual
    default:
      return false;
  }
}

}  // namespace

extern const ScreenModule kScreen_WorldMap;
const ScreenModule kScreen_WorldMap = {
    .name = "worldmap",
    .title = "WORLD MAP",
    .screen_no = SCR_WORLDMAP,
    .areas = nullptr,
    .draw = WorldMap_Area_Draw,
    .area_term = area_term,
    .key = WorldMap_Area_Key,
    .status = status,
    .effect = effect,
    .ind_term = merge,
};
