/*
 * Carries bus events over X: the sender packs the 20-byte event into the data bytes of a
 * ClientMessage sent to a task's window, and the receiver copies those bytes back out. Each helper
 * reports failure in the error log under TID_LOG_EVENT, with a position byte naming the helper,
 * and returns 1 or None. ApiClient_Window_Create makes the window such events are sent to.
 */
#include "common/ClientEvent.h"

#include <unistd.h>

#include <cstring>

#include "common/Log.h"

namespace {
// After POS_SEND the log's detail byte is 1 for a missing display or window and 0 when XSendEvent
// fails.
enum : uint8_t { POS0 = 0x01, POS_SEND = 1, POS_RECV = 2, POS_WIN = 3 };
}

int ApiClient_Event_Send(Display* dpy, Window win, uint8_t eid, const uint8_t* seq, uint8_t did,
                         uint8_t sid, const uint8_t* dat16) {
  zb410q_event ev{};
  ev.ucEid = eid;
  // A null seq sends 0; a null dat16 leaves the payload zeroed.
  ev.ucSeq = seq ? *seq : 0;
  ev.ucDid = did;
  ev.ucSid = sid;
  if (dat16) memcpy(ev.ucDat, dat16, EVENT_PAYLOAD);
  return ApiClient_Event_SendEv(dpy, win, ev);
}

int ApiClient_Event_SendEv(Display* dpy, Window win, const zb410q_event& ev) {
  if (!dpy || win == None) {
    zb410q_log rec{};
    char cwd[256];
    if (getcwd(cwd, sizeof cwd)) Error_Log_Write(cwd, TID_LOG_EVENT, POS0, POS_SEND, 1, LOG_ID_XLIB, &rec);
    return 1;
  }
  XEvent xev;
  memset(&xev, 0, sizeof xev);
  xev.xclient.type = ClientMessage;
  xev.xclient.send_event = True;
  xev.xclient.display = dpy;
  xev.xclient.window = win;
  xev.xclient.message_type = None;
  xev.xclient.format = 8;
  // The whole event fills the 20 data bytes of a format-8 ClientMessage; message_type is None.
  memcpy(xev.xclient.data.b, &ev, EVENT_SIZE);
  // With propagate False, the event goes to clients that selected ExposureMask on the window, the
  // mask ApiClient_Window_Create selects.
  Status st = XSendEvent(dpy, win, False, ExposureMask, &xev);
  if (st == 0) {
    zb410q_log rec{};
    rec.stErrDetail.ucAny[0] = uint8_t(st);
    char cwd[256];
    if (getcwd(cwd, sizeof cwd)) Error_Log_Write(cwd, TID_LOG_EVENT, POS0, POS_SEND, 0, LOG_ID_XLIB, &rec);
    return 1;
  }
  // Flushes so the event leaves now rather than with the next request.
  XFlush(dpy);
  return 0;
}

int ApiClient_Event_Recv(const XEvent* xev, uint8_t* dst20) {
  // Accepts only events with send_event set; the type is not checked, so callers filter
  // ClientMessage first.
  if (!xev || !xev->xclient.send_event) {
    zb410q_log rec{};
    char cwd[256];
    if (getcwd(cwd, sizeof cwd)) Error_Log_Write(cwd, TID_LOG_EVENT, POS0, POS_RECV, 0, LOG_ID_XLIB, &rec);
    return 1;
  }
  memcpy(dst20, xev->xclient.data.b, EVENT_SIZE);
  return 0;
}

Window ApiClient_Window_Create(Display* dpy) {
  Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  if (w == None) {
    zb410q_log rec{};
    char cwd[256];
    if (getcwd(cwd, sizeof cwd)) Error_Log_Write(cwd, TID_LOG_EVENT, POS0, POS_WIN, 0, LOG_ID_XLIB, &rec);
    return None;
  }
  XSelectInput(dpy, w, ExposureMask);
  XFlush(dpy);
  return w;
}
