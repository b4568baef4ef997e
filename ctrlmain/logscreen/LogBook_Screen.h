// The logbook screen's shared parts (this folder only): the running session
// and the file screen, both guarded by the session's lock.
#pragma once
#include <atomic>
#include <condition_variable>
#include <thread>

#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/logscreen/core/LogConfig.h"
#include "ctrlmain/logscreen/core/LogDbEdit.h"
#include "ctrlmain/logscreen/core/LogFileUi.h"
#include "ctrlmain/logscreen/core/LogSession.h"
#include "ctrlmain/logscreen/core/LogSummary.h"

struct LogScreenShared {
  LogSession session;
  LogFileUi file;         // guarded by session.mu
  LogSummary summary;     // last run, guarded by session.mu
  int sum_filter = 0;     // mode filter 0..8
  int sum_source = 0;     // 0 working log and card logs, 1 working log only
  int sum_focus = 0;      // 0 mode filter, 1 source
  uint32_t sum_cursor = 0;
  bool sum_done = false;
  uint32_t user_cursor = 0;  // user selection (0..4)
  input_screen_info cfg_form;  // user settings being edited
  input_screen_info name_form; // user name being edited (user selection)
  bool name_editing = false;
  // Settings changed on a panel's thread; written by the display manager
  // (which owns the settings table) at its next turn.
  std::atomic<bool> cfg_pending{false};
  bool in_config = false;      // the user settings screen is shown
  LogDbEdit db;                // prefix database (map and editor), read on entry
  LogMapSel mapsel;            // lives for the whole run
  std::atomic<bool> opening{false};  // the opener below was started
  std::thread opener;          // reads the working log and tables off the display manager's thread
  bool open_done = false;      // the opener has finished (guarded by session.mu)
  // A display manager that never reached its end (the controller gave up on
  // it) leaves the opener to be joined here, at the process's end: a thread
  // still joinable would end the program with an abort.
  ~LogScreenShared() {
    if (opener.joinable()) opener.join();
  }
  std::condition_variable open_cv;  // told when open_done is set
};
LogScreenShared& LogScreen_Shared();

// Logbook sub-states (low half of the mode word).
enum : uint32_t {
  LSUB_LIST1 = 0, LSUB_LIST2 = 1, LSUB_DUPL = 2, LSUB_PREFIX = 3, LSUB_EDIT = 4, LSUB_USER = 5,
  LSUB_CONFIG = 6, LSUB_FILE = 7, LSUB_MAP = 8, LSUB_DBEDIT = 9, LSUB_MAPSEL = 10, LSUB_SUMMARY = 11,
  LSUB_CHECK = 12,
};
inline uint32_t LogScreen_Sub(uint32_t mode) { return mode & 0xFFFFu; }

// The radio data the fills read, from the published picture.
LogBook_RadioView LogScreen_Radio(const IndPicture& p);
// Drawing of areas B and C (LogBook_Draw.cpp); caller holds the lock.
void LogScreen_DrawB(const ScreenAreaCtx& c, const IndPicture& p, LogScreenShared& sh);
void LogScreen_DrawC(const ScreenAreaCtx& c, const IndPicture& p, LogScreenShared& sh);
// Runs the summary (card logs when the source says so); caller holds the lock.
void LogScreen_RunSummary(LogScreenShared& sh);
// Builds the check list: the working log, then the logs saved on the card.
void LogScreen_RunCheck(LogScreenShared& sh);
