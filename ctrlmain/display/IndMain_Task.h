// The display manager's own table (stIndTbl): what IndMain keeps between
// events.  Only the IndMain thread touches it; the drawing threads see the
// published copy (IndRuntime).
#pragma once
#include <pthread.h>

#include "common/Event.h"
#include "common/SDebug.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/screens/ScreenDispatch.h"
#include "ctrlmain/screens/SuspendResume.h"
#include "platform/Power.h"

struct IndTask {
  int16_t bState = IND_ST_FULL_STARTING;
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
  uint8_t memch_menu_cmd = 0;
  uint8_t ucEffCmd = 0;     // effective command of the current frame
  CaptureThrottle capture;
  ScreenCtl scr;            // screen logic: scr.bScreenMode is the one mode word
  SuspendCtl susp;          // suspend and resume
  PowerConf power;          // console switch and suspend (Platform.conf power.*)
  sdebug_tbl trace{};       // SD_IndMain.sdlog: each mode-word change
  sdebug_tbl recv_trace{};  // SD_IndRecv.sdlog: each fetched frame (trace.recv = 1)
  uint32_t traced_mode = 0xFFFFFFFFu;
  uint8_t traced_flag = 0xFF;
  IndPicture work;          // IndMain's working copy of the tables
  void* screen_state[SCREEN_MODULES_MAX]{};  // each screen module's own state (ScreenModule.h)
  uint8_t frame[2360]{};    // receive work buffer
  int frame_len = 0;
};

// The running display manager (null when none); for diagnostics and tests.
extern IndTask* g_ind_task;

// Start and end of the display manager around its event loop: settings,
// process directory, X connection, fonts, colours, screen logic.  IndMain_Impl
// runs the loop between them; replays drive the task in process.  Open
// returns null when the start failed (logged); Close returns 1 when saving
// the settings failed.
IndTask* IndMain_Open();
int IndMain_Close(IndTask* t);

// Decodes one radio frame (receive indication) and tells the areas to redraw.
int IndMain_Data_Anl(IndTask* t, const zb410q_event& ev);
// Sends the version frame to the radio (twice, 100 ms apart).
int IndMain_Send_Version(IndTask* t);
// Redraw request to a drawing thread (0 sent).
int IndMain_To_Area(IndTask* t, int area, uint8_t eid, const uint8_t* dat = nullptr);

// Screen logic in the display manager (IndMain_Screens.cpp).
// Start: key and function-display tables, power settings, the trace.
void IndScreen_Init(IndTask* t);
void IndScreen_Term(IndTask* t);
// Copies the mode word and bar flag into the picture, traces a change and
// publishes the picture.
void IndScreen_Publish(IndTask* t);
// Publishes, then carries out the effects in order (the Area C hold first).
int IndScreen_Exec(IndTask* t, const EffectList& fx);
// One decoded frame in normal operation through the screen logic.
int IndScreen_Frame(IndTask* t, const ScrFrame& fr, EffectList* fx);
// Suspend frame (0x2A, ident 0x10), and the resume at synchronisation.
int IndScreen_Suspend(IndTask* t);
int IndScreen_Resume(IndTask* t, EffectList* fx);
// A line in the trace (caption up to 32 characters).
void IndScreen_Trace(IndTask* t, const char* caption);
