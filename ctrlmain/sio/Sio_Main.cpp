// Sio_Main: the serial link's control thread.  Starts the send thread, then
// the receive thread, reports idle to the controller, and from then on runs
// every event through Sio_Matrix: send requests go to Sio_Send, receive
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
  T.next_override = SIO_NO_OVERRIDE;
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
  T.send_started = true;
  return 0;
}

// ---- matrix actions (each 0, or 1 after a report) ----
int Sio_Method_Reject() { return 0; }

int Sio_Method_Sio_S_Term_Req_Send() {
  uint8_t zero[EVENT_PAYLOAD] = {};
  return send_to(T.SioSend_Frame_Info.win, EV_TERM_REQ, TID_SIO_SEND, zero);
}

int Sio_Method_Sio_R_Term_Req_Send() {
  zb410q_event ev = Event_Make(EV_TERM_REQ, 0, TID_SIO_RECV, TID_SIO);
  return Sio_Pipe_Write(&ev);
}

int Sio_Method_Sio_SR_Term_Req_Send() {
  if (T.recv_started) {
    T.next_override = SIO_ST_STOP_RECV;
    return Sio_Method_Sio_R_Term_Req_Send();
  }
  if (T.send_started) {
    T.next_override = SIO_ST_STOP_SEND;
    return Sio_Method_Sio_S_Term_Req_Send();
  }
  T.next_override = SIO_ST_END;
  return send_to(peer(WIN_SLOT_CTRL), EV_TERM_ANS, TID_CTRL, T.stEvent.ucDat);
}

int Sio_Method_Sio_S_Send_Req_Send() {
  if (!T.send_started) return 0;  // no sender: the request goes nowhere
  return send_to(T.SioSend_Frame_Info.win, EV_SEND_REQ, TID_SIO_SEND, T.stEvent.ucDat);
}

int Sio_Method_Sio_R_Wakeup() {
  // The pipe exists before the receive thread and is closed after its join.
  if (pipe2(T.sio_pipe, O_CLOEXEC) != 0) {
    Log_Errno(TID_SIO, SIO_POS_MAIN, 4, 0, errno, &stSioMain_Log);
    Sio_Err_Ind_Send();
    T.next_override = SIO_ST_ERROR;
    return 1;
  }
  // Ticks must never block Sio_Main on a full pipe.
  fcntl(T.sio_pipe[1], F_SETFL, O_NONBLOCK);
  if (pthread_create(&T.SioRecv_tid, nullptr, Sio_Recv, nullptr) != 0) {
    Log_Errno(TID_SIO, SIO_POS_MAIN, 4, 1, errno, &stSioMain_Log);
    Sio_Err_Ind_Send();
    T.next_override = SIO_ST_ERROR;
    return 1;
  }
  T.recv_started = true;
  return 0;
}

int Sio_Method_Ctrl_Err_Ind_Send() {
  return send_to(peer(WIN_SLOT_CTRL), EV_ERROR_IND, TID_CTRL, T.stEvent.ucDat);
}
int Sio_Method_Ctrl_Idol_Ind_Send() {
  return send_to(peer(WIN_SLOT_CTRL), EV_IDOL_IND, TID_CTRL, T.stEvent.ucDat);
}
int Sio_Method_Ctrl_Term_Ans_Send() {
  return send_to(peer(WIN_SLOT_CTRL), EV_TERM_ANS, TID_CTRL, T.stEvent.ucDat);
}
int Sio_Method_Ind_Recv_Ind_Send() {
  return send_to(peer(WIN_SLOT_IND), EV_RECV_IND, TID_IND, T.stEvent.ucDat);
}

using SioMethod = int (*)();
constexpr SioMethod kMethods[SIO_ACTS] = {
    Sio_Method_Reject,
    Sio_Method_Sio_S_Term_Req_Send,
    Sio_Method_Sio_R_Term_Req_Send,
    Sio_Method_Sio_SR_Term_Req_Send,
    Sio_Method_Sio_S_Send_Req_Send,
    Sio_Method_Sio_R_Wakeup,
    Sio_Method_Ctrl_Err_Ind_Send,
    Sio_Method_Ctrl_Idol_Ind_Send,
    Sio_Method_Ctrl_Term_Ans_Send,
    Sio_Method_Ind_Recv_Ind_Send,
};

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
  Display* dpy = T.SioMain_Frame_Info.dpy;
  while (T.bState < SIO_ST_END) {
    XNextEvent(dpy, &T.stXevent);
    if (T.stXevent.type != ClientMessage) continue;
    uint8_t raw[EVENT_SIZE];
    if (ApiClient_Event_Recv(&T.stXevent, raw) != 0) continue;
    memcpy(&T.stEvent, raw, EVENT_SIZE);
    int ev = Sio_Ev_Set();
    if (ev < 0) continue;
    const SioCell* cell = Sio_Cell(T.bState, ev);
    if (!cell) {
      Log_Sw(TID_SIO, SIO_POS_MAIN, 6, 0, LOG_ID_RANGE, "matrix", &stSioMain_Log);
      continue;
    }
    T.bEvent = int16_t(ev);
    zb410q_event keep = T.stEvent;
    T.next_override = SIO_NO_OVERRIDE;
    int act = cell->act < SIO_ACTS ? int(cell->act) : int(SIO_ACT_REJECT);
    if (kMethods[act]() != 0) T.bRes |= 1;
    T.stEvent = keep;
    if (T.next_override != SIO_NO_OVERRIDE) T.bState = T.next_override;
    else if (cell->next != SIO_KEEP) T.bState = cell->next;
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
