// Pure pieces of the display manager's logic: its state/event matrix as data,
// the event mapping, the screen chosen at synchronisation, the colour mode,
// the screen the radio announces (S1), the capture-request throttle and the
// area threads' flood control.
#pragma once
#include <cstdint>

#include "common/StateTable.h"
#include "ctrlmain/display/core/DisplayTables.h"

// ---- Ind_Matrix: 14 states x 22 events ----
enum IndState : int16_t {
  IND_ST_FULL_STARTING = 0, IND_ST_A_STARTING, IND_ST_B_STARTING, IND_ST_C_STARTING,
  IND_ST_BC_STARTING, IND_ST_D_STARTING, IND_ST_RUNNING, IND_ST_ERROR, IND_ST_STOP_D,
  IND_ST_STOP_BC, IND_ST_STOP_C, IND_ST_STOP_B, IND_ST_STOP_A, IND_ST_STOP_FULL,
  IND_STATES, IND_ST_ENDED = 99,
};
constexpr int IND_EVENTS = 22;
// Event numbers (IndMain_Ev_Set).
enum : int {
  IND_EV_STAT_REQ = 0, IND_EV_TERM_REQ = 1,
  IND_EV_FULL_IDLE = 2, IND_EV_FULL_ERR = 3, IND_EV_FULL_TERM = 4, IND_EV_FULL_DISPOFF = 5,
  IND_EV_A_IDLE = 6, IND_EV_A_ERR = 7, IND_EV_A_TERM = 8,
  IND_EV_B_IDLE = 9, IND_EV_B_ERR = 10, IND_EV_B_TERM = 11,
  IND_EV_C_IDLE = 12, IND_EV_C_ERR = 13, IND_EV_C_TERM = 14,
  IND_EV_BC_IDLE = 15, IND_EV_BC_ERR = 16, IND_EV_BC_TERM = 17,
  IND_EV_D_IDLE = 18, IND_EV_D_ERR = 19, IND_EV_D_TERM = 20,
  IND_EV_RADIO = 21,
};
enum IndAction : uint8_t {
  IND_ACT_REJECT = 0,
  IND_ACT_A_WAKEUP, IND_ACT_B_WAKEUP, IND_ACT_C_WAKEUP, IND_ACT_BC_WAKEUP, IND_ACT_D_WAKEUP,
  IND_ACT_M_TERMREQ, IND_ACT_A_TERMREQ, IND_ACT_B_TERMREQ, IND_ACT_C_TERMREQ,
  IND_ACT_BC_TERMREQ, IND_ACT_D_TERMREQ, IND_ACT_MABCD_TERMREQ,
  IND_ACT_STATREQ, IND_ACT_STATANS, IND_ACT_CTRL_IDLE, IND_ACT_CTRL_TERMANS,
  IND_ACT_CTRL_ERRIND, IND_ACT_ANALIZE,
  IND_ACTIONS,
};
// Guards of the matrix (common/StateTable.h): the error state's stop ends at
// once when no drawing thread was started.
enum : uint8_t { IND_GUARD_NONE = ST_GUARD_NONE, IND_GUARD_NONE_STARTED, IND_GUARDS };
// The matrix in the one state-table form ({action, next} cells, immutable);
// IndMain runs it through its st_table (IndMain.cpp).
extern const st_cell Ind_Matrix[IND_STATES][IND_EVENTS];
// A cell as action and next state (the guard not applied).
struct IndCell {
  IndAction act;
  int16_t next;  // next state; IND_ST_KEEP keeps the current one
};
constexpr int16_t IND_ST_KEEP = ST_KEEP;

// Maps (source task, event id) to the matrix event number; -1 for events the
// display manager does not know.
// -1 for an unknown event (logged); IND_EV_KNOWN_IGNORED for an expected
// one that needs nothing (not logged).
int IndMain_Ev_Set(uint8_t sid, uint8_t eid);
// The full screen's answer 0x31 to display-on, sent at every start.
constexpr int IND_EV_KNOWN_IGNORED = -2;
// Cell lookup with range checks: a state or event out of range rejects.
IndCell Ind_Matrix_Cell(int state, int event);

// Error-state stop: the last started thread among D, BC, C, B, A, full
// screen (started[0] full .. started[5] D) in *which (-1 when none), and the
// stop state that waits for it alone (99 when none).  The matrix goes to the
// stop of D, whose row and the later ones take that thread's answer.
int16_t Ind_StopFrom(const bool started[6], int* which);

// ---- synchronisation ----
struct SyncChoice {
  uint32_t mode;    // bScreenMode
  int16_t state;    // screen sub-state
  bool af_start;    // audio sampling is started
};
// Screen from the low nibble of ucDinfo[0] (and ucDinfo[1], ucMode[0]).
SyncChoice IndMain_GetSyncScreenNo(const uint8_t dinfo[3], uint8_t mode0, bool logbook_first);
// Colour mode at synchronisation: bits 6-4 of ucDinfo[0] 1..4 -> 0..3, else 4.
uint8_t ColorMode_AtSync(uint8_t dinfo0);
// Colour mode in normal operation: bits 0x10..0x50 -> 0..4, 0x00/0x60/0x70
// leave it; a new value must be seen in two successive status frames.
// Returns true when the mode changed.
bool ColorMode_Update(IndDecoded* dec, uint8_t dinfo0);

// The screen the radio shows (S1, low nibble of ucDinfo[0], 1..9).  A change
// takes effect on the next status frame with the same S1.  Returns the
// effective command: the data command of the announced screen when it differs
// from the shown one, else 0x02 (the status frame's own).  *err set on a bad
// S1 or a bad page code.
uint8_t Ind_Disp_AreaA_Data_Anl_Routine(IndDecoded* dec, const uint8_t dinfo[3], uint8_t mode0,
                                        uint8_t rotator_mode, uint32_t screen_mode, bool* err);

// ---- window origin ----
// Vertical origin of the display manager's windows, from the Platform.conf
// key "display.origin_y": a number of lines from 0 to 1000, or "auto" (also
// for a missing key).  auto: 0 on a screen exactly 480 lines high, where the
// unit's 10-line offset would put the key bar's lowest rows off screen, else
// 10.  *bad is set for a value that is neither (auto is used then).
constexpr int IND_ORIGIN_Y = 10;
int Ind_Window_OriginY(const char* value, int screen_height, bool* bad);

// ---- screen capture ----
bool Is_CaptureRequest(const uint8_t* frame, int len);
// At most one accepted request in 3 s (strictly more than 3000 ms apart).
struct CaptureThrottle {
  int64_t last_ms = 0;
  bool any = false;
  bool Accept(int64_t now_ms) {
    if (any && now_ms - last_ms <= 3000) return false;
    any = true;
    last_ms = now_ms;
    return true;
  }
};

// ---- flood control of an area thread ----
struct FloodCtl {
  int threshold = 100;       // drop when more than this many are queued
  int after_handled = 0;     // >0: only once more than this many were handled
                             // since the queue was last empty (C, BC: 99)
  bool enabled = true;       // Area D has none
  bool dropping = false;
  int handled = 0;
  int dropped = 0;
  // queued: events already in the client's queue.  True = handle the event.
  bool Accept(int queued) {
    if (!enabled) return true;
    if (queued == 0) {
      dropping = false;
      handled = 0;
    }
    if (dropping) { ++dropped; return false; }
    if (after_handled > 0 && handled <= after_handled) { ++handled; return true; }
    if (queued > threshold) { dropping = true; ++dropped; return false; }
    ++handled;
    return true;
  }
};
