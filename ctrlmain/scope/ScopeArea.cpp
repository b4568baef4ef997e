// Which scope screen an area thread draws, the area's scope resources, and
// the optional drawing statistics for the streaming benchmark (Platform.conf
// key "scope.stats = FILE": one line per picture that showed a new trace,
// "SEQ", written when the area ends).  The time of each such picture is taken
// outside this program: after the copy to the window the area replaces the
// root window's property SIDECAR_SCOPE_SHOWN, and a listener on the X server
// (bench/scope/scope_shown_listen.cpp) notes when its PropertyNotify arrives.
// The server handles our requests in order, so that notice follows the
// picture; the area itself needs no round trip or wake-up for it.
#include "ctrlmain/scope/ScopeArea.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/scope/ScopeRes.h"
#include "ctrlmain/scope/core/SpAnaTables.h"
#include "platform/PlatformConf.h"

namespace {

// The root window property replaced after each picture (the listener knows
// the same name).
constexpr char kShownAtom[] = "SIDECAR_SCOPE_SHOWN";

struct Stats {
  std::string path;
  Atom shown_atom = None;
  std::vector<uint32_t> shown;  // trace seq of each picture
};
thread_local Stats* t_stats = nullptr;

uint32_t group(uint32_t mode) { return mode & SCREEN_MASK; }
bool single_or_window(uint32_t g) {
  return g == SPANA_SINGLE_A || g == SPANA_SINGLE_B || g == SPANA_WINDOW_A || g == SPANA_WINDOW_B;
}
bool dual(uint32_t g) { return g == SPANA_DUAL_A || g == SPANA_DUAL_B; }

ScopeArea* create(Display* dpy, Window win, int area) {
  ScopeArea* a = new ScopeArea();
  a->area = area;
  a->dpy = dpy;
  a->win = win;
  ScopeRes_Init(a);
  const unsigned depth = unsigned(DefaultDepth(dpy, DefaultScreen(dpy)));
  if (area == AREA_C) a->saved = XCreatePixmap(dpy, win, 793, 256, depth);
  if (area == AREA_BC)
    for (int t = 0; t < 2; ++t) {
      a->half[t] = XCreatePixmap(dpy, win, 800, 176, depth);
      a->half_saved[t] = XCreatePixmap(dpy, win, 800, 176, depth);
    }
  if (area == AREA_C || area == AREA_BC) {
    char cwd[512];
    PlatformConf conf;
    if (getcwd(cwd, sizeof cwd) && conf.Load(cwd)) {
      const std::string p = conf.Get("scope.stats", "");
      if (!p.empty()) {
        t_stats = new Stats();
        t_stats->path = p + (area == AREA_C ? ".c" : ".bc");
        t_stats->shown_atom = XInternAtom(dpy, kShownAtom, False);
        t_stats->shown.reserve(8192);
      }
    }
  }
  return a;
}

}  // namespace

bool Scope_Area_Shows(int area, uint32_t mode) {
  const uint32_t g = group(mode);
  if (area == AREA_B || area == AREA_C) return single_or_window(g);
  if (area == AREA_BC) return dual(g);
  return false;
}

bool Scope_Area_Draw(ScopeArea** st, Display* dpy, Window win, Pixmap pix, int area, const IndPicture& p,
                     uint8_t eid, bool pix_ours) {
  if (!*st) *st = create(dpy, win, area);
  ScopeArea* a = *st;
  const uint32_t g = group(p.bScreenMode);
  a->copied = false;
  if (area == AREA_C && !pix_ours) Scope_Area_Forget(a);
  if (area == AREA_B) {
    Ind_AreaB_SpAna_Nml_Display(a, pix, p);
    return true;
  }
  if (area == AREA_C) {
    if (g == SPANA_WINDOW_A || g == SPANA_WINDOW_B) Ind_AreaC_SpAna_Window_Display(a, pix, p, eid);
    else Ind_AreaC_SpAna_Nml_Display(a, pix, p, eid, pix_ours);
  } else {
    Ind_AreaBC_SpAna_Dual_Display(a, pix, p, eid, pix_ours);
  }
  if (t_stats && p.scope.trace_seq != a->shown_seq) {
    a->shown_seq = p.scope.trace_seq;
    a->pending_us = 1;
  }
  return area != AREA_BC && !a->copied;
}

void Scope_Area_Forget(ScopeArea* a) {
  if (!a) return;
  // What the scope left in the pixmap (its picture, the saved areas under
  // its markers) is gone: the next picture is drawn whole.
  a->drawn = false;
  a->dmg_valid = false;
}

void Scope_Area_Shown(ScopeArea* a, Display* dpy) {
  if (!a || !t_stats || !a->pending_us) return;
  a->pending_us = 0;
  if (t_stats->shown.size() >= 1000000) return;
  // Queued behind the copy and flushed with it by the caller: no reply.
  const long seq = long(a->shown_seq);
  XChangeProperty(dpy, DefaultRootWindow(dpy), t_stats->shown_atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&seq), 1);
  t_stats->shown.push_back(a->shown_seq);
}

void Scope_Area_Leave(ScopeArea* a, Display*) {
  if (a && a->area == AREA_BC) Ind_AreaBC_SpAna_Dual_Status_Undisp(a);
}

int Scope_Area_Shown_Pixmaps(const ScopeArea* a, Pixmap out[2]) {
  int n = 0;
  if (a)
    for (int t = 0; t < 2; ++t)
      if (a->stat_mapped[t] && a->stat_pix[t]) out[n++] = a->stat_pix[t];
  return n;
}

void Scope_Area_Free(ScopeArea** st, Display* dpy) {
  ScopeArea* a = *st;
  if (!a) return;
  if (t_stats) {
    IndPicture p;
    IndShared_Snapshot(&p);
    if (FILE* f = fopen(t_stats->path.c_str(), "w")) {
      fprintf(f, "decoded %u\nfull %ld\nmarker %ld\n", p.scope.trace_seq, a->full, a->marker_only);
      for (const uint32_t s : t_stats->shown) fprintf(f, "%u\n", s);
      fclose(f);
    }
    delete t_stats;
    t_stats = nullptr;
  }
  ScopeRes_Free(a);
  if (a->saved) XFreePixmap(dpy, a->saved);
  for (int t = 0; t < 2; ++t) {
    if (a->half[t]) XFreePixmap(dpy, a->half[t]);
    if (a->half_saved[t]) XFreePixmap(dpy, a->half_saved[t]);
    if (a->stat_pix[t]) XFreePixmap(dpy, a->stat_pix[t]);
    if (a->stat_win[t]) XDestroyWindow(dpy, a->stat_win[t]);
  }
  delete a;
  *st = nullptr;
}
