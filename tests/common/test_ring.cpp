/*
 * Tests the ring that carries event payloads: 2048 slots whose offsets start at -1, with refusals
 * of full, empty and bad slots, and logging to Errlog.txt in the current directory. Payloads up to
 * 12 bytes ride inside the 16-byte event record, while longer ones go through a ring slot and are
 * fetched back with the Get_ calls. Further tests cover ordering with concurrent writers,
 * oversized payloads being dropped with their slots freed, and refusal once the few shared
 * long-payload blocks are in use.
 */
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
// Each test gets a fresh ring, and runs inside its own temporary folder so that the failures the
// ring logs land in that folder's Errlog.txt.
struct RingFixture : ::testing::Test {
  testutil::TempDir dir;
  testutil::ChDir cd{dir.path()};  // failures are logged into the test's own folder
  zb410q_RingBuff* ring = nullptr;
  void SetUp() override { ASSERT_EQ(RingBuff_malloc(&ring), 0); }
  void TearDown() override { RingBuff_free(ring); }
};
}  // namespace

// A fresh ring hands out slots 0 to 2047 in order and refuses the 2049th write. Once all are read,
// only 2047 writes fit.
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
  // An empty slot in range gives -2, while 2048 and -1 are outside the slots and give -1. The
  // refusal is logged with "f3-46-".
  EXPECT_EQ(RingBuff_Read(ring, 5, out), -2);
  EXPECT_EQ(RingBuff_Read(ring, 2048, out), -1);
  EXPECT_EQ(RingBuff_Read(ring, -1, out), -1);
  std::string log = testutil::ReadFile(dir / "Errlog.txt");
  EXPECT_NE(log.find("f3-46-"), std::string::npos);
}

TEST_F(RingFixture, PayloadInlineUpTo12BytesThenThroughRing) {
  // Lengths 1 and 12 go inline (ucIdent 2), while 13 and 753 go through the ring (ucIdent 1). The
  // first byte is also copied to cmd.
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
  // A 100-byte payload cannot be fetched into a 50-byte buffer, so the fetch returns 1.
  ASSERT_EQ(Set_Recv_Data_To_Event(100, big, payload, ring), 0);
  uint8_t small[50];
  int got = 0;
  EXPECT_EQ(Get_Recv_Data_To_Buff(payload, ring, &got, small, sizeof small), 1);
  // A forged inline length above 12 is refused.
  zb410q_send_req_event forged{};
  // An inline record claiming 40 bytes, more than the 12 an event holds, must be refused.
  forged.ucIdent = 2;
  forged.bSendLen = 40;
  memcpy(payload, &forged, 16);
  EXPECT_EQ(Get_Recv_Data_To_Buff(payload, ring, &got, small, sizeof small), 1);
}

// Several threads write the send ring while one reads it: every payload
// arrives whole and exactly once.
TEST_F(RingFixture, ConcurrentWritersOneReader) {
  // Four writers put 400 payloads each, 1600 in total. Each payload is 40 bytes, with the writer
  // in byte 0 and the index split low/high over bytes 1 and 2.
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
        // The queue is filled under a lock after the write, so each writer's payloads enter it in
        // that writer's own order.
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
    // The writer and index are decoded from the bytes set above. The rest of the payload must
    // match the writer's pattern.
    int w = out[0], i = out[1] | (out[2] << 8);
    ASSERT_LT(w, kWriters);
    EXPECT_EQ(i, next[size_t(w)]++);  // each writer's payloads in its order
    for (size_t k = 3; k < 40; ++k) ASSERT_EQ(out[k], uint8_t(w * 31 + i + k));
    ++received;
  }
  for (auto& t : writers) t.join();
}

// A payload too long for its reader is dropped and its slot freed: after
// 3000 of them (more than the ring's 2048 slots) valid payloads still pass.
TEST_F(RingFixture, OversizedPayloadsNeverFillTheRing) {
  // A 2362-byte payload never fits the 2360-byte buffer, so each fetch returns 1. 3000 such
  // fetches exceed the 2048 slots, so every one must free its slot, and ulDropped counts all 3000.
  std::vector<uint8_t> big(2362, 0x3C);
  std::vector<uint8_t> out(2360);
  for (int i = 0; i < 3000; ++i) {
    uint8_t payload[16];
    ASSERT_EQ(Set_Recv_Data_To_Event(int(big.size()), big.data(), payload, ring), 0) << i;
    int got = 0;
    ASSERT_EQ(Get_Recv_Data_To_Buff(payload, ring, &got, out.data(), int(out.size())), 1) << i;
  }
  EXPECT_EQ(ring->ulDropped, 3000u);
  // Payloads of 100 to 2050 bytes fit the buffer and pass whole. Their last byte shows that each
  // was read from its own payload.
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> frame(size_t(100 + i * 50), uint8_t(i));
    uint8_t payload[16];
    ASSERT_EQ(Set_Recv_Data_To_Event(int(frame.size()), frame.data(), payload, ring), 0) << i;
    int got = 0;
    ASSERT_EQ(Get_Recv_Data_To_Buff(payload, ring, &got, out.data(), int(out.size())), 0) << i;
    EXPECT_EQ(got, int(frame.size()));
    EXPECT_EQ(out[size_t(got - 1)], uint8_t(i));
  }
}

// Long payloads share a few preallocated blocks: when none is free the write
// is refused at once (nothing waits), the ring stays consistent, and reads
// give the blocks back.
TEST_F(RingFixture, LongPayloadsBeyondTheSharedBlocksAreRefusedNotAwaited) {
  // RING_LARGE_BLOCKS long writes take every shared block. The next long write and any longer than
  // RING_LARGE_BYTES are refused at once, while a 20-byte write still passes.
  std::vector<uint8_t> big(RING_LARGE_BYTES, 0xAB);
  std::vector<int> slots;
  for (int i = 0; i < RING_LARGE_BLOCKS; ++i) {
    int s = RingBuff_Write(ring, int(big.size()), big.data());
    ASSERT_GE(s, 0) << i;
    slots.push_back(s);
  }
  const int16_t w = ring->bWriteOffset;
  EXPECT_EQ(RingBuff_Write(ring, int(big.size()), big.data()), -1);
  EXPECT_EQ(ring->bWriteOffset, w) << "a refused write leaves the offsets alone";
  EXPECT_EQ(RingBuff_Write(ring, RING_LARGE_BYTES + 1, big.data()), -1) << "longer than any block";
  uint8_t small[20] = {1};
  EXPECT_GE(RingBuff_Write(ring, 20, small), 0) << "short payloads still pass";
  std::vector<uint8_t> out(RING_LARGE_BYTES);
  // Reading one long slot returns its full length, and its block becomes free for the next long
  // write.
  EXPECT_EQ(RingBuff_Read(ring, slots[0], out.data(), int(out.size())), RING_LARGE_BYTES);
  EXPECT_EQ(out.back(), 0xAB);
  EXPECT_GE(RingBuff_Write(ring, int(big.size()), big.data()), 0) << "the block came back";
}
