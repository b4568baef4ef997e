// Marker-only redraws (the receiver or the marker moved, the trace did not)
// restore the areas under the old markers from the saved picture and draw
// the new ones: several moves in a row must end in the same picture as one
// move from the first state to the last.  Single, window and dual views.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

  Drawn Grab(Pixmap pix, int w, int h) {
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
      Scope_Area_Draw(&kept, dpy_, win, pix, area, pics[i], 0x34);
      const Drawn a = Grab(pix, 800, h);
      Pixmap one_pix = XCreatePixmap(dpy_, win, 800, unsigned(h), depth);
      ScopeArea* one = nullptr;
      Scope_Area_Draw(&one, dpy_, win, one_pix, area, pics[0], 0x34);
      Scope_Area_Draw(&one, dpy_, win, one_pix, area, pics[i], 0x34);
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

TEST_F(MarkerRedraw, ManyMovesEndAsOneMoveInSingleWindowAndDualViews) {
  Check(AREA_C, 256, Moves(Base(SPANA_SINGLE_A, 0x00)));
  Check(AREA_C, 256, Moves(Base(SPANA_WINDOW_A, 0x80)));
  Check(AREA_BC, 352, Moves(Base(SPANA_DUAL_A, 0x20)));
}

}  // namespace
