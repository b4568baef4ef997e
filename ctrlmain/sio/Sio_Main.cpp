// Sio_Main: the serial link's control thread.  Starts the send thread, then
// the receive thread, reports idle to the controller, and from then on runs
// every event through Sio_Matrix (in the common state-table form, on the
// common task runtime): send requests go to Sio_Send, receive
// indications to the display manager, timer ticks to the power-loss
// supervision.  Stops the receiver before the sender.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Event_Com.h"
#include "common/Retry.h"
#include "common/System_File.h"
#include "common/TaskRuntime.h"
#include "common/TimerProto.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/sio/Sio.h"
#include "ctrlmain/sio/Sio_Matrix.h"

sio_ctrl_tbl stSioctrltbl;
sio_port_tbl stSiotbl;
std::atomic<uint32_t> SuspendTimeOutCnt{0};
std::atomic<uint8_t> ucNowLoadingFlag{0};
std::atomic<uint8_t> ucSuspendDoneFlag{0};

namespace {
zb410q_log stSioMain_Log;

sio_ctrl_tbl& T = stSioctrltbl;

void print_error(const zb410q_log& rec) {
  // The start-up report goes to standard output, where the unit's console log is.
  printf("[Sio_Main]ERROR : %02x-%02x-%02x%02x\n", rec.ucTid, rec.ucErrIdent, rec.ucPos1, rec.ucPos2);
  fflush(stdout);
}

unsigned long peer(int slot) { return WinTbl_Window(T.pstSharedMemory, slot); }

int send_to(unsigned long win, uint8_t eid, uint8_t did, const uint8_t* dat16) {
  uint8_t seq = 0;
  if (!T.SioMain_Frame_Info.dpy || win == 0)
    return Log_Sw(TID_SIO, SIO_POS_MAIN, 3, eid, LOG_ID_RANGE, "no window", &stSioMain_Log);
  if (ApiClient_Event_Send(T.SioMain_Frame_Info.dpy, win, eid, &seq, did, TID_SIO, dat16) != 0)
    return Log_Sw(TID_SIO, SIO_POS_MAIN, 3, eid, LOG_ID_FOLLOW, "send", &stSioMain_Log);
  return 0;
}

int Sio_Err_Ind_Send() {
  uint8_t ev[EVENT_SIZE] = {};
  Error_Log_Event_Set(&stSioMain_Log, ev);
  return send_to(peer(WIN_SLOT_CTRL), EV_ERROR_IND, TID_CTRL, ev + 4);
}

int Sio_Init() {
  memset(&stSioMain_Log, 0, sizeof stSioMain_Log);
  T.SioMain_tid = pthread_self();
  T.send_started = false;
  T.recv_started = false;
  T.SioMain_Frame_Info.dpy = T.SioSend_Frame_Info.dpy = T.SioRecv_Frame_Info.dpy = nullptr;
  T.SioMain_Frame_Info.win = T.SioSend_Frame_Info.win = T.SioRecv_Frame_Info.win = 0;
  T.bMainStep = 0;
  T.bState = SIO_ST_SEND_STARTING;
  T.bEvent = 0;
  T.bRes = 0;
  T.pstSharedMemory = nullptr;
  T.sio_pipe[0] = T.sio_pipe[1] = -1;
  memset(T.cCurrent, 0, sizeof T.cCurrent);
  stSiotbl.fd = -1;
  memset(stSiotbl.cSioPath, 0, sizeof stSiotbl.cSioPath);
  stSiotbl.icount_ok = false;
  SuspendTimeOutCnt = 0;
  ucNowLoadingFlag = 0;

  if (!getcwd(T.cCurrent, sizeof T.cCurrent))
    return Log_Errno(TID_SIO, SIO_POS_MAIN, 0, 0, errno, &stSioMain_Log);
  system_tbl sys{};
  if (System_Info_Get(T.cCurrent, &sys) != 0)
    return Log_Sw(TID_SIO, SIO_POS_MAIN, 0, 1, 0x41, "System_File", &stSioMain_Log);
  // The process directory first: even with a bad port name the task must be
  // able to report the failure and answer the termination request.
  if (WinTbl_Attach(sys.key, &T.stShmtbl, &T.pstSharedMemory) != 0) {
    T.pstSharedMemory = nullptr;
    return Log_Sw(TID_SIO, SIO_POS_MAIN, 0, 3, LOG_ID_SYSTEM, "shm", &stSioMain_Log);
  }
  size_t n = strnlen(sys.cSioPort, sizeof sys.cSioPort);
  if (n == 0 || n >= sizeof sys.cSioPort)
    return Log_Sw(TID_SIO, SIO_POS_MAIN, 0, 2, LOG_ID_RANGE, "port name", &stSioMain_Log);
  memcpy(stSiotbl.cSioPath, sys.cSioPort, n);
  return 0;
}

void Sio_Term() {
  if (T.pstSharedMemory) SharedMemIo(SHM_OP_DETACH, &T.stShmtbl);
  T.pstSharedMemory = nullptr;
}

int Sio_Window_Open() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return Log_Sw(TID_SIO, SIO_POS_MAIN, 1, 0, LOG_ID_XLIB, "display", &stSioMain_Log);
  Window w = ApiClient_Window_Create(dpy);
  if (w == None) {
    XCloseDisplay(dpy);
    return Log_Sw(TID_SIO, SIO_POS_MAIN, 1, 1, LOG_ID_XLIB, "window", &stSioMain_Log);
  }
  XStoreName(dpy, w, "Sio_Main");
  XFlush(dpy);
  T.SioMain_Frame_Info.dpy = dpy;
  T.SioMain_Frame_Info.win = w;
  WinTbl_Register(T.pstSharedMemory, WIN_SLOT_SIO, w);
  return 0;
}

int Sio_Send_Wakeup() {
  if (pthread_create(&T.SioSend_tid, nullptr, Sio_Send, nullptr) != 0)
    return Log_Errno(TID_SIO, SIO_POS_MAIN, 2, 0, errno, &stSioMain_Log);
  pthread_setname_np(T.SioSend_tid, "Sio_Send");
  T.send_started = true;
  return 0;
}

// Sends an event to Sio_Main's own window, as if it came from one of the
// task's threads (sid): the matrix then takes it like any other.
int post_self(uint8_t eid, uint8_t sid, const uint8_t* dat16) {
  uint8_t seq = 0;
  if (ApiClient_Event_Send(T.SioMain_Frame_Info.dpy, Window(T.SioMain_Frame_Info.win.load()), eid, &seq,
                           TID_SIO, sid, dat16) != 0)
    return Log_Sw(TID_SIO, SIO_POS_MAIN, 3, eid, LOG_ID_FOLLOW, "send self", &stSioMain_Log);
  return 0;
}

// ---- matrix actions (each 0, or 1 after a report) ----
int Sio_Method_Reject(sio_ctrl_tbl*) { return 0; }

int Sio_Method_Sio_S_Term_Req_Send(sio_ctrl_tbl*) {
  uint8_t zero[EVENT_PAYLOAD] = {};
  return send_to(T.SioSend_Frame_Info.win, EV_TERM_REQ, TID_SIO_SEND, zero);
}

int Sio_Method_Sio_R_Term_Req_Send(sio_ctrl_tbl*) {
  zb410q_event ev = Event_Make(EV_TERM_REQ, 0, TID_SIO_RECV, TID_SIO);
  return Sio_Pipe_Write(&ev);
}

// Termination in the error state.  The matrix has already chosen the next
// state: 4 when the receiver runs, else 5, where the sender's end is awaited.
// Without a sender that end is immediate: it is posted to the task itself,
// carrying the request's payload for the answer to the controller.
int Sio_Method_Sio_SR_Term_Req_Send(sio_ctrl_tbl* t) {
  if (t->recv_started) return Sio_Method_Sio_R_Term_Req_Send(t);
  if (t->send_started) return Sio_Method_Sio_S_Term_Req_Send(t);
  return post_self(EV_TERM_ANS, TID_SIO_SEND, t->stEvent.ucDat);
}

int Sio_Method_Sio_S_Send_Req_Send(sio_ctrl_tbl* t) {
  if (!t->send_started) return 0;  // no sender: the request goes nowhere
  return send_to(t->SioSend_Frame_Info.win, EV_SEND_REQ, TID_SIO_SEND, t->stEvent.ucDat);
}

// Starts the receive thread.  When it cannot be started, its error is posted
// to the task as the receiver's own error indication, which the matrix
// forwards to the controller on its way to the error state.
int Sio_Method_Sio_R_Wakeup(sio_ctrl_tbl* t) {
  // The pipe exists before the receive thread and is closed after its join.
  int rc = 0;
  if (pipe2(t->sio_pipe, O_CLOEXEC) != 0) {
    rc = Log_Errno(TID_SIO, SIO_POS_MAIN, 4, 0, errno, &stSioMain_Log);
  } else {
    // Ticks must never block Sio_Main on a full pipe.
    fcntl(t->sio_pipe[1], F_SETFL, O_NONBLOCK);
    if (pthread_create(&t->SioRecv_tid, nullptr, Sio_Recv, nullptr) != 0)
      rc = Log_Errno(TID_SIO, SIO_POS_MAIN, 4, 1, errno, &stSioMain_Log);
    else
      t->recv_started = true;
  }
  if (rc != 0) {
    uint8_t ev[EVENT_SIZE] = {};
    Error_Log_Event_Set(&stSioMain_Log, ev);
    post_self(EV_ERROR_IND, TID_SIO_RECV, ev + 4);
  }
  return rc;
}

int Sio_Method_Ctrl_Err_Ind_Send(sio_ctrl_tbl* t) {
  return send_to(peer(WIN_SLOT_CTRL), EV_ERROR_IND, TID_CTRL, t->stEvent.ucDat);
}
int Sio_Method_Ctrl_Idol_Ind_Send(sio_ctrl_tbl* t) {
  return send_to(peer(WIN_SLOT_CTRL), EV_IDOL_IND, TID_CTRL, t->stEvent.ucDat);
}
int Sio_Method_Ctrl_Term_Ans_Send(sio_ctrl_tbl* t) {
  return send_to(peer(WIN_SLOT_CTRL), EV_TERM_ANS, TID_CTRL, t->stEvent.ucDat);
}
int Sio_Method_Ind_Recv_Ind_Send(sio_ctrl_tbl* t) {
  return send_to(peer(WIN_SLOT_IND), EV_RECV_IND, TID_IND, t->stEvent.ucDat);
}

bool Sio_Recv_Runs(const sio_ctrl_tbl* t) { return t->recv_started.load(); }

// In the order of SioAct and of the guard numbers.
constexpr st_action<sio_ctrl_tbl> kSioActions[SIO_ACTS] = {
    {"Sio_Method_Reject", Sio_Method_Reject, 0},
    {"Sio_Method_Sio_S_Term_Req_Send", Sio_Method_Sio_S_Term_Req_Send, 0},
    {"Sio_Method_Sio_R_Term_Req_Send", Sio_Method_Sio_R_Term_Req_Send, 0},
    {"Sio_Method_Sio_SR_Term_Req_Send", Sio_Method_Sio_SR_Term_Req_Send, 0},
    {"Sio_Method_Sio_S_Send_Req_Send", Sio_Method_Sio_S_Send_Req_Send, 0},
    {"Sio_Method_Sio_R_Wakeup", Sio_Method_Sio_R_Wakeup, 0},
    {"Sio_Method_Ctrl_Err_Ind_Send", Sio_Method_Ctrl_Err_Ind_Send, 0},
    {"Sio_Method_Ctrl_Idol_Ind_Send", Sio_Method_Ctrl_Idol_Ind_Send, 0},
    {"Sio_Method_Ctrl_Term_Ans_Send", Sio_Method_Ctrl_Term_Ans_Send, 0},
    {"Sio_Method_Ind_Recv_Ind_Send", Sio_Method_Ind_Recv_Ind_Send, 0},
};
constexpr st_guard<sio_ctrl_tbl> kSioGuards[SIO_GUARDS] = {
    {"none", nullptr},
    {"Sio_Recv_Runs", Sio_Recv_Runs},
};
// The timer tick is handled before the matrix (power-loss supervision), so
// the table has no timer events.
const st_table<sio_ctrl_tbl> Sio_Table("Sio_Matrix", Sio_Matrix, kSioActions, kSioGuards, Sio_Finals, 0,
                                       SIO_ST_SEND_STARTING);
const st_registrar kSioTableReg(Sio_Table);

// Timer tick: after six ticks without a status frame, act as if the radio had
// asked for a suspend (0x2A 0x10), through Sio_Recv like a radio frame.
void Sio_Tick() {
  if (!Sio_PowerLoss_Tick(SuspendTimeOutCnt, ucNowLoadingFlag)) return;
  const uint8_t frame[3] = {SIO_CMD_APM, 0x10, 0x3A};
  zb410q_event ev{};
  if (Set_Recv_Data_To_Event(3, frame, ev.ucDat, pstRecvRing) != 0) return;
  if (T.sio_pipe[1] >= 0) Sio_Pipe_Write(&ev);
}

int Sio_Ev_Set() {
  const zb410q_event& e = T.stEvent;
  int ev = Sio_Ev_Map(e.ucSid, e.ucEid);
  if (ev == SIO_EV_TICK) {
    Sio_Tick();
    return -1;
  }
  if (ev == SIO_EV_IGNORE) return -1;
  if (ev == SIO_EV_UNKNOWN) {
    char msg[12];
    snprintf(msg, sizeof msg, "%02x%02x%02x%02x", e.ucEid, e.ucSeq, e.ucDid, e.ucSid);
    Log_Sw(TID_SIO, SIO_POS_MAIN, 5, 0, SIO_ID_UNKNOWN_EV, msg, &stSioMain_Log);
    return -1;
  }
  return ev;
}

void Sio_Timer_Register() {
  uint8_t dat[EVENT_PAYLOAD];
  Timer_Payload(dat, uint32_t(T.SioMain_Frame_Info.win.load()), SIO_TICK_US, TID_SIO, SIO_TIMER_ID,
                SIO_TIMER_ATTR);
  send_to(peer(WIN_SLOT_TIMER), EV_TIMER_SET_REQ, TID_TIMER, dat);
}

void Sio_MainLoop() {
  Sio_Timer_Register();
  task_rt rt;
  Task_Init(&rt, TID_SIO, T.SioMain_Frame_Info.dpy, Window(T.SioMain_Frame_Info.win.load()),
            T.pstSharedMemory);
  while (T.bState < SIO_ST_END) {
    zb410q_event ev;
    int got = Task_Next(&rt, &ev);
    if (got == TASK_ERROR) {
      Log_Errno(TID_SIO, SIO_POS_MAIN, 6, 1, errno, &stSioMain_Log);
      Task_Sleep_Ms(10);
      continue;
    }
    if (got != TASK_EVENT) continue;
    T.stEvent = ev;
    int e = Sio_Ev_Set();
    if (e < 0) continue;
    T.bEvent = int16_t(e);
    int rc = 0;
    if (Sio_Table.Step(&T, &T.bState, e, &rc) != 0) {
      Log_Sw(TID_SIO, SIO_POS_MAIN, 6, 0, LOG_ID_RANGE, "matrix", &stSioMain_Log);
      continue;
    }
    if (rc != 0) T.bRes |= 1;
    T.stEvent = ev;  // actions may use the record as their output buffer
  }
}

void Sio_Shutdown_Sync() {
  if (T.recv_started) {
    if (pthread_join(T.SioRecv_tid, nullptr) != 0) {
      Log_Errno(TID_SIO, SIO_POS_MAIN, 7, 0, errno, &stSioMain_Log);
      Sio_Err_Ind_Send();
      T.bRes |= 1;
    }
    T.recv_started = false;
  }
  if (T.send_started) {
    if (pthread_join(T.SioSend_tid, nullptr) != 0) {
      Log_Errno(TID_SIO, SIO_POS_MAIN, 7, 1, errno, &stSioMain_Log);
      Sio_Err_Ind_Send();
      T.bRes |= 1;
    }
    T.send_started = false;
  }
  for (int& fd : T.sio_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}
}  // namespace

int Sio_Pipe_Write(const zb410q_event* ev) {
  int fd = T.sio_pipe[1];
  if (fd < 0) return Log_Sw(TID_SIO, SIO_POS_MAIN, 8, 0, LOG_ID_RANGE, "no pipe", &stSioMain_Log);
  ssize_t w;
  do {
    w = write(fd, ev, EVENT_SIZE);
  } while (w < 0 && errno == EINTR);
  if (w != EVENT_SIZE) return Log_Errno(TID_SIO, SIO_POS_MAIN, 8, 1, w < 0 ? errno : EIO, &stSioMain_Log);
  return 0;
}

void* Sio_Main_Impl(void*) {
  if (XInitThreads() == 0) {
    fprintf(stderr, "[Sio_Main]XInitThreads ERROR\n");
    return reinterpret_cast<void*>(uintptr_t(1));
  }
  if (Sio_Init() != 0) {
    print_error(stSioMain_Log);
    T.bRes |= 1;
  }
  // Step 0: window and process-directory entry.
  if (Sio_Window_Open() != 0) {
    print_error(stSioMain_Log);
    Sio_Term();
    return reinterpret_cast<void*>(uintptr_t(1));
  }
  T.bMainStep = 1;
  if (T.bRes != 0) {
    Sio_Err_Ind_Send();
    T.bState = SIO_ST_ERROR;
    T.bMainStep = 3;
  }
  // Step 1: the port.
  if (T.bMainStep == 1) {
    Sio_Port_Init(&stSiotbl);
    if (Sio_Port_Open(&stSiotbl) != 0) {
      memset(&stSioMain_Log, 0, sizeof stSioMain_Log);
      Error_Log_Set(TID_SIO, SIO_POS_MAIN, 1, 2, LOG_ID_SYSTEM, &stSioMain_Log);
      Sio_Err_Ind_Send();
      T.bRes |= 1;
      T.bState = SIO_ST_ERROR;
      T.bMainStep = 3;
    } else {
      T.bMainStep = 2;
    }
  }
  // Step 2: the sender (the receiver follows once the sender is idle).
  if (T.bMainStep == 2) {
    if (Sio_Send_Wakeup() != 0) {
      Sio_Err_Ind_Send();
      T.bRes |= 1;
      T.bState = SIO_ST_ERROR;
    }
    T.bMainStep = 3;
  }
  Sio_MainLoop();
  T.bMainStep = 4;
  Sio_Shutdown_Sync();
  T.bMainStep = 5;
  if (Sio_Port_Close(&stSiotbl) != 0) T.bRes |= 1;
  T.bMainStep = 6;
  Display* dpy = T.SioMain_Frame_Info.dpy;
  XFlush(dpy);
  XDestroyWindow(dpy, Window(T.SioMain_Frame_Info.win.load()));
  XCloseDisplay(dpy);
  T.SioMain_Frame_Info.dpy = nullptr;
  T.bMainStep = 999;
  Sio_Term();
  return reinterpret_cast<void*>(uintptr_t(T.bRes));
}
