// Marker-only redraws (the receiver or the marker moved, the trace did not)
// restore the areas under the old markers from the saved picture and draw
// the new ones: several moves in a row must end in the same picture as one
// move from the first state to the last.  Single, window and dual views.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/scope/ScopeRes.h"
#include "ctrlmain/scope/core/SpAnaKeys.h"
#include "ctrlmain/scope/core/SpAnaTrace.h"

namespace {

struct Drawn {
  std::vector<unsigned long> px;
  bool operator==(const Drawn& o) const { return px == o.px; }
};

class MarkerRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
    XInitThreads();
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) GTEST_SKIP() << "no X display";
    IndMain_Fonts_Load(dpy_);
  }
  void TearDown() override {
    if (!dpy_) return;
    IndMain_Fonts_Free(dpy_);
    XCloseDisplay(dpy_);
  }

  Drawn Grab(Drawable pix, int w, int h) {
    XImage* img = XGetImage(dpy_, pix, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    Drawn d;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) d.px.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return d;
  }

  // One area steps through every picture (marker-only updates after the
  // first); for each step, a second area draws the first picture and goes
  // to that step's picture in one update.  What the markers covered comes
  // back from the saved picture either way, so the pictures must match.
  void Check(int area, int h, const std::vector<IndPicture>& pics) {
    const unsigned depth = unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_)));
    Window win = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, unsigned(h), 0, 0, 0);
    Pixmap pix = XCreatePixmap(dpy_, win, 800, unsigned(h), depth);
    ScopeArea* kept = nullptr;
    for (size_t i = 0; i < pics.size(); ++i) {
      Scope_Area_Draw(&kept, dpy_, win, pix, area, pics[i], 0x34, true);
      const Drawn a = Grab(pix, 800, h);
      Pixmap one_pix = XCreatePixmap(dpy_, win, 800, unsigned(h), depth);
      ScopeArea* one = nullptr;
      Scope_Area_Draw(&one, dpy_, win, one_pix, area, pics[0], 0x34, false);
      Scope_Area_Draw(&one, dpy_, win, one_pix, area, pics[i], 0x34, true);
      const Drawn b = Grab(one_pix, 800, h);
      Scope_Area_Free(&one, dpy_);
      XFreePixmap(dpy_, one_pix);
      EXPECT_TRUE(a == b) << "area " << area << " picture " << i;
    }
    // Every picture after the first was a marker-only update.
    EXPECT_EQ(kept ? kept->marker_only : -1, long(pics.size()) - 1);
    Scope_Area_Free(&kept, dpy_);
    XFreePixmap(dpy_, pix);
    XDestroyWindow(dpy_, win);
  }

  static IndPicture Base(uint32_t mode, uint8_t mode0) {
    SpAnaState st;
    Ind_SpAna_State_Init(st);
    IndPicture p;
    p.bScreenMode = mode;
    p.dec.ucColorMode = 1;
    for (int t = 0; t < 2; ++t) {
      st.tbl.ucDispType[t] = DISP_AVERAGE;
      st.tbl.ucSpan[t] = 5;
      st.tbl.ucAttBand[t] = 1;
      uint8_t* lv = p.dat.stDatTbl_DistancBand[t].stSpAnaScanDat.ucLevel;
      for (int i = 0; i < SCOPE_POINTS; ++i) lv[i] = uint8_t(8 + (i * 7 + t) % 5 + (i > 180 && i < 195 ? 50 : 0));
    }
    const uint8_t a[4] = {0x14, 0x10, 0x00, 0x00}, b[4] = {0x14, 0x15, 0x00, 0x00};
    memcpy(p.dat.stDatTbl_DistancBand[0].ucVfo, a, 4);
    memcpy(p.dat.stDatTbl_DistancBand[1].ucVfo, b, 4);
    st.trace_seq = 1;
    Ind_SpAna_View_Publish(st, mode0, &p.scope);
    return p;
  }

  // The same state with the other receiver moved step by step.
  static std::vector<IndPicture> Moves(IndPicture p) {
    std::vector<IndPicture> v{p};
    const uint8_t steps[][4] = {{0x14, 0x13, 0x00, 0x00}, {0x14, 0x09, 0x50, 0x00}, {0x15, 0x00, 0x00, 0x00},
                                {0x14, 0x11, 0x00, 0x00}};
    for (const auto& s : steps) {
      memcpy(p.dat.stDatTbl_DistancBand[1].ucVfo, s, 4);
      v.push_back(p);
    }
    return v;
  }

  Display* dpy_ = nullptr;
};

// A new trace over the last picture puts the background back only where the
// last picture differed from it and copies only what changed to the window:
// after every step the pixmap must equal a picture drawn afresh, and the
// window the pixmap.  The steps take the trace everywhere it can reach (full
// height, nothing, single peaks at the edges, sharp zigzags whose mitred
// joins reach past the points) with lines, fixed-range texts, QMB marks,
// marker moves and colour changes coming and going; where a new trace
// reaches no text, tick or marker, those are left as they are.
class TraceRedraw : public MarkerRedraw {
 protected:
  static std::vector<IndPicture> Steps(IndPicture p) {
    std::vector<IndPicture> v;
    uint32_t seq = p.scope.trace_seq;
    uint32_t rnd = 12345;
    auto fill = [&](int kind) {
      for (int t = 0; t < 2; ++t) {
        DataTbl_SpAna& d = p.dat.stDatTbl_DistancBand[t].stSpAnaScanDat;
        for (int i = 0; i < SCOPE_POINTS; ++i) {
          rnd = rnd * 1103515245u + 12345u;
          uint8_t l = 0;
          switch (kind) {
            case 0: l = uint8_t(8 + (rnd >> 16) % 6); break;                       // noise
            case 1: l = 80; break;                                                 // full height
            case 2: l = 0; break;                                                  // nothing
            case 3: l = (i == 0 || i == SCOPE_POINTS - 1 || i == 400) ? 80 : 0; break;  // lone peaks
            case 4: l = uint8_t(i % 2 ? 70 : 10 + (i / 2) % 50); break;            // zigzag
            case 6: l = uint8_t(i % 2 ? 20 : 22); break;                           // gentle zigzag
            default: l = uint8_t((rnd >> 16) % 81); break;                         // anything
          }
          d.ucLevel[i] = l;
          d.ucAverageLevel[i] = uint8_t(kind == 4 ? (i % 3 ? 75 : 5) : kind == 6 ? l + 20 : l / 2 + (rnd >> 24) % 20);
          d.ucPeakLevel[i] = uint8_t(std::min(80, l + int((rnd >> 8) % 10)));
        }
      }
      p.scope.trace_seq = ++seq;
      v.push_back(p);
    };
    fill(0);
    fill(0);  // noise again: the scale and markers stay as they are
    fill(1);
    fill(2);
    fill(3);
    fill(4);
    fill(6);
    fill(2);
    for (int t = 0; t < 2; ++t) p.scope.ucDispType[t] = DISP_PEAK;
    fill(5);
    fill(4);
    p.scope.ucQMB_DispFlag = 1;
    for (int i = 0; i < 5; ++i)
      for (int t = 0; t < 2; ++t) p.scope.siQMB[i][t] = int16_t(i * 180 + t * 7);
    fill(5);
    p.scope.ucSpanaFixFlag = 1;
    p.scope.ucFixModeArrowFlag[0] = p.scope.ucFixModeArrowFlag[1] = 19;
    fill(0);
    p.scope.ucSpanaFixFlag = 0;
    p.scope.ucQMB_DispFlag = 0;
    const uint8_t moved[4] = {0x14, 0x09, 0x50, 0x00};
    memcpy(p.dat.stDatTbl_DistancBand[1].ucVfo, moved, 4);
    fill(5);
    p.dec.ucColorMode = 4;  // level columns of another colour (set 3's are set 1's)
    for (int t = 0; t < 2; ++t) p.scope.ucDispType[t] = DISP_AVERAGE;
    fill(1);
    fill(3);
    for (int k = 0; k < 4; ++k) fill(5);
    return v;
  }

  // The window's pixels at (x + dx, y) against the pixmap's at (x, y), for
  // the rows given, leaving out the boxes given.
  bool WindowShowsPixmap(Window win, Pixmap pix, int w, int h, int dx, const std::vector<std::pair<int, int>>& rows,
                         const std::vector<XRectangle>& skip) {
    const Drawn a = Grab(win, 800, h), b = Grab(pix, 800, h);
    for (const auto& [y0, y1] : rows)
      for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w; ++x) {
          bool out = false;
          for (const XRectangle& r : skip)
            out |= x + dx >= r.x && x + dx < r.x + r.width && y >= r.y && y < r.y + r.height;
          if (!out && a.px[size_t(y) * 800 + size_t(x + dx)] != b.px[size_t(y) * 800 + size_t(x)]) {
            ADD_FAILURE() << "window differs at " << x + dx << "," << y;
            return false;
          }
        }
    return true;
  }

  void CheckTraces(int area, int h, const std::vector<IndPicture>& pics) {
    const unsigned depth = unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_)));
    XSetWindowAttributes wa{};
    wa.override_redirect = True;
    wa.background_pixel = BlackPixel(dpy_, DefaultScreen(dpy_));
    Window win = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, unsigned(h), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &wa);
    XMapRaised(dpy_, win);
    XSync(dpy_, False);
    Pixmap pix = XCreatePixmap(dpy_, win, 800, unsigned(h), depth);
    GC gc = XCreateGC(dpy_, win, 0, nullptr);
    // The fresh pictures' area draws for a window that is not shown.
    Window scratch = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, unsigned(h), 0, 0, 0);
    ScopeArea* kept = nullptr;
    int partial = 0;
    for (size_t i = 0; i < pics.size(); ++i) {
      // As the area thread does: copy the pixmap unless the draw did.
      if (Scope_Area_Draw(&kept, dpy_, win, pix, area, pics[i], 0x34, i > 0))
        XCopyArea(dpy_, pix, win, gc, 0, 0, 793, unsigned(h), 3, 0);
      partial += kept->copied || area == AREA_BC;
      Pixmap one_pix = XCreatePixmap(dpy_, win, 800, unsigned(h), depth);
      ScopeArea* one = nullptr;
      Scope_Area_Draw(&one, dpy_, scratch, one_pix, area, pics[i], 0x34, false);
      EXPECT_TRUE(Grab(pix, 800, h) == Grab(one_pix, 800, h)) << "area " << area << " step " << i;
      Scope_Area_Free(&one, dpy_);
      XFreePixmap(dpy_, one_pix);
      if (area == AREA_C) {
        EXPECT_TRUE(WindowShowsPixmap(win, pix, 793, h, 3, {{0, h}}, {})) << "step " << i;
      } else {
        // The halves (rows 0-175 and 177-351); the status windows are
        // windows of their own over the picture.
        EXPECT_TRUE(WindowShowsPixmap(win, pix, 793, h, 3, {{0, 176}, {177, h}}, {{490, 21, 262, 63}, {490, 198, 262, 63}}))
            << "step " << i;
      }
    }
    EXPECT_EQ(partial, int(pics.size()) - (area == AREA_C ? 1 : 0));
    // Some steps left the scale's texts and ticks or markers as they were.
    if (area == AREA_C) {
      EXPECT_GT(kept->kept, 0);
    }
    Scope_Area_Free(&kept, dpy_);
    XFreeGC(dpy_, gc);
    XFreePixmap(dpy_, pix);
    XDestroyWindow(dpy_, scratch);
    XDestroyWindow(dpy_, win);
  }
};

TEST_F(TraceRedraw, NewTracesOverTheLastPictureEqualPicturesDrawnAfresh) {
  CheckTraces(AREA_C, 256, Steps(Base(SPANA_SINGLE_A, 0x00)));
  CheckTraces(AREA_C, 256, Steps(Base(SPANA_SINGLE_B, 0x00)));
  CheckTraces(AREA_BC, 352, Steps(Base(SPANA_DUAL_A, 0x20)));
}

TEST_F(MarkerRedraw, ManyMovesEndAsOneMoveInSingleWindowAndDualViews) {
  Check(AREA_C, 256, Moves(Base(SPANA_SINGLE_A, 0x00)));
  Check(AREA_C, 256, Moves(Base(SPANA_WINDOW_A, 0x80)));
  Check(AREA_BC, 352, Moves(Base(SPANA_DUAL_A, 0x20)));
}

}  // namespace
