// Sio_Recv: owns the port's input.  One poll loop waits on the port, the pipe
// from Sio_Main and the time-out of the frame being received; bytes go through
// the frame cutter and each complete frame is sent to Sio_Main as a receive
// indication (inline up to 12 bytes, else through the receive ring).  No
// signal handler takes part: every X call and file write happens here, in
// ordinary thread context.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/Clock.h"
#include "common/ClientEvent.h"
#include "common/Event_Com.h"
#include "common/SDebug.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/sio/Sio.h"
#include "ctrlmain/sio/Sio_Cutter.h"
#include "ctrlmain/sio/Sio_Matrix.h"

namespace {
zb410q_log stSioRecv_Log;

int send_main(Display* dpy, uint8_t eid, const uint8_t* dat16) {
  uint8_t zero[EVENT_PAYLOAD] = {};
  uint8_t seq = 0;
  return ApiClient_Event_Send(dpy, Window(stSioctrltbl.SioMain_Frame_Info.win.load()), eid, &seq,
                              TID_SIO, TID_SIO_RECV, dat16 ? dat16 : zero);
}

class RecvSink : public SioCutterSink {
 public:
  RecvSink(Display* dpy, sdebug_tbl* trace) : dpy_(dpy), trace_(trace) {}

  void Sio_Frame(const uint8_t* frame, int len) override {
    uint8_t dat[EVENT_PAYLOAD];
    if (Set_Recv_Data_To_Event(len, frame, dat, pstRecvRing) != 0) {
      Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 2, 0, LOG_ID_FOLLOW, "recv ring", &stSioRecv_Log);
      return;
    }
    if (send_main(dpy_, EV_RECV_IND, dat) != 0)
      Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 2, 1, LOG_ID_FOLLOW, "recv ind", &stSioRecv_Log);
  }

  void Sio_Head(uint8_t cmd) override { Sio_PowerLoss_Head(cmd, SuspendTimeOutCnt, ucNowLoadingFlag); }

  void Sio_Fault(SioFault f, uint8_t a, uint8_t b) override {
    char msg[12];
    switch (f) {
      case SioFault::Timeout:
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 0, SIO_ID_TIMEOUT, "timeout", &stSioRecv_Log);
        flush();
        break;
      case SioFault::Framing:
        snprintf(msg, sizeof msg, "%02x", a);
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 1, SIO_ID_FRAME, msg, &stSioRecv_Log);
        flush();
        reset();
        break;
      case SioFault::Checksum:
        snprintf(msg, sizeof msg, "%02x:%02x", a, b);
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 2, SIO_ID_FRAME, msg, &stSioRecv_Log);
        flush();
        reset();
        break;
      case SioFault::LineError:
        reset();
        break;
    }
  }

  int resets = 0;

 private:
  void flush() {
    if (stSiotbl.fd >= 0) tcflush(stSiotbl.fd, TCIFLUSH);
  }
  void reset() {
    ++resets;
    if (Serial_Close_Open(&stSiotbl) != 0)
      Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 3, 3, LOG_ID_FOLLOW, "reopen", &stSioRecv_Log);
  }
  Display* dpy_;
  sdebug_tbl* trace_;
};

// Reads one 20-byte record; false when none could be read whole.
bool read_record(int fd, zb410q_event* ev) {
  uint8_t* p = reinterpret_cast<uint8_t*>(ev);
  int got = 0;
  while (got < EVENT_SIZE) {
    ssize_t r = read(fd, p + got, size_t(EVENT_SIZE - got));
    if (r > 0) {
      got += int(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
  return true;
}

void Sio_R_MainLoop(Display* dpy, sdebug_tbl* trace) {
  auto cutter = std::make_unique<SioCutter>();
  RecvSink sink(dpy, trace);
  const int pipe_rd = stSioctrltbl.sio_pipe[0];
  int64_t port_rest_until = 0;  // after a hang-up, leave the port alone a while
  uint8_t chunk[SIO_READ_CHUNK];
  for (;;) {
    int64_t now = Mono_Ms();
    bool suspended = ucSuspendDoneFlag.load() != 0;
    bool use_port = !suspended && stSiotbl.fd >= 0 && now >= port_rest_until;
    struct pollfd fds[2] = {{pipe_rd, POLLIN, 0}, {use_port ? stSiotbl.fd : -1, POLLIN, 0}};
    int timeout = -1;
    int64_t d = cutter->Deadline();
    if (d >= 0) timeout = int(std::max<int64_t>(0, d - now));
    if (!use_port) timeout = timeout < 0 ? 50 : std::min(timeout, 50);
    int r = poll(fds, 2, timeout);
    if (r < 0 && errno != EINTR) {
      Log_Errno(TID_SIO_RECV, SIO_POS_RECV, 1, 0, errno, &stSioRecv_Log);
      usleep(10 * 1000);
    }
    now = Mono_Ms();
    // While the unit is suspended the bytes stay in the port.
    if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && ucSuspendDoneFlag.load() == 0) {
      ssize_t n = read(stSiotbl.fd, chunk, sizeof chunk);
      if (n > 0) {
        const char* what = nullptr;
        bool line = Serial_icount_Get_Check(&stSiotbl, &what) != 0;
        if (line) {
          char cap[32];
          snprintf(cap, sizeof cap, "Line %s", what ? what : "?");
          SDebug(trace, cap);
        }
        cutter->Feed(chunk, int(n), now, sink, line);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // The far end hung up (a pty whose master is closed): try again later.
        port_rest_until = now + 100;
      }
    }
    cutter->Poll(now, sink);
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
      zb410q_event ev;
      if (!read_record(pipe_rd, &ev)) {
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 1, 1, LOG_ID_FOLLOW, "pipe", &stSioRecv_Log);
        usleep(10 * 1000);
        continue;
      }
      if (ev.ucEid == EV_TERM_REQ && ev.ucSid == TID_SIO) break;
      // A frame placed by Sio_Main (the synthesised suspend frame).
      if (send_main(dpy, EV_RECV_IND, ev.ucDat) != 0)
        Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 2, 2, LOG_ID_FOLLOW, "recv ind", &stSioRecv_Log);
    }
  }
}
}  // namespace

void* Sio_Recv(void*) {
  memset(&stSioRecv_Log, 0, sizeof stSioRecv_Log);
  sdebug_tbl trace{};
  SDebug_Init_Dir(&trace, stSioctrltbl.cCurrent, "Sio_RecvFe");
  SDebug(&trace, "Wake Up");
  uintptr_t res = 0;
  Display* dpy = nullptr;
  Window w = None;
  if (XInitThreads() == 0) {
    fprintf(stderr, "[Sio_Recv]XInitThreads ERROR\n");
    res = 1;
  } else if (!(dpy = XOpenDisplay(nullptr))) {
    Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 0, 0, LOG_ID_XLIB, "display", &stSioRecv_Log);
    res = 1;
  } else if ((w = ApiClient_Window_Create(dpy)) == None) {
    Log_Sw(TID_SIO_RECV, SIO_POS_RECV, 0, 1, LOG_ID_XLIB, "window", &stSioRecv_Log);
    uint8_t ev[EVENT_SIZE] = {};
    Error_Log_Event_Set(&stSioRecv_Log, ev);
    send_main(dpy, EV_ERROR_IND, ev + 4);
    res = 1;
  }
  if (res == 0) {
    XStoreName(dpy, w, "Sio_Recv");
    stSioctrltbl.SioRecv_Frame_Info.dpy = dpy;
    stSioctrltbl.SioRecv_Frame_Info.win = w;
    send_main(dpy, EV_IDOL_IND, nullptr);
    Sio_R_MainLoop(dpy, &trace);
    send_main(dpy, EV_TERM_ANS, nullptr);
    XDestroyWindow(dpy, w);
  } else {
    // Sio_Main still waits for the termination answer; keep reading the pipe
    // so that the stop sequence completes.
    zb410q_event ev;
    while (read_record(stSioctrltbl.sio_pipe[0], &ev))
      if (ev.ucEid == EV_TERM_REQ && ev.ucSid == TID_SIO) break;
  }
  if (dpy) XCloseDisplay(dpy);
  stSioctrltbl.SioRecv_Frame_Info.dpy = nullptr;
  SDebug(&trace, "Term");
  SDebug_Term(&trace);
  return reinterpret_cast<void*>(res);
}
