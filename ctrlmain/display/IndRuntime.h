// What the display manager's threads share: the windows of the drawing
// threads, the picture they draw from (handed over under a short lock), the
// resume counters, the fonts and the colour table.
#pragma once
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "ctrlmain/display/core/ColorDef.h"
#include "ctrlmain/display/core/DisplayTables.h"
#include "ctrlmain/display/core/IndLogic.h"

// Drawing threads, in start order.
enum IndArea : int { AREA_FULL = 0, AREA_A, AREA_B, AREA_C, AREA_BC, AREA_D, AREA_COUNT };
uint8_t Ind_Area_Tid(int area);  // 0x60, 0x70 ... 0xB0; 0 out of range

// Fonts loaded by IndMain (server resources, usable from every connection).
enum IndFont : int {
  FONT_NCS_B_25, FONT_NCS_B_20, FONT_NCS_B_17, FONT_HELV_B_12, FONT_HELV_B_14, FONT_HELV_B_17,
  FONT_HELV_B_18, FONT_HELV_B_20, FONT_HELV_B_25, FONT_CLEAN_B_14, FONT_SPANA_B_18,
  FONT_SPANA_B_17, IND_FONTS,
};
extern const char* const Ind_FontName[IND_FONTS];

struct IndRuntime {
  std::atomic<unsigned long> ind_win{0};            // IndMain's event window
  std::atomic<unsigned long> win[AREA_COUNT]{};     // each drawing thread's window
  std::atomic<int> resume_cnt[AREA_COUNT]{};        // iRejumExposeCnt_* (set by a resume)
  std::atomic<int> draws[AREA_COUNT]{};             // redraws done (diagnostics, tests)
  std::atomic<int> dropped[AREA_COUNT]{};           // events dropped by flood control
  std::atomic<int> exposes[AREA_COUNT]{};           // Expose events handled
  std::atomic<uint32_t> screen_mode{SCREEN_LOGO};   // mirror of the picture's mode word
  std::atomic<int> origin_y{10};                    // y of IndMain's and the full-screen window
  // Area C hold (the display lock of a scope view change): while set, Area C
  // does not draw and notes the request in c_deferred; IndMain replays it
  // when it releases the hold.  A flag, so that no thread ever locks another
  // thread's Display.
  std::atomic<bool> c_hold{false};
  std::atomic<bool> c_deferred{false};

  // Picture written by IndMain, copied by the areas before they draw.
  std::mutex pic_mu;
  IndPicture pic;

  // Set once by IndMain before the drawing threads start; read-only after.
  Font fonts[IND_FONTS]{};
  ColorDef colors;

  // Stop requests that hold even when they come before the window they are
  // sent to exists.  The one who stops sets the flag first and then sends to
  // the window if it is known; the thread publishes its window first and then
  // looks at the flag, so one of the two always sees the other.
  std::atomic<bool> ind_stop{false};         // the controller's, for IndMain
  std::atomic<bool> stop_req[AREA_COUNT]{};  // IndMain's, for each drawing thread
  // Set by a drawing thread once it has answered a termination request (and
  // before its window is withdrawn), or when it ended without a connection:
  // a later request is answered for it by IndMain.
  std::atomic<bool> ended[AREA_COUNT]{};

  // Tests may hold a drawing thread after its window is made and before it
  // is published (where a stop request used to be lost).
  std::atomic<void (*)(int area)> open_hook{nullptr};
  // Tests may watch the pauses IndMain makes between frames it sends (the
  // version frame's second copy): called with the pause in ms, before it.
  std::atomic<void (*)(int ms)> pause_hook{nullptr};
  // Tests may slow a drawing thread down: called before each redraw.
  std::atomic<void (*)(int area, uint8_t eid)> draw_hook{nullptr};
  // In-process replays take IndMain's requests to the drawing threads here
  // instead of over the event bus (null in a running unit).
  std::atomic<void (*)(int area, uint8_t eid)> request_hook{nullptr};
};
extern IndRuntime g_ind;

// IndMain publishes after each frame; areas take a copy.
void IndShared_Publish(const IndPicture& p);
void IndShared_Snapshot(IndPicture* out);

// Loads the fonts, falling back to ones that exist (logged once).
void IndMain_Fonts_Load(Display* dpy);
void IndMain_Fonts_Free(Display* dpy);

// Colour table and bitmap fonts (IndMain_CommonResources.cpp).
void CmnResInit(Display* dpy, Drawable d);
void CmnResDestory(Display* dpy);
uint32_t CmnResGetColor(int group, int elem, int mode);
uint32_t CmnResGetColorByColorId(int id);
unsigned long AllocColor(Display* dpy, int red, int green, int blue);
unsigned long IndMyColorGet(Display* dpy, const char* name);
int CmnResDrawLabel(Display* dpy, Drawable d, GC gc, int x, int y, const char* text);
int CmnResDrawSwrLabel(Display* dpy, Drawable d, GC gc, int x, int y, const char* text);
int CmnResDrawAfFreq(Display* dpy, Drawable d, GC gc, int x, int y, int index);

// One drawing area without its thread, for in-process replays: own X
// connection, window under `parent`, the same drawing as the thread's.
struct IndAreaProbe;
IndAreaProbe* IndArea_Probe_Open(int area, unsigned long parent);
// A redraw request (draws from the published picture, as the thread does).
void IndArea_Probe_Disp(IndAreaProbe* p, uint8_t eid);
// 64-bit FNV-1a checksum of what the area shows: its pixmap, and windows of
// its own that are mapped (the dual scope's status windows).
uint64_t IndArea_Probe_Sum(IndAreaProbe* p);
void IndArea_Probe_Close(IndAreaProbe* p);

// Thread entries.
void* IndFullScreen(void*);
void* Ind_AreaA(void*);
void* Ind_AreaB(void*);
void* Ind_AreaC(void*);
void* Ind_AreaBC(void*);
void* IndAreaDMain(void*);
// The display manager itself (the controller starts it as IndMain).
void* IndMain_Impl(void*);
