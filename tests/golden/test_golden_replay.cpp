// Golden replays.  A recorded radio stream ("MS HEX" per write, made by
// radiosim --record) goes through the frame cutter at its recorded times;
// each frame is handed to the display manager in process (decoding, screen
// logic) and every redraw it asks for is drawn by the area in process.  The
// output lists, per frame: the mode word, what the unit sent (frames to the
// radio, events to the controller), a checksum of the display tables, and a
// checksum of each area's picture after each redraw.  It must equal
// expected/NAME.txt; SIDECAR_REGEN_GOLDEN=1 writes it instead.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/IndHarness.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/sio/Sio_Cutter.h"
#include "ctrlmain/status/StatusAreaA.h"

namespace {

std::vector<std::pair<int, uint8_t>> g_requests;
// The status strip's clocks at a fixed time, so that Area A's pictures repeat.
int64_t golden_now() { return 1781526645; }  // 2026-06-15 12:30:45 UTC
void take_request(int area, uint8_t eid) { g_requests.emplace_back(area, eid); }

struct Fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void Add(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 0x100000001b3ull;
    }
  }
  template <typename T>
  void Val(const T& v) { Add(&v, sizeof v); }
};

// The byte fields and siQMB at the front of IndDecoded have no padding
// between them; the rest is hashed field by field.
static_assert(offsetof(IndDecoded, ucRotatorMapUse) == 806, "IndDecoded's front is hashed as bytes");

// The display tables: the data table, the decoded status and the scope's
// drawing fields (field by field: the struct has padding).
uint64_t TablesSum(const IndPicture& p) {
  Fnv f;
  f.Val(p.bScreenMode);
  f.Val(p.ucFuncDispFlag);
  f.Add(&p.dat, sizeof p.dat);
  f.Add(&p.dec, offsetof(IndDecoded, ucRotatorMapUse) + 1);
  f.Val(p.dec.uRotatorMapMode);
  f.Val(p.dec.ucAfSet);
  f.Val(p.dec.ucAfSetValid);
  f.Val(p.dec.cAfEvent);
  const IndScopeView& s = p.scope;
  f.Val(s.ucSpanaFixFlag);
  f.Val(s.ucFixModeArrowFlag);
  f.Val(s.ucMarkerStat);
  f.Val(s.ucDispType);
  f.Val(s.ucStatusWin);
  f.Val(s.ucAttBand);
  f.Val(s.ucSpan);
  f.Val(s.ucMarkerVfo);
  f.Val(s.siMarkerOffsetNum);
  f.Val(s.ucQMB_DispFlag);
  f.Val(s.siQMB);
  f.Val(s.ucScopeMode0);
  f.Val(s.trace_seq);
  f.Val(s.draw_gen);
  return f.h;
}

std::string Hex(const uint8_t* b, int n) {
  std::string s;
  char x[4];
  for (int i = 0; i < n; ++i) {
    snprintf(x, sizeof x, "%02x", b[i]);
    s += x;
  }
  return s;
}

struct Sink : SioCutterSink {
  std::vector<std::vector<uint8_t>> frames;
  std::string* out;
  void Sio_Frame(const uint8_t* f, int len) override { frames.emplace_back(f, f + len); }
  void Sio_Fault(SioFault k, uint8_t a, uint8_t b) override {
    char line[48];
    snprintf(line, sizeof line, "FAULT %d %02x %02x\n", int(k), a, b);
    *out += line;
  }
};

class GoldenReplay : public IndHarnessBase, public ::testing::WithParamInterface<const char*> {
 protected:
  GoldenReplay() : IndHarnessBase("golden", 0x5E000000) {}

  void SetUp() override {
    IndHarnessBase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_requests.clear();
    g_ind.request_hook.store(take_request);
    g_status_clock.store(golden_now);
    t_ = IndMain_Open();
    ASSERT_NE(t_, nullptr);
    XSetWindowAttributes wa{};
    wa.override_redirect = True;
    parent_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 800, 480, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect, &wa);
    // Left unmapped: the areas draw into their pixmaps, and other tests on
    // the same X server take screenshots of the root window.
    XSync(dpy_, False);
    for (int a = AREA_A; a < AREA_COUNT; ++a) {
      probe_[a] = IndArea_Probe_Open(a, parent_);
      ASSERT_NE(probe_[a], nullptr);
    }
  }

  void TearDown() override {
    for (auto*& p : probe_) {
      IndArea_Probe_Close(p);
      p = nullptr;
    }
    if (t_) IndMain_Close(t_);
    g_ind.request_hook.store(nullptr);
    g_status_clock.store(nullptr);
    if (parent_) XDestroyWindow(dpy_, parent_);
    IndHarnessBase::TearDown();
  }

  // What the display manager sent to the radio and the controller.
  void Drain() {
    XSync(t_->dpy, False);
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent xev;
      XNextEvent(dpy_, &xev);
      if (xev.type != ClientMessage) continue;
      zb410q_event ev;
      if (ApiClient_Event_Recv(&xev, reinterpret_cast<uint8_t*>(&ev))) continue;
      char line[96];
      if (xev.xclient.window == sio_ && ev.ucEid == EV_SEND_REQ) {
        uint8_t buf[4096];
        int len = 0;
        if (Get_Send_Data_To_Buff(ev.ucDat, pstSendRing, &len, buf, int(sizeof buf)) == 0) {
          out_ += "TX " + Hex(buf, len) + "\n";
          continue;
        }
      }
      snprintf(line, sizeof line, "EV %s %02x %s\n", xev.xclient.window == ctrl_ ? "ctrl" : "other", ev.ucEid,
               Hex(ev.ucDat, EVENT_PAYLOAD).c_str());
      out_ += line;
    }
  }

  // The redraws asked for, in order, each drawn by its area.
  void Draw() {
    std::vector<std::pair<int, uint8_t>> req;
    req.swap(g_requests);
    for (const auto& r : req) {
      char line[64];
      if (r.first > AREA_FULL && r.first < AREA_COUNT) {
        IndArea_Probe_Disp(probe_[r.first], r.second);
        snprintf(line, sizeof line, "D %d %02x %016llx\n", r.first, r.second,
                 (unsigned long long)IndArea_Probe_Sum(probe_[r.first]));
      } else {
        snprintf(line, sizeof line, "D %d %02x\n", r.first, r.second);
      }
      out_ += line;
    }
  }

  void State() {
    char line[96];
    snprintf(line, sizeof line, "M %08x %d %u %u\nT %016llx\n", unsigned(t_->scr.bScreenMode),
             int(t_->scr.bScreenState), unsigned(t_->scr.ucFuncDispFlag), unsigned(t_->ucSyncStat),
             (unsigned long long)TablesSum(t_->work));
    out_ += line;
  }

  void Frame(const std::vector<uint8_t>& f) {
    char line[48];
    snprintf(line, sizeof line, "F %d %02x %zu\n", ++frames_, f[0], f.size());
    out_ += line;
    zb410q_event ev{};
    ev.ucEid = EV_RECV_IND;
    ev.ucDid = TID_IND;
    ev.ucSid = TID_SIO;
    ASSERT_EQ(Set_Recv_Data_To_Event(int(f.size()), f.data(), ev.ucDat, pstRecvRing), 0);
    IndMain_Data_Anl(t_, ev);
    State();
    Drain();
    Draw();
  }

  void Replay(const std::string& name) {
    // Start-up as the controller drives it: status request, then the answer
    // with the version frame; the first status frame synchronises.
    t_->scr.bScreenMode = SCREEN_LOGO;
    IndScreen_Publish(t_);
    IndMain_Send_Version(t_);
    t_->ucSyncStat = 1;
    out_ += "START\n";
    State();
    Drain();
    Draw();

    std::ifstream in(std::string(SIDECAR_GOLDEN_DIR) + "/streams/" + name + ".rec");
    ASSERT_TRUE(in) << name;
    SioCutter cut;
    Sink sink;
    sink.out = &out_;
    std::string line;
    int64_t ms = 0;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::string hex, part;
      ls >> ms;
      while (ls >> part) hex += part;
      std::vector<uint8_t> b;
      for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
      // As the receiver reads the port: at most a read's worth at a time.
      for (size_t i = 0; i < b.size(); i += SIO_READ_CHUNK) {
        const int n = int(std::min(b.size() - i, size_t(SIO_READ_CHUNK)));
        cut.Feed(b.data() + i, n, ms, sink);
        for (const auto& f : sink.frames) {
          Frame(f);
          if (HasFatalFailure()) return;
        }
        sink.frames.clear();
      }
    }
    cut.Poll(ms + 1000, sink);
    out_ += "END\n";
  }

  IndTask* t_ = nullptr;
  Window parent_ = 0;
  IndAreaProbe* probe_[AREA_COUNT]{};
  std::string out_;
  int frames_ = 0;
};

TEST_P(GoldenReplay, OutputEqualsTheGolden) {
  const std::string name = GetParam();
  Replay(name);
  if (HasFatalFailure()) return;
  const std::string path = std::string(SIDECAR_GOLDEN_DIR) + "/expected/" + name + ".txt";
  const char* regen = getenv("SIDECAR_REGEN_GOLDEN");
  if (regen && std::string(regen) == "1") {
    testutil::WriteFile(path, out_);
    return;
  }
  const std::string want = testutil::ReadFile(path);
  ASSERT_FALSE(want.empty()) << path << " missing: run with SIDECAR_REGEN_GOLDEN=1";
  if (want == out_) return;
  // The first line that differs, with its frame.
  std::istringstream a(want), b(out_);
  std::string la, lb, frame;
  int n = 0;
  while (true) {
    const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
    ++n;
    if (!ga && !gb) break;
    if (gb && lb.rfind("F ", 0) == 0) frame = lb;
    if (!ga || !gb || la != lb) {
      FAIL() << name << " line " << n << " (" << frame << "): want \"" << (ga ? la : "<end>") << "\" got \""
             << (gb ? lb : "<end>") << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, GoldenReplay,
                         ::testing::Values("startup", "screens", "scope_single", "scope_window", "scope_dual",
                                           "mixed"));

}  // namespace
