// What the two logo programs share: the process directory, the 800x480
// picture window, and the loop of the task runtime (common/TaskRuntime.h)
// over their matrices (LogoMatrix.cpp): the one-shot safety timer arrives as
// the program's own EV_TIMEOUT event, Expose repaints from the pixmap, and a
// periodic look at the controller's process turns its loss into an event.
#pragma once
#include <X11/Xlib.h>
#include <X11/xpm.h>

#include <cstdint>

#include "common/Event.h"
#include "common/Log.h"
#include "common/SharedMemio.h"
#include "common/StateTable.h"
#include "common/TaskRuntime.h"

constexpr int LOGO_SAFETY_S = 60;       // the logos' own supervision
constexpr long LOGO_PEER_CHECK_MS = 500;  // how often the controller's process is looked at

// The logos' matrices share their events and their one waiting state.
enum : int16_t { LST_WAITING = 0, LOGO_STATES = 1, LST_ENDED = 99 };
enum : int16_t {
  LEV_CTRL_MSG = 0,    // the awaited message from the controller (terminate request / answer)
  LEV_TIMEOUT = 1,     // the own safety timeout
  LEV_CTRL_GONE = 2,   // the controller's process has ended
  LOGO_EVENTS = 3,
};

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
  task_rt rt;
  double time_scale = 1.0;
  int exit_code = 0;
  zb410q_log log{};
  int16_t bState = LST_WAITING;
  uint8_t unexpected_ident = 0x48;  // ident of the log line for an unexpected event
  bool term_req = false;            // Opening_Term_Req_Flag
  bool answered = false;            // the ending logo got the controller's answer
  bool ctrl_gone = false;
};

extern const st_table<logo_prog> Opening_Table;
extern const st_table<logo_prog> Ending_Table;

// Logs a failure of this program (ucPos0 0) and marks the exit code.
void Logo_Log(logo_prog* p, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg, int err = 0);
// getcwd, system table, process directory, time scale.  1 on failure.
int Logo_Init(logo_prog* p);
// Opens the display, creates, registers and maps the window, and draws the
// picture (XPM data).  1 on failure.
int Logo_Window(logo_prog* p, char** xpm);
// The controller's window from slot 1; 0 when it has not registered.
Window Logo_Ctrl_Window(const logo_prog* p);
int Logo_Send(logo_prog* p, Window to, uint8_t eid, uint8_t did);
int Logo_Timer_Set(logo_prog* p, int seconds);
int Logo_Timer_Cancel(logo_prog* p);
// Runs the program's matrix until it reaches LST_ENDED: bus events and the
// own timeout through the map (others are logged and ignored), Expose
// repainted, and the controller's loss as LEV_CTRL_GONE.
void Logo_Run(logo_prog* p, const st_table<logo_prog>& table, const task_evmap* map, size_t rows);
// The event maps of the two programs.
extern const task_evmap Opening_EvMap[2];
extern const task_evmap Ending_EvMap[2];
// Frees the picture and the GC (the window stays until the caller or the
// server removes it).
void Logo_Free_Picture(logo_prog* p);
// Detaches the process directory and disarms the timer.
int Logo_Detach(logo_prog* p);
