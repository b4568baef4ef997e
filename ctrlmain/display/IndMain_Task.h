// The display manager's own table (stIndTbl): what IndMain keeps between
// events.  Only the IndMain thread touches it; the drawing threads see the
// published copy (IndRuntime).
#pragma once
#include <pthread.h>

#include "common/Event.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndRuntime.h"

struct IndTask {
  int16_t bState = IND_ST_FULL_STARTING;
  int16_t bEvent = 0;
  Display* dpy = nullptr;
  Window win = 0;
  pthread_t th[AREA_COUNT]{};
  bool started[AREA_COUNT]{};
  zb410q_event ev{};
  shmtbl shmreq{};
  sharedmemorywintbl* shm = nullptr;
  uint8_t ucSelf_Stat[5]{};
  char cwd[256]{};
  Settings settings{};
  uint8_t ucSyncStat = 0;   // 0 before the version frame, 1 after it, 2 synchronised
  uint8_t ucRejumeReq = 0;
  uint8_t memch_menu_cmd = 0;
  uint8_t ucEffCmd = 0;     // effective command of the current frame
  int16_t bScreenState = 0;
  CaptureThrottle capture;
  IndPicture work;          // IndMain's working copy of the tables
  uint8_t frame[2360]{};    // receive work buffer
  int frame_len = 0;
};

// The running display manager (null when none); for diagnostics and tests.
extern IndTask* g_ind_task;

// Decodes one radio frame (receive indication) and tells the areas to redraw.
int IndMain_Data_Anl(IndTask* t, const zb410q_event& ev);
