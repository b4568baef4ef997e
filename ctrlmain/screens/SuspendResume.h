// Suspend and resume of the unit as a small state machine.  The pure part
// decides; the display manager executes the effects (the screens' suspend
// work, the console switch and the suspend through platform/Power.h) with
// ucSuspendDoneFlag set, so that the serial receive handler leaves the port
// alone meanwhile.
#pragma once
#include <cstdint>

#include "ctrlmain/screens/ScreenDispatch.h"

enum SuspPhase : uint8_t {
  SUSP_RUNNING = 0,   // normal operation
  SUSP_SUSPENDED,     // suspended (or back from it), resume pending at the next sync
};
struct SuspendCtl {
  SuspPhase phase = SUSP_RUNNING;
  uint8_t ucRejumeReq = 0;   // 1 while a resume is pending
  uint32_t suspends = 0, resumes = 0;
};

enum : int { SUSP_REQ_SUSPEND = 1, SUSP_REQ_RESUME = 2 };

// Ind_Disp_Suspend_Rejume_Setting: which 1 on the suspend frame (0x2A, ident
// 0x10), 2 at the synchronising status frame (cmd must be 0x02).  Returns 0,
// or 1 after a logged error (a second suspend while one is pending is still
// carried out and reported; a resume for another command is refused).
int Ind_Disp_Suspend_Rejume_Setting(SuspendCtl* s, ScreenCtl* c, int which, uint8_t cmd,
                                    EffectList* fx);
