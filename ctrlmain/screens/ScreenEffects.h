// What the screen logic asks the display manager's thread to do.  The logic
// itself is pure: it decides and lists effects; IndMain carries them out in
// order (X requests, the power layer, the screens' own actions).
#pragma once
#include <cstdint>

#include "ctrlmain/screens/ScreenActions.h"

// Drawing threads, numbered as the display manager starts them.
enum ScrArea : uint8_t { SA_FULL = 0, SA_A, SA_B, SA_C, SA_BC, SA_D, SA_COUNT };

// Redraw request ids sent to the areas (ucSid 0x50).
enum : uint8_t {
  RD_DISPLAY_ON = 0x30,  // full screen
  RD_ALL = 0x34,         // redraw the area for the current screen
  RD_DATA = 0x41,        // redraw the data part (C, BC)
};

enum EffKind : uint8_t {
  EFF_REDRAW,          // area, eid: redraw request to a drawing thread
  EFF_RAISE,           // area: map and raise the area window before it draws
  EFF_LOCK_C,          // hold Area C (a flag; Area C defers its draws meanwhile)
  EFF_UNLOCK_C,        // release it
  EFF_ACTION,          // act, mode, state, event: the screen's own work for a cell
  EFF_SCREEN_LEAVE,    // mode: the old screen's display-key clean-up
  EFF_AFTERCARE,       // mode: Ind_Disp_Method_DisplayKey_AfterCare for the new screen
  EFF_CLEAR_MARKERS,   // arg: scope view (sub-screen 0..5) whose marker flags are cleared
  EFF_STORE_BLOCK,     // arg: command 0x34 (menu) or 0x3C (memory) block to store
  EFF_AF_START,        // start audio sampling
  EFF_AF_STOP,         // stop audio sampling
  EFF_AF_RESUME,       // mark the audio scope for resume
  EFF_SEND_VERSION,    // send the version frame to the radio again
  EFF_SYNC_AGAIN,      // ucSyncStat = 1: the next status frame synchronises
  EFF_SUSPEND_SCREENS, // arg: SUSP_* bits, the screens' suspend work
  EFF_VT_SWITCH,       // arg: virtual console number
  EFF_SUSPEND,         // suspend the machine (once)
  EFF_RESUME_EXPOSE,   // area: its next Expose redraws the whole area
  EFF_REINIT,          // arg: REINIT_* bits, working data to reload after a settings reset
};

// EFF_SUSPEND_SCREENS bits.
enum : uint16_t {
  SUSP_GPS = 1 << 0,            // date/time, port lock, state
  SUSP_CWT = 1 << 1,            // reset the CW trainer table
  SUSP_DUAL_STATUS = 1 << 2,    // hide the dual-scope status
  SUSP_SCOPE_VIEWS = 1 << 3,    // display-key clean-up of the three views + pixmap copy
  SUSP_ROTATOR_TAGS = 1 << 4,   // reset the rotator tag edit table
  SUSP_WORLDMAP_TIMER = 1 << 5, // reset the world-map timer
};
// EFF_REINIT bits.
enum : uint16_t {
  REINIT_LOGBOOK = 1 << 0,
  REINIT_WORLDMAP = 1 << 1,      // world map and world clocks
  REINIT_TIMER_ACTION = 1 << 2,  // timer-action state cleared, count 5
  REINIT_ROTATOR = 1 << 3,
  REINIT_GPS = 1 << 4,           // GPS information and settings
};

struct Effect {
  EffKind kind;
  uint8_t area = 0;
  uint8_t eid = 0;
  ScrAction act = A_Ind_Disp_Method_Reject;
  uint32_t mode = 0;
  int16_t state = 0;
  int16_t event = 0;
  uint16_t arg = 0;
};

// A bounded list (no allocation).  Identical redraw/raise requests are kept
// once: a frame that runs a key three times still redraws an area once.
struct EffectList {
  static constexpr int MAX = 48;
  Effect e[MAX];
  int n = 0;
  bool overflow = false;

  void Add(const Effect& x) {
    if (x.kind == EFF_REDRAW || x.kind == EFF_RAISE)
      for (int i = 0; i < n; ++i)
        if (e[i].kind == x.kind && e[i].area == x.area && e[i].eid == x.eid) return;
    if (n == MAX) {
      overflow = true;
      return;
    }
    e[n++] = x;
  }
  void Redraw(uint8_t area, uint8_t eid) {
    Effect x{EFF_REDRAW};
    x.area = area;
    x.eid = eid;
    Add(x);
  }
  void Raise(uint8_t area) {
    Effect x{EFF_RAISE};
    x.area = area;
    Add(x);
  }
  void Simple(EffKind k, uint16_t arg = 0) {
    Effect x{k};
    x.arg = arg;
    Add(x);
  }
  void Clear() { n = 0; overflow = false; }
  int Count(EffKind k) const {
    int c = 0;
    for (int i = 0; i < n; ++i) c += e[i].kind == k;
    return c;
  }
  bool HasRedraw(uint8_t area, uint8_t eid) const {
    for (int i = 0; i < n; ++i)
      if (e[i].kind == EFF_REDRAW && e[i].area == area && e[i].eid == eid) return true;
    return false;
  }
};

