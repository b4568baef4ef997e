// Bus events as X ClientMessage events (format 8, 20 data bytes).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "common/Event.h"

// Sends the event to the window and flushes.  0 sent, 1 failed.
int ApiClient_Event_Send(Display* dpy, Window win, uint8_t eid, const uint8_t* seq, uint8_t did,
                         uint8_t sid, const uint8_t* dat16);
// Same, from a prepared event.
int ApiClient_Event_SendEv(Display* dpy, Window win, const zb410q_event& ev);
// Copies the 20 data bytes of a received ClientMessage into dst20.  1 when the
// event was not sent by a client (send_event 0).
int ApiClient_Event_Recv(const XEvent* xev, uint8_t* dst20);

// Creates the task's event window (unmapped, 1x1 child of the root) with
// ExposureMask selected.  Returns None on failure.
Window ApiClient_Window_Create(Display* dpy);
