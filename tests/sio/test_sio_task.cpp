// The serial link task on a real pseudo-terminal, with this test playing the
// controller, the display manager and the timer service over the event bus.
#include <gtest/gtest.h>

#include <algorithm>

#include "SioHarness.h"
#include "common/TimerProto.h"
#include "ctrlmain/sio/Sio_Cutter.h"
#include "ctrlmain/sio/Sio_Matrix.h"

namespace {
const int kWait = 10000;  // generous: loaded CI machines

using Bytes = std::vector<uint8_t>;

Bytes Fill(uint8_t cmd, int frame_len, uint8_t second = 0x01) {
  Bytes b(size_t(frame_len - 1), 0x05);
  b[0] = cmd;
  if (frame_len > 2) b[1] = second;
  return SioFrameOf(b);
}

void StartIdle(SioHarness& h) {
  ASSERT_TRUE(h.Start()) << h.why;
  ASSERT_TRUE(h.WaitFor(h.ctrl, EV_IDOL_IND, kWait));
}

TEST(SioTask, StartsRegistersTickAndStopsInOrder) {
  SioHarness h;
  ASSERT_TRUE(h.Start()) << h.why;
  SioHarness::Got g;
  ASSERT_TRUE(h.WaitFor(h.timer, EV_TIMER_SET_REQ, kWait, &g));
  timer_data t = Timer_Data_From(g.ev.ucDat);
  EXPECT_EQ(Window(t.WidID), h.SioWindow());
  EXPECT_EQ(t.lSend_Time_Interval, 500000);
  EXPECT_EQ(t.ucSend_TID, TID_SIO);
  EXPECT_EQ(t.ucTimerID, 0xA0);
  EXPECT_EQ(t.ucTimerAttr, 0x80);
  EXPECT_EQ(g.ev.ucSid, TID_SIO);
  EXPECT_EQ(g.ev.ucDid, TID_TIMER);
  ASSERT_TRUE(h.WaitFor(h.ctrl, EV_IDOL_IND, kWait, &g));
  EXPECT_EQ(g.ev.ucSid, TID_SIO);
  EXPECT_EQ(h.Stop(), 0);
}

TEST(SioTask, RadioFramesReachTheDisplayManagerInOrder) {
  SioHarness h;
  ASSERT_NO_FATAL_FAILURE(StartIdle(h));
  std::vector<Bytes> first = {Fill(0x02, 50), Fill(0x03, 753), SioFrameOf({0x34, 0x00}),
                              Fill(0x06, 79, 0xC5), Fill(0x40, 16), Fill(0x5A, 7)};
  std::vector<Bytes> second = {Fill(0x0A, 774), Fill(0x20, 62), SioFrameOf({0x28})};
  Bytes stream;
  for (auto& f : first) stream.insert(stream.end(), f.begin(), f.end());
  h.Write(stream);
  // Garbage: an unknown byte, then a frame with a bad checksum, each behind a
  // quiet gap; the unit flushes and reopens the port, then finds frames again.
  usleep(300 * 1000);
  h.Write({0xFF, 0xFE, 0x02});
  usleep(300 * 1000);
  Bytes bad = Fill(0x50, 75);
  bad.back() ^= 1;
  h.Write(bad);
  usleep(300 * 1000);
  stream.clear();
  for (auto& f : second) stream.insert(stream.end(), f.begin(), f.end());
  h.Write(stream);

  std::vector<Bytes> want = first;
  want.insert(want.end(), second.begin(), second.end());
  for (size_t i = 0; i < want.size(); ++i) {
    SioHarness::Got g;
    ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g)) << "frame " << i;
    EXPECT_EQ(g.ev.ucSid, TID_SIO);
    EXPECT_EQ(g.ev.ucDid, TID_IND);
    EXPECT_EQ(g.ev.ucDat[1], want[i][0]);
    EXPECT_EQ(h.Fetch(g.ev), want[i]) << "frame " << i;
  }
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 500));
  EXPECT_EQ(h.Stop(), 0);
}

TEST(SioTask, SendRequestsReachThePortWithChecksums) {
  SioHarness h;
  ASSERT_NO_FATAL_FAILURE(StartIdle(h));
  Bytes shortb = {0x29, 0x10};
  Bytes longb = {0x3D, 0x01, 0x2C};
  longb.resize(3 + 300, 0x42);
  h.SendBody(shortb, TID_AREA_A);
  h.SendBody(longb, TID_AREA_BC);
  Bytes want = SioFrameOf(shortb);
  Bytes l = SioFrameOf(longb);
  want.insert(want.end(), l.begin(), l.end());
  EXPECT_EQ(h.ReadPort(want.size(), kWait), want);
  // The sender marks the load right after its write: wait for it.
  for (int64_t end = Mono_Ms() + kWait; ucNowLoadingFlag.load() != 10 && Mono_Ms() < end;) usleep(1000);
  EXPECT_EQ(ucNowLoadingFlag.load(), 10);  // a memory load was started
  EXPECT_EQ(h.Stop(), 0);
}

TEST(SioTask, SilentRadioGivesSuspendFrameAfterSevenTicksThenEverySix) {
  SioHarness h;
  ASSERT_NO_FATAL_FAILURE(StartIdle(h));
  const Bytes apm = {0x2A, 0x10, 0x3A};
  for (int i = 0; i < 6; ++i) h.Tick();
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 700));
  h.Tick();
  SioHarness::Got g;
  ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g));
  EXPECT_EQ(h.Fetch(g.ev), apm);
  for (int i = 0; i < 5; ++i) h.Tick();
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 700));
  h.Tick();
  ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g));
  EXPECT_EQ(h.Fetch(g.ev), apm);
  // A status frame from the radio restarts the count.
  for (int i = 0; i < 5; ++i) h.Tick();
  h.Write(Fill(0x02, 50));
  ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g));
  EXPECT_EQ(g.ev.ucDat[1], 0x02);
  h.Tick();
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 700));
  EXPECT_EQ(h.Stop(), 0);
}

TEST(SioTask, MissingPortLeavesErrorStateThatAnswersAtOnce) {
  SioHarness h;
  ASSERT_TRUE(h.Start("/dev/no-such-port"));
  SioHarness::Got g;
  ASSERT_TRUE(h.WaitFor(h.ctrl, EV_ERROR_IND, kWait, &g));
  EXPECT_EQ(g.ev.ucSid, TID_SIO);
  // Send requests in the error state go nowhere, without harm.
  h.SendBody({0x29, 0x30});
  EXPECT_EQ(h.Stop(), 1);
}

TEST(SioTask, SuspendedUnitLeavesThePortAlone) {
  SioHarness h;
  ASSERT_NO_FATAL_FAILURE(StartIdle(h));
  ucSuspendDoneFlag = 1;
  h.Write(Fill(0x02, 50));
  EXPECT_FALSE(h.WaitFor(h.ind, EV_RECV_IND, 500));
  ucSuspendDoneFlag = 0;
  SioHarness::Got g;
  ASSERT_TRUE(h.WaitFor(h.ind, EV_RECV_IND, kWait, &g));
  EXPECT_EQ(g.ev.ucDat[1], 0x02);
  EXPECT_EQ(h.Stop(), 0);
}
}  // namespace

namespace {
// Counts the suspend frames the display manager received until want have
// come, then makes sure no more follow.
int CountSuspends(SioHarness& h, int want) {
  const Bytes apm = {0x2A, 0x10, 0x3A};
  int n = 0;
  auto is_apm = [&](const SioHarness::Got& g) {
    return g.win == h.ind && g.ev.ucEid == EV_RECV_IND && h.Fetch(g.ev) == apm;
  };
  while (n < want && h.Wait(is_apm, kWait)) ++n;
  while (h.Wait(is_apm, 700)) ++n;
  return n;
}

// Random garbage that the cutter rejects as a whole (no frame in it) and that
// begins with a status or block command, as line noise does now and then.
std::vector<Bytes> NoiseBlocks(int count) {
  uint32_t rng = 20261212;
  std::vector<Bytes> out;
  while (int(out.size()) < count) {
    Bytes b(64);
    for (auto& x : b) {
      rng = rng * 1103515245u + 12345u;
      x = uint8_t(rng >> 16);
    }
    const uint8_t heads[] = {0x02, 0x34, 0x3C};  // the heads that once counted as signs of life
    b[0] = heads[b[1] % 3];
    if (std::find(b.begin(), b.end(), 0x2A) != b.end()) continue;
    struct : SioCutterSink {
      int frames = 0;
      void Sio_Frame(const uint8_t*, int) override { ++frames; }
      void Sio_Fault(SioFault, uint8_t, uint8_t) override {}
    } sink;
    SioCutter cut;
    cut.Feed(b.data(), int(b.size()), 0, sink);
    cut.Poll(100000, sink);
    if (sink.frames == 0) out.push_back(b);
  }
  return out;
}
}  // namespace

// Only complete frames with a good checksum tell the unit that the radio is
// there: noise, a stray block byte or lone status bytes must not keep it from
// suspending.  Time runs by the ticks this test sends (one tick = 500 ms).
TEST(SioTask, OnlyGoodFramesHoldOffTheSuspend) {
  const std::vector<Bytes> noise = NoiseBlocks(20);
  struct Row {
    const char* name;
    std::function<Bytes(int tick)> before_tick;  // bytes from the radio before each tick
    int suspends;                                // in 20 ticks (10 s)
  } rows[] = {
      {"10 s of line noise", [&](int t) { return noise[size_t(t)]; }, 3},
      {"one stray 0x34", [](int t) { return t == 0 ? Bytes{0x34} : Bytes{}; }, 3},
      {"a lone 0x02 every 400 ms", [](int) { return Bytes{0x02}; }, 3},
      {"a good status frame every tick", [](int) { return Fill(0x02, 50); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SioHarness h;
    ASSERT_NO_FATAL_FAILURE(StartIdle(h));
    for (int t = 0; t < 20; ++t) {
      Bytes b = row.before_tick(t);
      if (!b.empty()) h.Write(b);
      usleep(30 * 1000);  // lets the receiver take the bytes before the tick
      h.Tick();
    }
    EXPECT_EQ(CountSuspends(h, row.suspends), row.suspends);
    EXPECT_EQ(h.Stop(), 0);
  }
}

// The port lost while the unit runs (the device path gone during a reset, or
// the adapter unplugged: a hang-up) is opened again once it is back.
TEST(SioTask, LostPortIsOpenedAgain) {
  struct Pty {
    int master = -1, slave = -1;
    std::string name;
    bool Open() {
      char n[64];
      if (openpty(&master, &slave, n, nullptr, nullptr) != 0) return false;
      name = n;
      struct termios t;
      tcgetattr(slave, &t);
      cfmakeraw(&t);
      tcsetattr(slave, TCSANOW, &t);
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
      return true;
    }
    void Close() {
      if (slave >= 0) close(slave);
      if (master >= 0) close(master);
      master = slave = -1;
    }
    void Write(const Bytes& b) const {
      if (write(master, b.data(), b.size()) != ssize_t(b.size())) perror("pty write");
    }
  };
  enum How { kVanishDuringReset, kHangUp };
  for (How how : {kVanishDuringReset, kHangUp}) {
    SCOPED_TRACE(how == kHangUp ? "hang-up, new device" : "path gone for 1.5 s during a reset");
    char tmpl[] = "/tmp/sioXXXXXX";  // the port name holds 25 characters
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string link = std::string(tmpl) + "/radio";
    Pty pty;
    ASSERT_TRUE(pty.Open());
    ASSERT_EQ(symlink(pty.name.c_str(), link.c_str()), 0);
    {
      SioHarness h;
      ASSERT_TRUE(h.Start(link.c_str())) << h.why;
      ASSERT_TRUE(h.WaitFor(h.ctrl, EV_IDOL_IND, kWait));
      const Bytes status = Fill(0x02, 50);
      auto status_arrives = [&](int ms) {
        return h.Wait([&](const SioHarness::Got& g) { return g.win == h.ind && g.ev.ucDat[1] == 0x02; }, ms);
      };
      pty.Write(status);
      ASSERT_TRUE(status_arrives(kWait));

      unlink(link.c_str());
      if (how == kVanishDuringReset) {
        pty.Write({0xFF});  // framing error: the port is reset while its path is gone
        usleep(1500 * 1000);
        ASSERT_EQ(symlink(pty.name.c_str(), link.c_str()), 0);
      } else {
        pty.Close();  // hang-up
        usleep(1500 * 1000);
        ASSERT_TRUE(pty.Open());
        ASSERT_EQ(symlink(pty.name.c_str(), link.c_str()), 0);
      }
      // Status frames until the port is open again, then every frame arrives.
      bool back = false;
      for (int64_t end = Mono_Ms() + kWait; !back && Mono_Ms() < end;) {
        pty.Write(status);
        back = status_arrives(300);
      }
      ASSERT_TRUE(back);
      for (int i = 0; i < 5; ++i) {
        pty.Write(status);
        EXPECT_TRUE(status_arrives(kWait)) << "frame " << i;
      }
      EXPECT_EQ(h.Stop(), 0);
    }
    pty.Close();
    unlink(link.c_str());
    rmdir(tmpl);
  }
}

TEST(SioTask, StartUpErrorIsPrintedOnStandardOutput) {
  char path[] = "/tmp/sio_stdout_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  fflush(stdout);
  int saved = dup(1);
  dup2(fd, 1);
  bool started, reported;
  long res;
  {
    SioHarness h;
    started = h.Start("");  // no port name: the start-up fails
    reported = started && h.WaitFor(h.ctrl, EV_ERROR_IND, kWait);
    res = h.Stop();
  }
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_TRUE(started);
  EXPECT_TRUE(reported);
  EXPECT_EQ(res, 1);
  char buf[256] = {};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  close(fd);
  unlink(path);
  ASSERT_GT(n, 0);
  EXPECT_NE(strstr(buf, "[Sio_Main]ERROR : 20-"), nullptr) << buf;
}
