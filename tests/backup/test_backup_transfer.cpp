// A memory-channel load into the radio as the display manager runs it, on
// the X server of the test run: the radio's 0x3D asks, the unit asks back,
// the second 0x3D sends the card file.  While the data is with the radio the
// panel keeps its list and shows the blinking notice, and whichever way the
// transfer ends (the radio shows another screen, the radio goes off) the
// notice's timer at the timer service is cancelled, so
// the area is not left with ticks asking it to draw.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "common/TimerProto.h"
#include "ctrlmain/backup/BackupScreen.h"
#include "ctrlmain/backup/core/BackupFormat.h"
#include "display/IndHarness.h"

namespace {

struct Got {
  Window win;
  zb410q_event ev;
};

class BackupTransfer : public IndHarnessBase {
 protected:
  BackupTransfer() : IndHarnessBase("bktr", 0x5B000000) {}

  void TearDown() override {
    if (running_) Stop();
    IndHarnessBase::TearDown();
  }

  void Start() {
    ASSERT_EQ(pthread_create(&th_, nullptr, IndMain_Impl, nullptr), 0);
    running_ = true;
  }
  void Stop() {
    Send(ind(), EV_TERM_REQ, TID_IND, TID_CTRL);
    Got g;
    EXPECT_TRUE(Wait([](const Got& x) { return x.ev.ucEid == EV_TERM_ANS && x.ev.ucSid == TID_IND; }, &g));
    void* r = nullptr;
    pthread_join(th_, &r);
    running_ = false;
  }
  void Frame(std::vector<uint8_t> f) {
    uint8_t sum = 0;
    for (uint8_t b : f) sum = uint8_t(sum + b);
    f.push_back(sum);
    SendFrame(f);
  }
  // Events reaching the test's windows (controller, serial link, timer
  // service) until one matches; all are kept in log_.
  bool Wait(const std::function<bool(const Got&)>& pred, Got* out, int timeout_ms = 20000) {
    const int64_t end = Mono_Ms() + timeout_ms;
    while (Mono_Ms() < end) {
      while (XPending(dpy_)) {
        XEvent xev;
        XNextEvent(dpy_, &xev);
        if (xev.type != ClientMessage) continue;
        Got g{xev.xclient.window, {}};
        if (ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(&g.ev))) continue;
        log_.push_back(g);
        if (pred(g)) {
          *out = g;
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  static bool Until(const std::function<bool()>& cond, int timeout_ms = 20000) {
    const int64_t end = Mono_Ms() + timeout_ms;
    while (Mono_Ms() < end) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
  }
  // No area drew for 300 ms (at most 10 s).
  static void Settle() {
    int last = g_ind.draws[AREA_BC].load();
    int64_t quiet = Mono_Ms();
    const int64_t end = quiet + 10000;
    while (Mono_Ms() < end && Mono_Ms() - quiet < 300) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (g_ind.draws[AREA_BC].load() != last) {
        last = g_ind.draws[AREA_BC].load();
        quiet = Mono_Ms();
      }
    }
  }
  static std::vector<uint8_t> StatFrame(uint8_t s1, uint8_t page_bits) {
    std::vector<uint8_t> f(49, 0);
    f[0] = 0x02;
    f[2] = 0x11;
    const uint8_t ch[10] = {0x00, 0x14, 0x07, 0x40, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00};
    memcpy(&f[3], ch, 10);
    f[46] = s1;
    f[47] = page_bits;  // top bits: 01 load page, 10 save page
    return f;
  }
  // Rows y0..y1 of Area BC's window.
  std::vector<unsigned long> Rows(int y0, int y1) {
    std::vector<unsigned long> px;
    const Window w = Window(g_ind.win[AREA_BC].load());
    XImage* img = XGetImage(dpy_, w, 0, y0, 790, unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!img) return px;
    for (int y = 0; y < y1 - y0; ++y)
      for (int x = 0; x < 790; ++x) px.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return px;
  }
  static int Inked(const std::vector<unsigned long>& px) {
    int n = 0;
    for (unsigned long p : px) n += p != px.front();
    return n;
  }
  bool TimerReq(const Got& x, uint8_t eid) {
    return x.win == timer_ && x.ev.ucEid == eid && x.ev.ucDat[9] == BK_BLINK_TIMER_MEMCH &&
           Timer_Data_From(x.ev.ucDat).WidID == uint32_t(g_ind.win[AREA_BC].load());
  }

  // Up to the load's data on its way to the radio: a channel file on the
  // card, the memory-channel load page, the radio's request, the unit's
  // question, the radio's second request.  Checks the panel while the
  // radio takes the data.
  void LoadIntoRadio() {
    BkBytes file = {BK_MEM_SAVE, 0x00, 46};
    for (int i = 0; i < 46; ++i) file.push_back(uint8_t(i % 2 ? 0x14 : i / 2 + 1));
    mkdir((dir_ + "/card").c_str(), 0755);
    mkdir((dir_ + "/card/memCh").c_str(), 0755);
    testutil::WriteFile(dir_ + "/card/memCh/MemCh000.mcl", std::string(file.begin(), file.end()));

    Start();
    Got g;
    ASSERT_TRUE(Wait([&](const Got& x) { return x.win == ctrl_ && x.ev.ucEid == EV_IDOL_IND; }, &g));
    uint8_t stat[16] = {1, 2, 3, 4, 5};
    Send(ind(), EV_STAT_REQ, TID_IND, TID_CTRL, stat);
    ASSERT_TRUE(Wait([&](const Got& x) { return x.win == ctrl_ && x.ev.ucEid == EV_STAT_ANS; }, &g));
    // The version frame goes out twice before the unit takes status frames.
    const auto to_sio = [&](const Got& x) { return x.win == sio_ && x.ev.ucEid == EV_SEND_REQ; };
    ASSERT_TRUE(Wait(to_sio, &g));
    ASSERT_TRUE(Wait(to_sio, &g));
    Frame(StatFrame(0x42, 0));  // synchronised on the scope
    ASSERT_TRUE(Until([] { return Screen_No(g_ind.screen_mode.load()) == SCR_SCOPE; }));
    Frame(StatFrame(0x47, 0x40));  // memory channels, load page: announced ...
    Frame(StatFrame(0x47, 0x40));  // ... and confirmed
    ASSERT_TRUE(Until([] { return g_ind.screen_mode.load() == 0x03210001u; }));
    Settle();

    Frame({BK_MEM_LOAD});  // the radio asks; the unit asks back (code 1)
    ASSERT_TRUE(Wait(to_sio, &g));
    Settle();
    const std::vector<unsigned long> list_asked = Rows(40, 300);
    const std::vector<unsigned long> msg_asked = Rows(310, 332);
    ASSERT_GT(Inked(list_asked), 0);
    ASSERT_GT(Inked(msg_asked), 0) << "the question is shown";

    const int draws = g_ind.draws[AREA_BC].load();
    Frame({BK_MEM_LOAD});  // confirmed: the data go out, the notice's timer is set
    ASSERT_TRUE(Wait([&](const Got& x) { return TimerReq(x, EV_TIMER_SET_REQ); }, &g));
    EXPECT_EQ(Timer_Data_From(g.ev.ucDat).lSend_Time_Interval, BK_BLINK_US);
    int sent = 0;
    for (const Got& x : log_) sent += to_sio(x);
    EXPECT_EQ(sent, 4) << "version twice, the question, the data";
    ASSERT_TRUE(Until([&] { return g_ind.draws[AREA_BC].load() > draws; }));
    Settle();
    // The exchange did not wipe the panel: the list is as it was, the
    // message row now holds the notice instead of the question.
    EXPECT_EQ(Rows(40, 300), list_asked);
    const std::vector<unsigned long> msg_transfer = Rows(310, 332);
    EXPECT_GT(Inked(msg_transfer), 0) << "the notice is shown";
    EXPECT_NE(msg_transfer, msg_asked);
  }

  // The cancel of the notice's timer, then a picture without the notice
  // (when the screen is still shown).
  void ExpectTimerCancelled() {
    Got g;
    EXPECT_TRUE(Wait([&](const Got& x) { return TimerReq(x, EV_TIMER_CANCEL_REQ); }, &g));
    int sets = 0;
    for (const Got& x : log_) sets += TimerReq(x, EV_TIMER_SET_REQ);
    EXPECT_EQ(sets, 1) << "the timer is set once and not again";
  }

  std::vector<Got> log_;
};

TEST_F(BackupTransfer, RadioShowingAnotherScreenEndsTheTransferAndItsTimer) {
  LoadIntoRadio();
  if (HasFatalFailure()) return;
  Frame(StatFrame(0x48, 0x00));  // the menu list: announced ...
  Frame(StatFrame(0x48, 0x00));  // ... and confirmed
  ExpectTimerCancelled();
  EXPECT_EQ(Screen_No(g_ind.screen_mode.load()), SCR_MENU);
}

TEST_F(BackupTransfer, RadioGoingOffEndsTheTransferAndItsTimer) {
  LoadIntoRadio();
  if (HasFatalFailure()) return;
  Frame({0x2A, 0x10});  // the radio suspends the unit mid-transfer
  ExpectTimerCancelled();
}

}  // namespace
