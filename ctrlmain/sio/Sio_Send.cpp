// Sio_Send: writes the frames the display threads ask for.  The body comes
// from the event (inline or from the send ring), the checksum is appended and
// the frame written; a failed or short write is retried up to 10 times, 100 ms
// apart, continuing with the bytes not yet written.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/ClientEvent.h"
#include "common/Event_Com.h"
#include "common/TaskRuntime.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/sio/Sio.h"

namespace {
zb410q_log stSioSend_Log;

int send_main(Display* dpy, uint8_t eid) {
  uint8_t zero[EVENT_PAYLOAD] = {};
  uint8_t seq = 0;
  return ApiClient_Event_Send(dpy, Window(stSioctrltbl.SioMain_Frame_Info.win.load()), eid, &seq,
                              TID_SIO, TID_SIO_SEND, zero);
}

// Writes len bytes; false after 10 failed attempts.
bool write_frame(sio_port_tbl* p, const uint8_t* f, int len, int* err) {
  int done = 0;
  *err = 0;
  for (int attempt = 0; attempt < 10 && done < len; ++attempt) {
    if (attempt > 0) {
      // Wait up to 100 ms for room in the port.
      int fd;
      {
        std::lock_guard<std::mutex> g(p->lock);
        fd = p->fd;
      }
      struct pollfd pfd = {fd, POLLOUT, 0};
      if (fd < 0 || poll(&pfd, 1, 100) < 0) usleep(100 * 1000);
    }
    std::lock_guard<std::mutex> g(p->lock);
    if (p->fd < 0) {
      *err = EBADF;
      continue;
    }
    // Write until the port stops taking bytes; only that counts as an attempt.
    while (done < len) {
      ssize_t w = write(p->fd, f + done, size_t(len - done));
      if (w > 0) {
        done += int(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      *err = w < 0 ? errno : EIO;
      break;
    }
  }
  return done == len;
}
}  // namespace

int Sio_S_Data_Send(sio_port_tbl* p, const zb410q_event* ev) {
  int len = 0;
  if (Get_Send_Data_To_Buff(ev->ucDat, pstSendRing, &len, p->ucSendBuff, SIO_SEND_BUFF - 1) != 0 ||
      len < 1)
    return Log_Sw(TID_SIO_SEND, SIO_POS_SEND, 1, 0, LOG_ID_FOLLOW, "body", &stSioSend_Log);
  p->bSendLen = int16_t(len);
  Sio_BCC_Create(len, p->ucSendBuff, &p->ucSendBuff[len]);
  int err = 0;
  if (!write_frame(p, p->ucSendBuff, len + 1, &err))
    return Log_Errno(TID_SIO_SEND, SIO_POS_SEND, 1, 1, err ? err : EIO, &stSioSend_Log);
  // The unit has started a menu or memory load into the radio: hold the
  // power-loss count off while the radio is busy with it.
  if (p->ucSendBuff[0] == SIO_CMD_MEM_LOAD || p->ucSendBuff[0] == SIO_CMD_MENU_LOAD) ucNowLoadingFlag = 10;
  return 0;
}

void* Sio_Send(void*) {
  uintptr_t res = 0;
  memset(&stSioSend_Log, 0, sizeof stSioSend_Log);
  if (XInitThreads() == 0) {
    fprintf(stderr, "[Sio_Send]XInitThreads ERROR\n");
    return reinterpret_cast<void*>(uintptr_t(1));
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    Log_Sw(TID_SIO_SEND, SIO_POS_SEND, 0, 0, LOG_ID_XLIB, "display", &stSioSend_Log);
    return reinterpret_cast<void*>(uintptr_t(1));
  }
  Window w = ApiClient_Window_Create(dpy);
  if (w == None) {
    // Tell Sio_Main through a window-less path is impossible; report and end.
    Log_Sw(TID_SIO_SEND, SIO_POS_SEND, 0, 1, LOG_ID_XLIB, "window", &stSioSend_Log);
    send_main(dpy, EV_ERROR_IND);
    XCloseDisplay(dpy);
    return reinterpret_cast<void*>(uintptr_t(1));
  }
  XStoreName(dpy, w, "Sio_Send");
  stSioctrltbl.SioSend_Frame_Info.dpy = dpy;
  stSioctrltbl.SioSend_Frame_Info.win = w;
  send_main(dpy, EV_IDOL_IND);

  task_rt rt;
  Task_Init(&rt, TID_SIO_SEND, dpy, w, nullptr);
  for (;;) {
    zb410q_event ev;
    int got = Task_Next(&rt, &ev);
    if (got == TASK_ERROR) {
      Log_Errno(TID_SIO_SEND, SIO_POS_SEND, 2, 1, errno, &stSioSend_Log);
      Task_Sleep_Ms(10);
      continue;
    }
    if (got != TASK_EVENT) continue;
    if (ev.ucEid == EV_TERM_REQ && ev.ucSid == TID_SIO) break;
    if (ev.ucEid == EV_SEND_REQ && ev.ucSid == TID_SIO) {
      if (Sio_S_Data_Send(&stSiotbl, &ev) != 0) res |= 1;
      continue;
    }
    char msg[12];
    snprintf(msg, sizeof msg, "%02x%02x%02x%02x", ev.ucEid, ev.ucSeq, ev.ucDid, ev.ucSid);
    Log_Sw(TID_SIO_SEND, SIO_POS_SEND, 2, 0, SIO_ID_UNKNOWN_EV, msg, &stSioSend_Log);
  }
  send_main(dpy, EV_TERM_ANS);
  XDestroyWindow(dpy, w);
  XCloseDisplay(dpy);
  stSioctrltbl.SioSend_Frame_Info.dpy = nullptr;
  return reinterpret_cast<void*>(res);
}
