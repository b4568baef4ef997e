// The display manager task: settings life cycle, fonts and colours, start of
// the drawing threads in order (Ind_Matrix), radio frames into the display
// tables, and the orderly stop in reverse order.
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Event_Com.h"
#include "common/Log.h"
#include "common/SharedMemio.h"
#include "common/TaskRuntime.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/StatusStrip.h"
#include "platform/PlatformConf.h"
#include "platform/VersionFile.h"

IndTask* g_ind_task = nullptr;

namespace {

using ThreadFn = void* (*)(void*);
const ThreadFn kEntry[AREA_COUNT] = {IndFullScreen, Ind_AreaA, Ind_AreaB, Ind_AreaC, Ind_AreaBC, IndAreaDMain};
// Thread names, for traces and benchmarks (at most 15 characters).
const char* const kThreadName[AREA_COUNT] = {"IndFullScreen", "Ind_AreaA", "Ind_AreaB", "Ind_AreaC", "Ind_AreaBC", "Ind_AreaD"};

unsigned long peer(IndTask* t, int slot) { return t->shm ? WinTbl_Window(t->shm, slot) : 0; }

int send_to(IndTask* t, unsigned long win, uint8_t eid, uint8_t did, const uint8_t* dat = nullptr) {
  uint8_t seq = 0, zero[16] = {};
  if (!win || ApiClient_Event_Send(t->dpy, win, eid, &seq, did, TID_IND, dat ? dat : zero)) {
    char m[12];
    snprintf(m, sizeof m, "%02x>%02x", eid, did);
    return Log_Sw(TID_IND, 0x50, 0x10, eid, LOG_ID_XLIB, m);
  }
  return 0;
}

int wakeup(IndTask* t, int area) {
  g_ind.stop_req[area].store(false);
  g_ind.ended[area].store(false);
  if (pthread_create(&t->th[area], nullptr, kEntry[area], nullptr) != 0) {
    zb410q_log rec{};
    Log_Errno(TID_IND, 0x50, 0x11, uint8_t(area), errno, &rec);
    uint8_t ev[20] = {};
    Error_Log_Event_Set(&rec, ev);
    send_to(t, peer(t, WIN_SLOT_CTRL), EV_ERROR_IND, TID_CTRL, ev + 4);
    return 1;
  }
  pthread_setname_np(t->th[area], kThreadName[area]);
  t->started[area] = true;
  return 0;
}

// A thread still making its window has no window to send to: it finds the
// flag once its window is published and stops before it reports idle.  A
// thread that has already ended (on an earlier request) is answered for here,
// so that the stop goes on.
int term_req(IndTask* t, int area) {
  if (!t->started[area]) return 0;
  g_ind.stop_req[area].store(true);
  if (const unsigned long w = g_ind.win[area].load()) return send_to(t, w, EV_TERM_REQ, Ind_Area_Tid(area));
  if (!g_ind.ended[area].load()) return 0;
  uint8_t seq = 0, zero[16] = {};
  if (ApiClient_Event_Send(t->dpy, t->win, EV_TERM_ANS, &seq, TID_IND, Ind_Area_Tid(area), zero))
    return Log_Sw(TID_IND, 0x50, 0x10, EV_TERM_ANS, LOG_ID_XLIB, "self answer");
  return 0;
}

// Only to a timer service that is still running: once its process is gone
// the X server may have given its window's id to another client (another
// unit's timer service on the same display, say), which the request would
// stop.
int timer_term(IndTask* t) {
  if (Task_Peer_State(t->shm, WIN_SLOT_TIMER) != PEER_ALIVE) return 0;
  const unsigned long w = peer(t, WIN_SLOT_TIMER);
  return w ? send_to(t, w, EV_TERM_REQ, TID_TIMER) : 0;
}

void sleep_ms(int ms) {
  struct timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

}  // namespace

// Version frame: 0x01 and the 2nd to 4th characters of the version file,
// sent twice 100 ms apart.
int IndMain_Send_Version(IndTask* t) {
  PlatformConf conf;
  conf.Load(t->cwd);
  uint8_t body[4] = {0x01};
  if (VersionFile_Read(VersionFile_Path(conf), body + 1)) {
    return Log_Sw(TID_IND, 0x50, 0x12, 0x00, LOG_ID_FOLLOW, "version");
  }
  int rc = 0;
  for (int i = 0; i < 2; ++i) {
    if (i) {
      if (auto hook = g_ind.pause_hook.load()) hook(100);
      sleep_ms(100);
    }
    uint8_t payload[16] = {};
    if (Set_Send_Data_To_Event(4, body, payload, pstSendRing)) { rc = 1; continue; }
    rc |= send_to(t, peer(t, WIN_SLOT_SIO), EV_SEND_REQ, TID_SIO, payload);
  }
  return rc;
}

int IndMain_Send_Radio(IndTask* t, const uint8_t* body, int len) {
  if (!body || len < 1 || len > SIO_SEND_BODY_MAX) return Log_Sw(TID_IND, 0x50, 0x13, 0x00, LOG_ID_RANGE, "send len");
  uint8_t payload[16] = {};
  if (Set_Send_Data_To_Event(len, body, payload, pstSendRing)) return 1;
  return send_to(t, peer(t, WIN_SLOT_SIO), EV_SEND_REQ, TID_SIO, payload);
}

namespace {

// The matrix's actions (IndAction order) and guards.
int act_reject(IndTask*) { return 0; }
template <int Area>
int act_wakeup(IndTask* t) { return wakeup(t, Area); }
template <int Area>
int act_term_req(IndTask* t) { return term_req(t, Area); }
int act_d_term_req(IndTask* t) {
  timer_term(t);
  return term_req(t, AREA_D);
}
// Error-state stop: the timer service, then the last thread started (the
// matrix waits for its answer), or the controller's answer when none was.
int act_mabcd_term_req(IndTask* t) {
  timer_term(t);
  int which = -1;
  Ind_StopFrom(t->started, &which);
  if (which < 0) return send_to(t, peer(t, WIN_SLOT_CTRL), EV_TERM_ANS, TID_CTRL);
  return term_req(t, which);
}
int act_stat_req(IndTask* t) {
  memcpy(t->ucSelf_Stat, t->ev.ucDat, 5);
  t->scr.bScreenMode = SCREEN_LOGO;
  IndScreen_Publish(t);
  return send_to(t, g_ind.win[AREA_FULL].load(), 0x32, TID_FULLSCREEN, t->ev.ucDat);
}
int act_stat_ans(IndTask* t) {
  int rc = send_to(t, peer(t, WIN_SLOT_CTRL), EV_STAT_ANS, TID_CTRL);
  rc |= IndMain_Send_Version(t);
  if (t->ucSyncStat == 0) t->ucSyncStat = 1;
  return rc;
}
int act_ctrl_idle(IndTask* t) { return send_to(t, peer(t, WIN_SLOT_CTRL), EV_IDOL_IND, TID_CTRL); }
int act_ctrl_term_ans(IndTask* t) { return send_to(t, peer(t, WIN_SLOT_CTRL), EV_TERM_ANS, TID_CTRL); }
int act_ctrl_err_ind(IndTask* t) { return send_to(t, peer(t, WIN_SLOT_CTRL), EV_ERROR_IND, TID_CTRL, t->ev.ucDat); }
int act_analize(IndTask* t) { return IndMain_Data_Anl(t, t->ev); }

constexpr st_action<IndTask> kIndActions[IND_ACTIONS] = {
    {"Ind_Method_Reject", act_reject, 0},
    {"Ind_Method_IndA_Wakeup", act_wakeup<AREA_A>, 0},
    {"Ind_Method_IndB_Wakeup", act_wakeup<AREA_B>, 0},
    {"Ind_Method_IndC_Wakeup", act_wakeup<AREA_C>, 0},
    {"Ind_Method_IndBC_Wakeup", act_wakeup<AREA_BC>, 0},
    {"Ind_Method_IndD_Wakeup", act_wakeup<AREA_D>, 0},
    {"Ind_Method_IndM_TermReq_Send", act_term_req<AREA_FULL>, 0},
    {"Ind_Method_IndA_TermReq_Send", act_term_req<AREA_A>, 0},
    {"Ind_Method_IndB_TermReq_Send", act_term_req<AREA_B>, 0},
    {"Ind_Method_IndC_TermReq_Send", act_term_req<AREA_C>, 0},
    {"Ind_Method_IndBC_TermReq_Send", act_term_req<AREA_BC>, 0},
    {"Ind_Method_IndD_TermReq_Send", act_d_term_req, 0},
    {"Ind_Method_IndMABCD_TermReq_Send", act_mabcd_term_req, 0},
    {"Ind_Method_IndM_StatReq_Send", act_stat_req, 0},
    {"Ind_Method_Ctrl_StatAns_Send", act_stat_ans, 0},
    {"Ind_Method_Ctrl_IdolInd_Send", act_ctrl_idle, 0},
    {"Ind_Method_Ctrl_TermAns_Send", act_ctrl_term_ans, 0},
    {"Ind_Method_Ctrl_ErrInd_Send", act_ctrl_err_ind, 0},
    {"Ind_Method_Analize", act_analize, 0},
};
static_assert(sizeof kIndActions / sizeof kIndActions[0] == IND_ACTIONS);

bool none_started(const IndTask* t) {
  for (bool s : t->started)
    if (s) return false;
  return true;
}
constexpr st_guard<IndTask> kIndGuards[IND_GUARDS] = {{"none", nullptr}, {"no drawing thread started", none_started}};
constexpr int16_t kIndFinals[] = {IND_ST_ENDED};

const st_table<IndTask> Ind_Table("Ind_Matrix", Ind_Matrix, kIndActions, kIndGuards, kIndFinals, 0,
                                  IND_ST_FULL_STARTING);
const st_registrar kIndReg(Ind_Table);

void main_loop(IndTask* t) {
  // The pointer goes below the visible screen.
  XWarpPointer(t->dpy, None, DefaultRootWindow(t->dpy), 0, 0, 0, 0, 0, 500);
  XFlush(t->dpy);
  task_rt rt;
  Task_Init(&rt, TID_IND, t->dpy, t->win, t->shm);
  // A termination request the controller made before this task's window was
  // in the process directory (the event itself could not be sent).
  if (g_ind.ind_stop.exchange(false)) {
    t->ev = Event_Make(EV_TERM_REQ, 0, TID_IND, TID_CTRL);
    if (Ind_Table.Step(t, &t->bState, IndMain_Ev_Set(TID_CTRL, EV_TERM_REQ)) != 0)
      Log_Sw(TID_IND, 0x50, 0x20, 0x02, LOG_ID_RANGE, "matrix");
  }
  while (t->bState < IND_ST_ENDED) {
    zb410q_event ev;
    if (Task_Next(&rt, &ev) != TASK_EVENT) continue;  // no timeout or tick is armed
    const int n = IndMain_Ev_Set(ev.ucSid, ev.ucEid);
    if (n == IND_EV_KNOWN_IGNORED) continue;
    if (n < 0) {
      char m[12];
      snprintf(m, sizeof m, "%02x%02x%02x%02x", ev.ucEid, ev.ucSeq, ev.ucDid, ev.ucSid);
      Log_Sw(TID_IND, 0x50, 0x20, 0x00, LOG_ID_RANGE, m);
      continue;
    }
    t->ev = ev;
    if (Ind_Table.Step(t, &t->bState, n) != 0) Log_Sw(TID_IND, 0x50, 0x20, 0x01, LOG_ID_RANGE, "matrix");
  }
}

int fail_start(const zb410q_log& rec) {
  fputs(Error_Log_StartupText("IndMain", &rec).c_str(), stderr);
  return 1;
}

}  // namespace

IndTask* IndMain_Open() {
  IndTask* t = new IndTask();
  g_ind_task = t;
  if (!getcwd(t->cwd, sizeof t->cwd)) t->cwd[0] = 0;
  // Settings: system table, defaults, the user's table and record.
  if (Settings_Load(t->cwd, &t->settings)) {
    zb410q_log rec{};
    Error_Log_Set(TID_IND, 0x50, 0x01, 0x00, LOG_ID_FOLLOW, &rec);
    Log_Sw(TID_IND, 0x50, 0x01, 0x00, LOG_ID_FOLLOW, "settings");
    fail_start(rec);
    g_ind_task = nullptr;
    delete t;
    return nullptr;
  }
  // A count-down or alarm does not run on across a restart of the unit: the
  // timer action's running state (bit 0 of its mode byte) is cleared, as
  // after the timer fires, and the file is written at once so that the
  // status strip starts from it.
  if (uint8_t& timer_mode = t->settings.user_sys.Timer_Action_Info[0]; timer_mode & 0x01) {
    timer_mode = uint8_t(timer_mode & ~0x01);
    Settings_Adopt(&t->settings, &user_system_tbl::Timer_Action_Info);
    if (User_System_Info_Update(t->cwd, [](user_system_tbl& u) {
          u.Timer_Action_Info[0] = uint8_t(u.Timer_Action_Info[0] & ~0x01);
          return true;
        }) != 0)
      Log_Sw(TID_IND, 0x50, 0x01, 0x02, LOG_ID_FOLLOW, "timer reset");
  }
  if (WinTbl_Attach(t->settings.sys.key, &t->shmreq, &t->shm)) {
    zb410q_log rec{};
    Error_Log_Set(TID_IND, 0x50, 0x01, 0x01, LOG_ID_FOLLOW, &rec);
    fail_start(rec);
    g_ind_task = nullptr;
    delete t;
    return nullptr;
  }
  t->dpy = XOpenDisplay(nullptr);
  if (!t->dpy) {
    Log_Sw(TID_IND, 0x50, 0x02, 0x00, LOG_ID_XLIB, "open");
    SharedMemIo(SHM_OP_DETACH, &t->shmreq);
    g_ind_task = nullptr;
    delete t;
    return nullptr;
  }
  IndMain_Fonts_Load(t->dpy);
  XSetWindowAttributes a{};
  a.backing_store = Always;
  a.override_redirect = True;
  // The windows' vertical origin (Platform.conf display.origin_y).
  {
    PlatformConf conf;
    conf.Load(t->cwd);
    bool bad = false;
    const std::string v = conf.Get("display.origin_y", "auto");
    g_ind.origin_y.store(Ind_Window_OriginY(v.c_str(), DisplayHeight(t->dpy, DefaultScreen(t->dpy)), &bad));
    if (bad) Log_Sw(TID_IND, 0x50, 0x02, 0x01, LOG_ID_RANGE, "origin_y");
  }
  t->win = XCreateWindow(t->dpy, DefaultRootWindow(t->dpy), 0, g_ind.origin_y.load(), 800, 480, 0, CopyFromParent,
                         InputOutput, CopyFromParent, CWOverrideRedirect | CWBackingStore, &a);
  XStoreName(t->dpy, t->win, "IndMain");
  XSelectInput(t->dpy, t->win, ExposureMask);
  XSync(t->dpy, False);
  g_ind.ind_win.store(t->win);
  WinTbl_Register(t->shm, WIN_SLOT_IND, t->win);
  CmnResInit(t->dpy, t->win);
  t->work = IndPicture{};
  t->work.dec.ucColorMode = 4;
  IndScreen_Init(t);
  return t;
}

int IndMain_Close(IndTask* t) {
  int result = 0;
  XFlush(t->dpy);
  g_ind.ind_win.store(0);
  XDestroyWindow(t->dpy, t->win);
  CmnResDestory(t->dpy);
  IndMain_Fonts_Free(t->dpy);
  XCloseDisplay(t->dpy);
  IndScreen_Term(t);
  kStatusStrip.settings_merge(&t->settings.user_sys);  // the timer state Area A saved
  Settings_Adopt(&t->settings, &user_system_tbl::Timer_Action_Info);  // Area A's own: in the file
  // Only what this thread's screens changed in its copy goes back.
  if (Settings_Save(&t->settings)) result = 1;
  SharedMemIo(SHM_OP_DETACH, &t->shmreq);
  g_ind_task = nullptr;
  delete t;
  return result;
}

void IndMain_Stop_Request() { g_ind.ind_stop.store(true); }

void* IndMain_Impl(void*) {
  IndTask* t = IndMain_Open();
  if (!t) {
    g_ind.ind_stop.store(false);
    return reinterpret_cast<void*>(1);
  }
  intptr_t result = 0;
  if (wakeup(t, AREA_FULL)) t->bState = IND_ST_ERROR;
  main_loop(t);

  // Join the threads started, D first.
  for (int area = AREA_D; area >= AREA_FULL; --area) {
    if (!t->started[area]) continue;
    void* r = nullptr;
    if (pthread_join(t->th[area], &r) != 0) result = 1;
    else if (r) result = 1;
  }
  // A request seen as an event leaves the flag behind: the next start of
  // the task (in the same process) must not stop at once.
  g_ind.ind_stop.store(false);
  if (IndMain_Close(t)) result = 1;
  return reinterpret_cast<void*>(result);
}
