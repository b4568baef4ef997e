// SoundRecorder as a program on Xvfb, recording the file source: keys from
// synthetic key events, the WAV it leaves after R and Q, and after SIGTERM
// in the middle of a recording.
#include <gtest/gtest.h>
// Xlib after gtest: its None macro clashes with gtest names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "TestUtil.h"
#include "common/Wav.h"
#include "lifecycle/LifecycleUtil.h"

using namespace lifecycle;

namespace {

std::string SourceData(int frames) {
  std::string s;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      const int16_t v = int16_t(((i * 13) % 2000 - 1000) * (c ? -7 : 11));
      s.append(reinterpret_cast<const char*>(&v), 2);
    }
  return s;
}

struct Recorder {
  testutil::TempDir tmp{"recorder"};
  std::string dir = tmp / "unit";
  std::string source = SourceData(8000);  // 1 s at 8000 Hz, stereo
  Display* d = nullptr;
  pid_t pid = -1;

  Recorder() {
    tabWAVHEADER h;
    Util_InitWavFileHeader(&h, true, true, 8000, source.size());
    uint8_t b[44];
    Wav_Header_Put(h, b);
    testutil::WriteFile(tmp / "src.wav", std::string(reinterpret_cast<char*>(b), 44) + source);
    InitUnit(dir, "/dev/null", "audio.source = file\naudio.file = " + (tmp / "src.wav") + "\n");
    d = XOpenDisplay(nullptr);
    XSetErrorHandler(IgnoreXErrors);
  }
  ~Recorder() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      WaitExit(pid, 5000);
    }
    RemoveSegment(UnitKey(dir));
    if (d) XCloseDisplay(d);
  }
  Window Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::string(SIDECAR_BIN) + "/SoundRecorder"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid = Spawn(argv, dir, tmp / "rec.out");
    Window w = 0;
    WaitFor([&] { return (w = OwnWindow()) != 0; }, 10000);
    return w;
  }
  // The mapped "SoundRecorder" window of our recorder (tests run side by side
  // on one display).
  Window OwnWindow() {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* prop = nullptr;
      if (XGetWindowProperty(d, kids[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &prop) == Success &&
          prop) {
        if (items == 1 && *reinterpret_cast<long*>(prop) == long(pid) && WindowViewable(d, kids[i])) found = kids[i];
        XFree(prop);
      }
    }
    if (kids) XFree(kids);
    return found;
  }
  void Key(Window w, int keycode) {
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = d;
    ev.xkey.window = w;
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.keycode = unsigned(keycode);
    ev.xkey.same_screen = True;
    XSendEvent(d, w, True, KeyPressMask, &ev);
    XFlush(d);
  }
  int Finish(int timeout_ms) {
    const int rc = WaitExit(pid, timeout_ms);
    pid = -1;
    return rc;
  }
  // Checks the file: a valid header describing exactly its data, and data
  // equal to the source played from its start (looping).
  void ExpectRecording(const std::string& name, size_t min_bytes) {
    const std::string f = testutil::ReadFile(dir + "/" + name);
    ASSERT_GE(f.size(), 44u) << name;
    WavInfo w;
    ASSERT_TRUE(Wav_Parse(reinterpret_cast<const uint8_t*>(f.data()), f.size(), f.size(), &w));
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 8000);
    uint32_t declared;
    memcpy(&declared, f.data() + 40, 4);
    EXPECT_EQ(declared, f.size() - 44) << "header finished with the real size";
    EXPECT_GE(f.size() - 44, min_bytes);
    for (size_t i = 0; i < f.size() - 44; ++i)
      if (f[44 + i] != source[i % source.size()]) {
        ADD_FAILURE() << "sample byte " << i << " differs from the source";
        break;
      }
  }
};

}  // namespace

TEST(SoundRecorderE2E, RecordThenQuitLeavesTheSourceSamples) {
  Recorder r;
  Window w = r.Start({"-o", "take.wav"});
  ASSERT_NE(w, 0u);
  r.Key(w, 27);  // R: start
  ASSERT_TRUE(WaitFor([&] { return testutil::ReadFile(r.dir + "/take.wav").size() > 44 + 12000; }, 10000));
  r.Key(w, 39);  // S while recording changes nothing
  r.Key(w, 24);  // Q: the recording is finished on the way out
  EXPECT_EQ(r.Finish(10000), 0);
  r.ExpectRecording("take.wav", 12000);
}

TEST(SoundRecorderE2E, SigtermMidRecordingLeavesAValidWav) {
  Recorder r;
  Window w = r.Start({});
  ASSERT_NE(w, 0u);
  r.Key(w, 27);
  std::string name;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string out = testutil::ReadFile(r.tmp / "rec.out");
        const size_t p = out.find("recording to ");
        if (p == std::string::npos) return false;
        name = out.substr(p + 13, out.find('\n', p) - p - 13);
        return testutil::ReadFile(r.dir + "/" + name).size() > 44 + 20000;
      },
      10000));
  EXPECT_EQ(name.rfind("rec-", 0), 0u);
  kill(r.pid, SIGTERM);
  EXPECT_EQ(r.Finish(10000), 0);
  r.ExpectRecording(name, 20000);
  // An independent reader accepts it too.
  if (access("/usr/bin/soxi", X_OK) == 0) {
    EXPECT_EQ(WaitExit(Spawn({"/usr/bin/soxi", r.dir + "/" + name}, "", r.tmp / "soxi.out"), 10000), 0)
        << testutil::ReadFile(r.tmp / "soxi.out");
  }
}

TEST(SoundRecorderE2E, MissingAudioFileFailsAtStartWithALogLine) {
  Recorder r;
  std::string conf = testutil::ReadFile(r.dir + "/Platform.conf");
  testutil::WriteFile(r.dir + "/Platform.conf", conf + "audio.file = /nonexistent.wav\n");
  r.pid = Spawn({std::string(SIDECAR_BIN) + "/SoundRecorder"}, r.dir, r.tmp / "rec.out");
  EXPECT_EQ(r.Finish(10000), 255);
  EXPECT_NE(testutil::ReadFile(r.tmp / "rec.out").find("nonexistent"), std::string::npos);
  EXPECT_FALSE(testutil::ReadFile(r.dir + "/Errlog.txt").empty());
}
