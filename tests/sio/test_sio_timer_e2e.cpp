// The serial link with the real timer service: with the radio silent, the
// synthesised suspend frame reaches the display manager (after seven 500 ms
// ticks) and again after six more.
#include <gtest/gtest.h>

#include "SioHarness.h"

TEST(SioTimerE2E, SilentRadioSuspendFrameFromRealTicks) {
  SioHarness h;
  ASSERT_TRUE(h.Start(nullptr, TIMERHANDLER_BIN));
  ASSERT_TRUE(h.WaitFor(h.ctrl, EV_IDOL_IND, 10000));
  const std::vector<uint8_t> apm = {0x2A, 0x10, 0x3A};
  for (int i = 0; i < 2; ++i) {
    SioHarness::Got g;
    ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, 20000, &g)) << "suspend frame " << i;
    EXPECT_EQ(h.Fetch(g.ev), apm);
  }
  EXPECT_EQ(h.Stop(), 0);
}
