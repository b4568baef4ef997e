// Frame cutter: table of byte streams (split into reads, with times) and the
// frames and faults they must produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctrlmain/sio/Sio_Cutter.h"
#include "ctrlmain/sio/Sio_Frame.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Appends the block check of the body, so the frame is one byte longer.
Bytes Frame(Bytes body) {
  body.push_back(Sio_BCC(body.data(), int(body.size())));
  return body;
}
// Builds a frame of exactly frame_len bytes: cmd first, then `second` when the length allows,
// filler 0x11, and the check byte last. Fill(0x02, 50) is a 49-byte body plus the check byte.
Bytes Fill(uint8_t cmd, int frame_len, uint8_t second = 0) {
  Bytes b(size_t(frame_len - 1), 0x11);
  b[0] = cmd;
  if (frame_len > 2) b[1] = second;
  return Frame(b);
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// Records every callback in order. The fault's two extra bytes are not kept.
struct Recorder : SioCutterSink {
  std::vector<Bytes> frames;
  std::vector<SioFault> faults;
  std::vector<uint8_t> heads;
  void Sio_Frame(const uint8_t* f, int len) override { frames.emplace_back(f, f + len); }
  void Sio_Head(uint8_t cmd) override { heads.push_back(cmd); }
  void Sio_Fault(SioFault f, uint8_t, uint8_t) override { faults.push_back(f); }
};

struct Read {
  int64_t at;
  Bytes bytes;
  // The cutter is postponed by kept_ms just before the bytes are fed at time at.
  int64_t kept_ms = 0;  // the receiver woke this much later than planned before the read
};
struct Case {
  const char* name;
  std::vector<Read> reads;
  // Poll runs only when this is 0 or more, so cases without it check what Feed alone produced.
  int64_t poll_at;              // final Poll time (-1: none)
  std::vector<int> frame_lens;  // lengths of delivered frames, in order
  std::vector<SioFault> faults;
};

const Bytes kStatus = Fill(0x02, 50);
// Three bytes: 0x2A, 0x10 and the check byte.
const Bytes kApm = Frame({0x2A, 0x10});
const Bytes kCwt = Fill(0x50, 75);
const Bytes kRot = Fill(0x40, 16);

std::vector<Case> Cases() {
  Bytes split_a(kStatus.begin(), kStatus.begin() + 20), split_b(kStatus.begin() + 20, kStatus.end());
  Bytes bad = kStatus;
  // Raising the check byte by one breaks the checksum while the frame length stays 50.
  bad.back() = uint8_t(bad.back() + 1);
  Bytes win_short = Fill(0x06, 79, 0xC5);
  Bytes win_long = Fill(0x06, 379, 0x85);
  Bytes win_qmb = Fill(0x09, 273, 0xA0);
  Bytes win_470 = Fill(0x0C, 100, 0xDF);
  // 78 bytes with second byte 0x25 and no check byte; the cases expect a framing error.
  Bytes win_bad(78, 0x11);
  win_bad[0] = 0x06;
  win_bad[1] = 0x25;
  // The two length bytes are read high byte first as the data count. 0x01 0x00 gives 256 data
  // bytes, so the frame is 3 + 256 + 1 = 260 bytes. 0x7F 0xFF is over the buffer, and 0x80 0x00
  // counts as negative.
  Bytes mem_over = {0x3C, 0x7F, 0xFF, 0x00};
  Bytes mem_neg = {0x3C, 0x80, 0x00, 0x00};
  Bytes mem = Frame(Cat({{0x3C, 0x01, 0x00}, Bytes(256, 0x22)}));
  // 0x09 0x34 is 2356, the largest block accepted, giving a 2360-byte frame. 0x09 0x35 (2357) is
  // rejected.
  Bytes mem_max = Frame(Cat({{0x3C, 0x09, 0x34}, Bytes(2356, 0x22)}));
  Bytes mem_max1 = Frame(Cat({{0x3C, 0x09, 0x35}, Bytes(2357, 0x22)}));
  // In the late-read cases, only kept_ms is forgiven. Case 28: the deadline of 100 moves to 700,
  // the rest arrives at 701 and times out, and the leftover bytes do not start a frame, so a
  // framing fault follows. Case 29: a kept time with nothing held changes nothing, so the lone
  // 0x02 at 400 times out at 500.
  return {
      {"status split over two reads", {{0, split_a}, {5, split_b}}, -1, {50}, {}},
      {"three frames in one read", {{0, Cat({kStatus, kApm, kCwt})}}, -1, {50, 3, 75}, {}},
      {"0x34 with length 0", {{0, Frame({0x34, 0x00})}}, -1, {3}, {}},
      {"0x34 with length 5", {{0, Frame({0x34, 5, 1, 2, 3, 4, 5})}}, -1, {8}, {}},
      {"window 0xC5 is 79 bytes", {{0, Cat({win_short, kApm})}}, -1, {79, 3}, {}},
      {"window 0x85 is 379 bytes", {{0, win_long}}, -1, {379}, {}},
      {"window qmb 0xA0 is 273 bytes", {{0, win_qmb}}, -1, {273}, {}},
      {"window 470 0xDF is 100 bytes", {{0, win_470}}, -1, {100}, {}},
      {"window 0x25 is a framing error", {{0, win_bad}}, -1, {}, {SioFault::Framing}},
      {"unknown byte", {{0, {0xFF}}}, -1, {}, {SioFault::Framing}},
      {"frames before an unknown byte stay delivered",
       {{0, Cat({kApm, {0xFF}, kRot})}}, -1, {3}, {SioFault::Framing}},
      {"checksum off by one drops what follows", {{0, Cat({bad, kApm})}}, -1, {}, {SioFault::Checksum}},
      {"0x3C with 256 data bytes", {{0, mem}}, -1, {260}, {}},
      {"0x3C longer than the buffer", {{0, mem_over}}, -1, {}, {SioFault::Framing}},
      {"0x3C of the largest block (2356 data bytes)", {{0, mem_max}}, -1, {2360}, {}},
      {"0x3C one byte over the largest block", {{0, mem_max1}}, -1, {}, {SioFault::Framing}},
      {"0x3C with a negative length", {{0, mem_neg}}, -1, {}, {SioFault::Framing}},
      {"status alone times out after 100 ms", {{0, {0x02}}}, 100, {}, {SioFault::Timeout}},
      {"status alone is still waited for at 99 ms", {{0, {0x02}}}, 99, {}, {}},
      {"window alone times out after 200 ms", {{0, {0x06}}}, 200, {}, {SioFault::Timeout}},
      {"window alone is still waited for at 199 ms", {{0, {0x06}}}, 199, {}, {}},
      {"later bytes do not extend the time-out",
       {{0, {0x02}}, {60, Bytes(kStatus.begin() + 1, kStatus.begin() + 30)}}, 100, {}, {SioFault::Timeout}},
      {"bytes after the time-out start afresh",
       {{0, {0x02, 0x00}}, {150, kApm}}, -1, {3}, {SioFault::Timeout}},
      {"a quiet gap ends a long frame early",
       {{0, {0x3C, 0x08, 0x00, 1, 2}}, {250, kApm}}, -1, {3}, {SioFault::Timeout}},
      {"after garbage a frame behind a quiet gap is found",
       {{0, {0x30, 0x01, 0x02}}, {300, kStatus}}, -1, {50}, {SioFault::Timeout}},
      // A receiver kept from running: the bytes waited in the port.
      {"a status read 500 ms late is taken when the receiver was kept that long",
       {{0, split_a}, {505, split_b, 500}}, -1, {50}, {}},
      {"a quiet gap the receiver was kept from seeing ends nothing",
       {{0, {0x3C, 0x08, 0x00, 1, 2}}, {250, kApm, 240}}, 260, {}, {}},
      {"only the time kept away is forgiven: 101 ms past the time-out still times out",
       {{0, split_a}, {701, split_b, 600}}, -1, {}, {SioFault::Timeout, SioFault::Framing}},
      {"no frame under way: nothing to forgive, the next frame keeps its own time-out",
       {{0, kApm}, {400, {0x02}, 400}}, 500, {3}, {SioFault::Timeout}},
  };
}

TEST(SioCutter, Table) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    SioCutter cut;
    Recorder rec;
    for (const Read& r : c.reads) {
      // Postpone is called before every read, including with 0.
      cut.Postpone(r.kept_ms);
      cut.Feed(r.bytes.data(), int(r.bytes.size()), r.at, rec);
    }
    if (c.poll_at >= 0) cut.Poll(c.poll_at, rec);
    std::vector<int> lens;
    for (auto& f : rec.frames) lens.push_back(int(f.size()));
    EXPECT_EQ(lens, c.frame_lens);
    EXPECT_EQ(rec.faults, c.faults);
    // Every delivered frame must end with the check byte of the bytes before it.
    for (auto& f : rec.frames) EXPECT_EQ(Sio_BCC(f.data(), int(f.size()) - 1), f.back());
  }
}

TEST(SioCutter, SplitStatusDeliveredOnceWithItsBytes) {
  SioCutter cut;
  Recorder rec;
  // Feeding one byte per millisecond delivers the frame once, with all 50 bytes. Afterwards
  // nothing is held and no deadline (-1) is set.
  for (size_t i = 0; i < kStatus.size(); ++i) cut.Feed(&kStatus[i], 1, int64_t(i), rec);
  ASSERT_EQ(rec.frames.size(), 1u);
  EXPECT_EQ(rec.frames[0], kStatus);
  EXPECT_EQ(cut.Held(), 0);
  EXPECT_EQ(cut.Deadline(), -1);
}

// Each row feeds only a head at time 0 and reads the deadline. A known length gives the length
// rule: 0x34 with length 9 is 1 + 1 + 9 + 1 = 12 bytes, which is 20 + 40 = 60 ms. An unknown
// length gives 200 ms.
TEST(SioCutter, DeadlinesFollowTheLengthRules) {
  struct {
    Bytes head;
    int64_t deadline;
  } rows[] = {
      {{0x02}, 100},            // 50 bytes: 5 x 20 ms
      {{0x01}, 40},             // 9 bytes: 0 x 20 + 40
      {{0x06}, 200},            // length unknown
      {{0x34}, 200},            // length byte not yet there
      {{0x34, 9}, 40 + 20},     // 12 bytes: 20 + 40
      {{0x3C, 0x00}, 200},
  };
  for (auto& r : rows) {
    SioCutter cut;
    Recorder rec;
    cut.Feed(r.head.data(), int(r.head.size()), 0, rec);
    EXPECT_EQ(cut.Deadline(), r.deadline) << int(r.head[0]);
  }
  // A frame behind a delivered one uses the 20 ms remainder rule: 9 bytes -> 20.
  SioCutter cut;
  Recorder rec;
  Bytes two = Cat({kApm, {0x01, 0x02}});
  cut.Feed(two.data(), int(two.size()), 0, rec);
  EXPECT_EQ(cut.Deadline(), 20);
}

// The largest memory block takes 205 ms at 115200 baud, longer than the
// 200 ms allowed while its length is unknown: the length-based time-out must
// replace that one wherever the reads cut the block's three-byte head.
TEST(SioCutter, LongMemoryBlockAtLineRateForEverySplitOfItsHead) {
  const Bytes mem = Frame(Cat({{0x3C, 0x09, 0x34}, Bytes(2356, 0x5A)}));
  const Bytes stream = Cat({kStatus, mem, kStatus});
  for (size_t k = 0; k <= 4; ++k) {
    SCOPED_TRACE("head bytes in the first read: " + std::to_string(k));
    SioCutter cut;
    Recorder rec;
    // Byte p has arrived at p / 11.52 ms; each read ends at a byte's arrival.
    auto at = [](size_t end) { return int64_t(double(end) / 11.52) + 1; };
    bool checked = false;
    auto feed = [&](size_t from, size_t n) {
      cut.Feed(stream.data() + from, int(n), at(from + n), rec);
      // Checked once, on the first read after which the block's length is known: the deadline must
      // be that read's time plus 4720 ms.
      if (!checked && cut.LengthKnown() && cut.HeadCmd() == 0x3C) {
        EXPECT_EQ(cut.FrameDeadline(), at(from + n) + 236 * 20);  // 2360 bytes: 236 x 20 ms
        checked = true;
      }
    };
    // k runs from 0 to 4 head bytes in the first read. k = 0 ends the read exactly at the block's
    // start, and k = 4 includes one data byte.
    size_t pos = kStatus.size() + k;
    feed(0, pos);
    while (pos < stream.size()) {
      size_t n = std::min<size_t>(SIO_READ_CHUNK, stream.size() - pos);
      feed(pos, n);
      pos += n;
    }
    EXPECT_TRUE(checked);
    // A Poll far past every deadline must add no fault and no frame.
    cut.Poll(at(pos) + 10000, rec);
    std::vector<int> lens;
    for (auto& f : rec.frames) lens.push_back(int(f.size()));
    EXPECT_EQ(lens, (std::vector<int>{50, 2360, 50}));
    EXPECT_TRUE(rec.faults.empty());
  }
}

TEST(SioCutter, LineErrorKeepsOnlyASuspendFrame) {
  SioCutter cut;
  Recorder rec;
  Bytes s = Cat({kApm, kStatus});
  // With the line error flag set, the suspend frame in the read is still delivered, the status
  // frame behind it is dropped without a fault, and nothing is held.
  cut.Feed(s.data(), int(s.size()), 0, rec, true);
  ASSERT_EQ(rec.frames.size(), 1u);
  EXPECT_EQ(rec.frames[0], kApm);
  EXPECT_TRUE(rec.faults.empty());
  EXPECT_EQ(cut.Held(), 0);

  Recorder rec2;
  // A read under a line error that holds no suspend frame reports one LineError and delivers
  // nothing.
  cut.Feed(kStatus.data(), int(kStatus.size()), 10, rec2, true);
  EXPECT_TRUE(rec2.frames.empty());
  EXPECT_EQ(rec2.faults, std::vector<SioFault>{SioFault::LineError});
}

TEST(SioCutter, HeadsReportStatusAndBlocks) {
  SioCutter cut;
  Recorder rec;
  Bytes s = Cat({kStatus, Frame({0x34, 0x00}), Frame({0x3C, 0x00, 0x00})});
  cut.Feed(s.data(), int(s.size()), 0, rec);
  // Heads are reported in stream order, once per frame, for these three commands.
  EXPECT_EQ(rec.heads, (std::vector<uint8_t>{0x02, 0x34, 0x3C}));
  EXPECT_EQ(rec.frames.size(), 3u);
}

TEST(SioCutter, LongReadsLargerThanTheBufferAreCut) {
  // 200 frames of 1502 bytes in one call: more than the buffer holds at once.
  Bytes one = Fill(0x04, 1502, 0x01);
  Bytes all;
  for (int i = 0; i < 200; ++i) all.insert(all.end(), one.begin(), one.end());
  SioCutter cut;
  Recorder rec;
  cut.Feed(all.data(), int(all.size()), 0, rec);
  EXPECT_EQ(rec.frames.size(), 200u);
  EXPECT_TRUE(rec.faults.empty());
}

TEST(SioFrame, CommandTableOrderAndLengths) {
  // These positions pin the table order. The loop below checks that Sio_Cmd_Index returns each
  // entry's own position.
  ASSERT_EQ(stCmdTbl[21].ucCmd, 0x35);
  ASSERT_EQ(stCmdTbl[22].ucCmd, 0x34);
  ASSERT_EQ(stCmdTbl[26].ucCmd, 0x3D);
  ASSERT_EQ(stCmdTbl[27].ucCmd, 0x3C);
  ASSERT_EQ(stCmdTbl[28].ucCmd, 0x50);
  ASSERT_EQ(stCmdTbl[29].ucCmd, 0x40);
  for (int i = 0; i < SIO_CMD_COUNT; ++i) EXPECT_EQ(Sio_Cmd_Index(stCmdTbl[i].ucCmd), i);
  struct {
    uint8_t cmd;
    int32_t len;
  } fixed[] = {{0x01, 9},    {0x02, 50},   {0x03, 753},  {0x04, 1502}, {0x05, 1502}, {0x07, 773},
               {0x08, 1522}, {0x0A, 774},  {0x0B, 1523}, {0x10, 2},    {0x20, 62},   {0x2A, 3},
               {0x30, 398},  {0x38, 227},  {0x50, 75},   {0x44, 16},   {0x5A, 7}};
  for (auto& f : fixed) {
    uint8_t b[1] = {f.cmd};
    int32_t len;
    uint8_t cmd;
    // From only the command byte, the search must give the fixed frame length, e.g. 50 for 0x02
    // and 3 for 0x2A.
    EXPECT_EQ(Sio_R_Cmd_Search(b, 1, &len, &cmd), 0);
    EXPECT_EQ(len, f.len) << int(f.cmd);
  }
  uint8_t out = 7;
  // With length 0, Sio_BCC_Create returns 1 and writes 0 to out, replacing the 7.
  EXPECT_EQ(Sio_BCC_Create(0, reinterpret_cast<const uint8_t*>("x"), &out), 1);
  EXPECT_EQ(out, 0);
  const uint8_t apm[2] = {0x2A, 0x10};
  EXPECT_EQ(Sio_BCC_Create(2, apm, &out), 0);
  // The two bytes 0x2A and 0x10 give the check byte 0x3A, the same byte that ends kApm.
  EXPECT_EQ(out, 0x3A);
}
}  // namespace
