// A screen as a module.  Each screen lives in a folder of its own under
// ctrlmain/ and defines one ScreenModule (named kScreen_<Name>) that lists
// what the display manager needs of it: the mode words it owns, the areas
// each of them uses, its drawing per area, its part of the radio frames and
// of the key actions.  ScreenRegistry.def holds one line per module; the
// area threads, the frame decoding and the key effects look screens up there
// and never name a screen themselves.  See docs/screens.md.
//
// Threads: the Ind* hooks (status, frame, effect, term) run on IndMain's
// thread and may change the working tables in IndTask; the area hooks run on
// the area thread with that thread's X connection and read only the picture.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "common/Event.h"

#include "ctrlmain/display/core/DisplayTables.h"
#include "ctrlmain/screens/ScreenEffects.h"

struct IndTask;

// Area bits (1 << AREA_x, as in IndRuntime.h).
enum : uint8_t {
  SCREEN_AREA_A = 1u << 1,
  SCREEN_AREA_B = 1u << 2,
  SCREEN_AREA_C = 1u << 3,
  SCREEN_AREA_BC = 1u << 4,
  SCREEN_AREA_D = 1u << 5,
  SCREEN_AREAS_SPLIT = SCREEN_AREA_A | SCREEN_AREA_B | SCREEN_AREA_C | SCREEN_AREA_D,  // B and C
  SCREEN_AREAS_WIDE = SCREEN_AREA_A | SCREEN_AREA_BC | SCREEN_AREA_D,                   // BC
};

// Redraw event of an Expose on an area whose picture is not kept in its
// pixmap alone (the area asks the screen to draw afresh).
constexpr uint8_t SCREEN_EV_EXPOSE = 12;

// What an area hands a screen's drawing: the area thread's X objects and
// colours.  pix is the area's w x h pixmap; the area copies it to win after
// a draw that returns SCREEN_DRAW_COPY.
struct ScreenAreaCtx {
  int area;
  Display* dpy;
  Window win;
  Pixmap pix;
  GC gc;
  int w, h;
  unsigned long bg, fg, accent, trace;
  // Nothing but this screen drew into pix since its last draw here (the
  // window holds a copy of that picture unless the draw was an Expose).
  bool pix_ours = false;
};

enum ScreenDraw : int {
  SCREEN_DRAW_COPY,   // drawn into pix: the area copies it to the window
  SCREEN_DRAW_SHOWN,  // drawn to the window already (nothing to copy)
  SCREEN_DRAW_PLAIN,  // not drawn: the area paints background and title
};

// Background and title of a screen still without drawing of its own (also
// the start of a screen's own picture); IndArea.cpp.
void Screen_PaintTitle(const ScreenAreaCtx& c, const char* title);

struct ScreenModule {
  const char* name = "";    // for traces and docs
  const char* title = "";   // shown in the status strip and on a plain area
  uint32_t screen_no = 0;  // Screen_No() of every mode word the module owns
  // While the screen is shown, radio frames are refused (logged) before any
  // decoding: the start-up logo, up to synchronisation.
  bool refuses_frames = false;
  // Areas the mode word uses (SCREEN_AREA_* bits); null: A, B, C and D.
  uint8_t (*areas)(uint32_t mode) = nullptr;
  // Radio data frames that belong to the screen (their decoders are in the
  // decoder table of RadioDecode.cpp; `frame` below runs after them).
  const uint8_t* cmds = nullptr;
  int n_cmds = 0;

  // Area hooks (each may be null).  *st is the module's state on this area
  // thread (null until the module creates it).
  // Draw for a redraw request (eid) while the module's screen is shown.
  ScreenDraw (*draw)(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t eid) = nullptr;
  // After the picture reached the window.
  void (*shown)(void* st, Display* dpy) = nullptr;
  // The area draws another screen now.
  void (*leave)(void* st, const ScreenAreaCtx& c) = nullptr;
  // An Expose asks for a fresh draw (SCREEN_EV_EXPOSE), not a pixmap copy.
  bool (*expose_redraws)(int area, uint32_t mode) = nullptr;
  // Pixmaps of windows of its own shown now (at most 4), for the checksums
  // of the replays.
  int (*shown_pixmaps)(void* st, Pixmap out[4]) = nullptr;
  // The area thread ends.
  void (*area_term)(void** st, Display* dpy) = nullptr;
  // An event for this area from a task other than IndMain and the timer
  // service while the module's screen is shown (the audio sampling thread's
  // blocks to Area C).
  void (*event)(void** st, const ScreenAreaCtx& c, const IndPicture& p, const zb410q_event& ev) = nullptr;
  // A keyboard key pressed in a panel (B, C, BC) while the module's screen
  // is shown.  Returns the SCREEN_AREA_* bits of the panels to draw again
  // (the area itself draws at once, the others get a redraw request).
  uint8_t (*key)(void** st, const ScreenAreaCtx& c, const XKeyEvent& ev, const IndPicture& p) = nullptr;

  // IndMain hooks (each may be null).
  // Every status frame (0x02), after the common decoding.
  void (*status)(IndTask* t, const uint8_t* frame) = nullptr;
  // A data frame the module's decoders took (see RadioDecode's table), after
  // its decoder ran and before the picture goes out.
  void (*frame)(IndTask* t, const uint8_t* frame, int len) = nullptr;
  // A key effect of the screen logic; true when the module took it.
  bool (*effect)(IndTask* t, const Effect& e) = nullptr;
  // IndMain ends.
  void (*ind_term)(IndTask* t) = nullptr;
};

inline bool ScreenModule_Takes(const ScreenModule* m, uint8_t cmd) {
  for (int i = 0; i < m->n_cmds; ++i)
    if (m->cmds[i] == cmd) return true;
  return false;
}

// The registry (ScreenRegistry.cpp, one line per module in ScreenRegistry.def).
int ScreenRegistry_Count();
const ScreenModule* ScreenRegistry_At(int i);
// The module owning the mode word, or null (the start-up logo).
const ScreenModule* ScreenRegistry_Find(uint32_t mode);
// Index of a module in the registry (its slot for per-module state), or -1.
int ScreenRegistry_Index(const ScreenModule* m);
// Areas a mode word uses (SCREEN_AREA_* bits); 0 for none (the logo).
uint8_t ScreenRegistry_Areas(uint32_t mode);
const char* ScreenRegistry_Title(uint32_t mode);
// True when the screen of the mode word refuses radio frames (refuses_frames).
bool ScreenRegistry_RefusesFrames(uint32_t mode);

constexpr int SCREEN_MODULES_MAX = 16;
