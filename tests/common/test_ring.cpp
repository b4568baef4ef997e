#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "TestUtil.h"
#include "common/Event_Com.h"
#include "common/RingBuff.h"
#include "gtest/gtest.h"

namespace {
struct RingFixture : ::testing::Test {
  testutil::TempDir dir;
  testutil::ChDir cd{dir.path()};  // failures are logged into the test's own folder
  zb410q_RingBuff* ring = nullptr;
  void SetUp() override { ASSERT_EQ(RingBuff_malloc(&ring), 0); }
  void TearDown() override { RingBuff_free(ring); }
};
}  // namespace

TEST_F(RingFixture, FreshRingTakes2048ThenAfterFullRead2047) {
  EXPECT_EQ(ring->bWriteOffset, -1);
  EXPECT_EQ(ring->bReadOffset, -1);
  uint8_t data[20] = {1, 2, 3};
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(RingBuff_Write(ring, 20, data), i);
  EXPECT_EQ(RingBuff_Write(ring, 20, data), -1);
  uint8_t out[20];
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(RingBuff_Read(ring, i, out), 20);
  int accepted = 0;
  while (RingBuff_Write(ring, 20, data) >= 0) ++accepted;
  EXPECT_EQ(accepted, 2047);
}

TEST_F(RingFixture, EmptySlotAndBadSlotAreRefusedAndLogged) {
  uint8_t out[4];
  EXPECT_EQ(RingBuff_Read(ring, 5, out), -2);
  EXPECT_EQ(RingBuff_Read(ring, 2048, out), -1);
  EXPECT_EQ(RingBuff_Read(ring, -1, out), -1);
  std::string log = testutil::ReadFile(dir / "Errlog.txt");
  EXPECT_NE(log.find("f3-46-"), std::string::npos);
}

TEST_F(RingFixture, PayloadInlineUpTo12BytesThenThroughRing) {
  for (int len : {1, 12, 13, 753}) {
    std::vector<uint8_t> data(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i) data[size_t(i)] = uint8_t(i * 7 + len);
    uint8_t payload[16];
    ASSERT_EQ(Set_Send_Data_To_Event(len, data.data(), payload, ring), 0);
    zb410q_send_req_event ev;
    memcpy(&ev, payload, 16);
    EXPECT_EQ(ev.ucIdent, len <= 12 ? 2 : 1) << len;
    EXPECT_EQ(ev.cmd, data[0]);
    EXPECT_EQ(ev.bSendLen, len);
    std::vector<uint8_t> back(1024);
    int got = 0;
    ASSERT_EQ(Get_Send_Data_To_Buff(payload, ring, &got, back.data(), int(back.size())), 0);
    ASSERT_EQ(got, len);
    EXPECT_EQ(0, memcmp(back.data(), data.data(), size_t(len)));
  }
  // A fetch whose destination is too small is refused, not overrun.
  uint8_t big[100] = {9};
  uint8_t payload[16];
  ASSERT_EQ(Set_Recv_Data_To_Event(100, big, payload, ring), 0);
  uint8_t small[50];
  int got = 0;
  EXPECT_EQ(Get_Recv_Data_To_Buff(payload, ring, &got, small, sizeof small), 1);
  // A forged inline length above 12 is refused.
  zb410q_send_req_event forged{};
  forged.ucIdent = 2;
  forged.bSendLen = 40;
  memcpy(payload, &forged, 16);
  EXPECT_EQ(Get_Recv_Data_To_Buff(payload, ring, &got, small, sizeof small), 1);
}

// Several threads write the send ring while one reads it: every payload
// arrives whole and exactly once.
TEST_F(RingFixture, ConcurrentWritersOneReader) {
  constexpr int kWriters = 4, kPer = 400;
  std::mutex qm;
  std::deque<std::vector<uint8_t>> queue;  // the "events" carrying payload records
  std::atomic<int> done{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kPer; ++i) {
        std::vector<uint8_t> data(40);
        for (size_t k = 0; k < data.size(); ++k) data[k] = uint8_t(w * 31 + i + k);
        data[0] = uint8_t(w);
        data[1] = uint8_t(i & 0xFF);
        data[2] = uint8_t(i >> 8);
        std::vector<uint8_t> payload(16);
        while (Set_Send_Data_To_Event(40, data.data(), payload.data(), ring) != 0) std::this_thread::yield();
        std::lock_guard<std::mutex> g(qm);
        queue.push_back(payload);
      }
      ++done;
    });
  }
  std::vector<int> next(kWriters, 0);
  int received = 0;
  while (received < kWriters * kPer) {
    std::vector<uint8_t> payload;
    {
      std::lock_guard<std::mutex> g(qm);
      if (!queue.empty()) {
        payload = queue.front();
        queue.pop_front();
      }
    }
    if (payload.empty()) {
      std::this_thread::yield();
      continue;
    }
    uint8_t out[64];
    int len = 0;
    ASSERT_EQ(Get_Send_Data_To_Buff(payload.data(), ring, &len, out, sizeof out), 0);
    ASSERT_EQ(len, 40);
    int w = out[0], i = out[1] | (out[2] << 8);
    ASSERT_LT(w, kWriters);
    EXPECT_EQ(i, next[size_t(w)]++);  // each writer's payloads in its order
    for (size_t k = 3; k < 40; ++k) ASSERT_EQ(out[k], uint8_t(w * 31 + i + k));
    ++received;
  }
  for (auto& t : writers) t.join();
}
