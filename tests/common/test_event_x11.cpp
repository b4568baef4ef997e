// gtest first: X11 headers define None and other macros that clash with it.
#include "gtest/gtest.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <cstring>

#include "TestUtil.h"
#include "common/ClientEvent.h"

namespace {
// Waits up to timeout_ms for a ClientMessage on dpy.
bool WaitClientMessage(Display* dpy, XEvent* out, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms;) {
    while (XPending(dpy)) {
      XNextEvent(dpy, out);
      if (out->type == ClientMessage) return true;
    }
    struct pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, 50);
    waited += 50;
  }
  return false;
}
}  // namespace

TEST(EventBus, TwentyBytesArriveUnchangedBetweenConnections) {
  Display* rx = XOpenDisplay(nullptr);
  Display* tx = XOpenDisplay(nullptr);
  ASSERT_TRUE(rx && tx) << "needs an X server ($DISPLAY)";
  Window w = ApiClient_Window_Create(rx);
  ASSERT_NE(w, None);
  XSync(rx, False);
  uint8_t payload[16];
  for (int i = 0; i < 16; ++i) payload[i] = uint8_t(0xF0 - i * 13);
  uint8_t seq = 0xFF;
  ASSERT_EQ(ApiClient_Event_Send(tx, w, EV_RECV_IND, &seq, TID_IND, TID_SIO, payload), 0);
  XEvent xev;
  ASSERT_TRUE(WaitClientMessage(rx, &xev, 5000));
  EXPECT_EQ(xev.xclient.format, 8);
  uint8_t got[20];
  ASSERT_EQ(ApiClient_Event_Recv(&xev, got), 0);
  const uint8_t head[4] = {EV_RECV_IND, 0xFF, TID_IND, TID_SIO};
  EXPECT_EQ(0, memcmp(got, head, 4));
  EXPECT_EQ(0, memcmp(got + 4, payload, 16));

  // An event not sent by a client (send_event 0) is refused.
  xev.xclient.send_event = False;
  testutil::TempDir d;
  testutil::ChDir cd(d.path());
  EXPECT_EQ(ApiClient_Event_Recv(&xev, got), 1);
  EXPECT_NE(testutil::ReadFile(d / "Errlog.txt").find("XLIB   f0-35-01"), std::string::npos);
  XCloseDisplay(tx);
  XCloseDisplay(rx);
}
