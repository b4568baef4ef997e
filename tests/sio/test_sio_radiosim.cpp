// radiosim against the serial link task on a real pty: the mixed stream of
// every frame kind with noise, split frames, bad checksums and unknown bytes
// between the groups must reach the display manager exactly (the valid frames,
// in order), and the unit's frames must reach radiosim with good checksums.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "SioHarness.h"
#include "tools/radiosim/RadioFrames.h"

namespace {
using Bytes = std::vector<uint8_t>;

struct Sim {
  pid_t pid = -1;
  FILE* out = nullptr;
  std::string port;
  bool Start(const std::string& scenario, const std::string& log) {
    int p[2];
    if (pipe(p) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(p[1], 1);
      close(p[0]);
      close(p[1]);
      const char* argv[] = {RADIOSIM_BIN, "--log", log.c_str(), "--linger", "20000", scenario.c_str(), nullptr};
      execv(argv[0], const_cast<char**>(argv));
      _exit(127);
    }
    close(p[1]);
    out = fdopen(p[0], "r");
    char line[256];
    if (!out || !fgets(line, sizeof line, out)) return false;
    std::string s = line;
    const std::string tag = "radiosim: port ";
    if (s.compare(0, tag.size(), tag) != 0) return false;
    port = s.substr(tag.size());
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    return true;
  }
  int Wait() {
    int st = 0;
    if (pid > 0) waitpid(pid, &st, 0);
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  ~Sim() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      Wait();
    }
    if (out) fclose(out);
  }
};

// The frames radiosim logged with the tag ("TX" sent valid, "RX" received).
std::vector<std::pair<Bytes, std::string>> LogFrames(const std::string& path, const std::string& tag) {
  std::vector<std::pair<Bytes, std::string>> r;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream ls(line);
    std::string t, kind;
    ls >> t >> kind;
    if (kind != tag) continue;
    Bytes b;
    std::string tok, tail;
    while (ls >> tok) {
      if (tok.size() == 2 && radiosim::Parse_Hex(tok, b)) continue;
      tail = tok;
    }
    r.emplace_back(b, tail);
  }
  return r;
}

TEST(SioRadiosim, MixedStreamDeliversExactlyTheValidFramesInOrder) {
  char tmpl[] = "/tmp/sio_sim_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string log = std::string(tmpl) + "/radiosim.log";
  Sim sim;
  ASSERT_TRUE(sim.Start(std::string(SCENARIO_DIR) + "/mixed.txt", log));
  SioHarness h;
  ASSERT_TRUE(h.Start(sim.port.c_str()));
  ASSERT_TRUE(h.WaitFor(h.ctrl, EV_IDOL_IND, 10000));
  // The display manager's first act: the unit's version.
  h.SendBody({0x01, 0x31, 0x30, 0x30});

  std::vector<Bytes> got;
  // Collect until the last frame of the scenario (a status on 80 m) and a
  // quiet second after it; radiosim lingers meanwhile, so the port stays up.
  const Bytes last_freq = {0x00, 0x03, 0x57, 0x30, 0x00};
  int64_t end = Mono_Ms() + 120000;
  bool last = false;
  while (Mono_Ms() < end) {
    SioHarness::Got g;
    if (!h.WaitFor(h.ind, EV_RECV_IND, last ? 1000 : 5000, &g)) {
      if (last) break;
      continue;
    }
    got.push_back(h.Fetch(g.ev));
    const Bytes& f = got.back();
    last = f.size() == 50 && f[0] == 0x02 && std::equal(last_freq.begin(), last_freq.end(), f.begin() + 3);
  }
  EXPECT_TRUE(last);
  EXPECT_EQ(h.Stop(), 0);
  kill(sim.pid, SIGTERM);
  sim.Wait();

  std::vector<Bytes> want;
  for (auto& [b, tail] : LogFrames(log, "TX")) want.push_back(b);
  ASSERT_GT(want.size(), 40u);
  if (got.size() != want.size()) {
    std::string a, b;
    for (auto& f : got) a += radiosim::Hex(f.data(), 1) + "/" + std::to_string(f.size()) + " ";
    for (auto& f : want) b += radiosim::Hex(f.data(), 1) + "/" + std::to_string(f.size()) + " ";
    ADD_FAILURE() << "got  " << a << "\nwant " << b;
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "frame " << i;

  auto rx = LogFrames(log, "RX");
  ASSERT_EQ(rx.size(), 1u);
  EXPECT_EQ(rx[0].first, SioFrameOf({0x01, 0x31, 0x30, 0x30}));
  EXPECT_EQ(rx[0].second, "ok");
  std::string cmd = std::string("rm -rf '") + tmpl + "'";
  EXPECT_EQ(system(cmd.c_str()), 0);
}
}  // namespace
