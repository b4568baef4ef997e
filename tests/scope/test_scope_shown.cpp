// The drawing statistics of the streaming benchmark ("scope.stats"): each
// picture with a new trace replaces the root window property that the
// benchmark's listener watches, once, after the picture's copy; the list of
// pictures' seqs written at the end matches those notices one to one.
// Without the key nothing is sent.  On the X server of the test run.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/scope/ScopeArea.h"
#include "ctrlmain/scope/core/SpAnaKeys.h"
#include "ctrlmain/scope/core/SpAnaTrace.h"
#include "TestUtil.h"

namespace {

class ScopeShown : public ::testing::Test {
 protected:
  void SetUp() override {
    XInitThreads();
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) GTEST_SKIP() << "no X display";
    IndMain_Fonts_Load(dpy_);
    // The listener's own connection, as the benchmark's listener has.
    listen_ = XOpenDisplay(nullptr);
    ASSERT_NE(listen_, nullptr);
    atom_ = XInternAtom(listen_, "SIDECAR_SCOPE_SHOWN", False);
    XSelectInput(listen_, DefaultRootWindow(listen_), PropertyChangeMask);
    XSync(listen_, False);
  }
  void TearDown() override {
    if (listen_) XCloseDisplay(listen_);
    if (!dpy_) return;
    IndMain_Fonts_Free(dpy_);
    XCloseDisplay(dpy_);
  }

  // Notices of the property that reached the listener so far.  The drawing
  // connection's round trip makes the server handle its requests (and queue
  // their events) first; the listener's then reads what was queued.
  int Notices() {
    XSync(dpy_, False);
    XSync(listen_, False);
    int n = 0;
    XEvent ev;
    while (XCheckTypedEvent(listen_, PropertyNotify, &ev))
      if (ev.xproperty.atom == atom_ && ev.xproperty.state == PropertyNewValue) ++n;
    return n;
  }

  long Value() {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long v = -1;
    if (XGetWindowProperty(listen_, DefaultRootWindow(listen_), atom_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &n, &after, &data) == Success &&
        data && format == 32 && n == 1)
      v = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return v;
  }

  static IndPicture Picture(uint32_t seq) {
    SpAnaState st;
    Ind_SpAna_State_Init(st);
    IndPicture p;
    p.bScreenMode = SPANA_SINGLE_A;
    p.dec.ucColorMode = 1;
    st.tbl.ucDispType[0] = DISP_AVERAGE;
    st.tbl.ucSpan[0] = 5;
    const uint8_t a[4] = {0x14, 0x10, 0x00, 0x00};
    memcpy(p.dat.stDatTbl_DistancBand[0].ucVfo, a, 4);
    st.trace_seq = seq;
    Ind_SpAna_View_Publish(st, 0x00, &p.scope);
    return p;
  }

  // Draws and "shows" pictures with the given trace seqs in Area C, counting
  // the notices after each.
  std::vector<int> Show(const std::vector<uint32_t>& seqs) {
    const unsigned depth = unsigned(DefaultDepth(dpy_, DefaultScreen(dpy_)));
    Window win = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, 256, 0, 0, 0);
    Pixmap pix = XCreatePixmap(dpy_, win, 800, 256, depth);
    ScopeArea* a = nullptr;
    std::vector<int> notices;
    for (uint32_t s : seqs) {
      Scope_Area_Draw(&a, dpy_, win, pix, AREA_C, Picture(s), 0x34, true);
      Scope_Area_Shown(a, dpy_);
      XFlush(dpy_);
      notices.push_back(Notices());
      if (notices.back() == 1) {
        EXPECT_EQ(Value(), long(s));
      }
    }
    Scope_Area_Free(&a, dpy_);
    XFreePixmap(dpy_, pix);
    XDestroyWindow(dpy_, win);
    return notices;
  }

  Display* dpy_ = nullptr;
  Display* listen_ = nullptr;
  Atom atom_ = None;
};

TEST_F(ScopeShown, OneNoticePerNewTraceAndTheSeqListMatchesThem) {
  testutil::TempDir dir("scope_shown");
  testutil::WriteFile(dir / "Platform.conf", "scope.stats = " + (dir / "stats") + "\n");
  {
    testutil::ChDir cd(dir.path());
    // A repeated seq is a redraw of the same trace: no notice, no line.
    EXPECT_EQ(Show({5, 5, 6, 9}), (std::vector<int>{1, 0, 1, 1}));
  }
  const std::string text = testutil::ReadFile(dir / "stats.c");
  const size_t body = text.find("marker ");
  ASSERT_NE(body, std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find('\n', body) + 1), "5\n6\n9\n");
}

TEST_F(ScopeShown, NothingSentWithoutTheKey) {
  testutil::TempDir dir("scope_shown");
  testutil::ChDir cd(dir.path());
  EXPECT_EQ(Show({5, 6}), (std::vector<int>{0, 0}));
}

}  // namespace
