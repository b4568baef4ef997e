// What the two logo programs share: the process directory, the 800x480
// picture window, and a wait loop over the X connection and a one-shot
// CLOCK_MONOTONIC timerfd.  The timer's expiry becomes the program's own
// EV_TIMEOUT event, sent to its window from the loop (never from a signal
// handler), so it arrives like every other bus event.
#pragma once
#include <X11/Xlib.h>
#include <X11/xpm.h>

#include <cstdint>

#include "common/Event.h"
#include "common/Log.h"
#include "common/SharedMemio.h"

constexpr int LOGO_SAFETY_S = 60;  // the logos' own supervision

struct logo_prog {
  const char* name;        // "OpeningRogo" / "EndingRogo" (start-up failure text)
  const char* title;       // window and icon name: "Opening" / "Ending"
  uint8_t tid;             // own task id
  int slot;                // own directory slot
  Display* M_Disp = nullptr;
  Window win = 0;
  GC gc = nullptr;
  Pixmap pix = 0;
  XpmAttributes xpm_attr{};
  int x = 0, y = 10, width = 800, height = 480;
  char cCwd[257] = {0};
  shmtbl shm{};
  sharedmemorywintbl* dir = nullptr;
  int tfd = -1;
  double time_scale = 1.0;
  int exit_code = 0;
  zb410q_log log{};
};

// Logs a failure of this program (ucPos0 0) and marks the exit code.
void Logo_Log(logo_prog* p, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err = 0);
// getcwd, system table, process directory, time scale, timerfd.  1 on failure.
int Logo_Init(logo_prog* p);
// Opens the display, creates, registers and maps the window, and draws the
// picture (XPM data).  1 on failure.
int Logo_Window(logo_prog* p, char** xpm);
// The controller's window from slot 1; 0 when it has not registered.
Window Logo_Ctrl_Window(const logo_prog* p);
int Logo_Send(logo_prog* p, Window to, uint8_t eid, uint8_t did);
int Logo_Timer_Set(logo_prog* p, int seconds);
int Logo_Timer_Cancel(logo_prog* p);
// Waits for the next bus event, repainting on Expose and turning the timer's
// expiry into the own timeout event.
void Logo_Next_Event(logo_prog* p, zb410q_event* ev);
// Frees the picture and the GC (the window stays until the caller or the
// server removes it).
void Logo_Free_Picture(logo_prog* p);
// Detaches the process directory and closes the timer.
int Logo_Detach(logo_prog* p);
