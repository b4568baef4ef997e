// What the tasks of the main program share: the two ring buffers and the
// entry points the controller starts by name.
#pragma once
#include <pthread.h>
#include <X11/Xlib.h>

#include "common/Event.h"
#include "common/RingBuff.h"

// Send requests towards the serial link, receive indications towards the
// display manager.  Allocated by the controller before any thread starts.
extern zb410q_RingBuff* pstSendRing;
extern zb410q_RingBuff* pstRecvRing;

// Thread start routines (no argument).
void* IndMain(void* arg);
// The controller, before it sends the display manager its termination
// request: the request also holds when IndMain's window is not known yet
// (IndMain looks at it once its window is in the process directory).
void IndMain_Stop_Request();
void* Sio_Main(void* arg);

// GPS task (started once the display manager has answered its status request).
int GPS_Table_Init(const char* cwd);
int GPS_WakeUp(const char* cwd, pthread_t* th);
int GPS_Shutdown_Sync(Display* dpy, Window ctrl_win, zb410q_event* ev, const char* cwd, pthread_t th);

// Reference-database import from the card, at start.
int SystemFile_Update_from_FrontCF();
