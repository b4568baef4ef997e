// The registry of screen modules and the decoder table: every screen number
// has one module, the areas of each mode word are those of the screen, every
// command a module lists has a decoder, no decoder reads past a short frame,
// and the display framework includes no screen folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/StateTable.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/display/core/IndLogic.h"
#include "ctrlmain/display/core/RadioDecode.h"
#include "ctrlmain/screens/ScreenMatrix.h"

TEST(ScreenRegistry, EachScreenHasOneModuleWithItsAreasAndTitle) {
  std::set<uint32_t> seen;
  for (int i = 0; i < ScreenRegistry_Count(); ++i) {
    const ScreenModule* m = ScreenRegistry_At(i);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(seen.insert(m->screen_no).second) << m->name << ": screen number taken twice";
    EXPECT_EQ(ScreenRegistry_Index(m), i);
    EXPECT_EQ(ScreenRegistry_Find(m->screen_no << 16), m) << m->name;
  }
  EXPECT_EQ(ScreenRegistry_At(ScreenRegistry_Count()), nullptr);
  struct Case {
    uint32_t mode;
    uint8_t areas;
    const char* title;
  };
  const Case cases[] = {
      {SCREEN_LOGO, 0, ""},
      {0x00010000, SCREEN_AREAS_SPLIT, "BAND SCOPE"},
      {0x00010100, SCREEN_AREAS_SPLIT, "BAND SCOPE"},
      {0x00010200, SCREEN_AREAS_WIDE, "BAND SCOPE"},
      {0x00010301, SCREEN_AREAS_WIDE, "BAND SCOPE"},
      {0x00010400, SCREEN_AREAS_SPLIT, "BAND SCOPE"},
      {SCR_LOGBOOK << 16, SCREEN_AREAS_SPLIT, "LOGBOOK"},
      {SCR_WORLDMAP << 16 | 0x0101, SCREEN_AREAS_SPLIT, "WORLD MAP"},
      {SCR_MENU << 16, SCREEN_AREAS_SPLIT, "MENU"},
      {SCR_MEMCH << 16, SCREEN_AREAS_WIDE, "MEMORY CHANNELS"},
      {SCR_MEMCH << 16 | 0x0100, SCREEN_AREAS_WIDE, "MEMORY CHANNELS"},
      {SCR_ROTATOR << 16, SCREEN_AREAS_SPLIT, "ROTATOR"},
      {SCR_ROTATOR << 16 | 0x0100, SCREEN_AREAS_WIDE, "ROTATOR"},
      {SCR_TEMPSWR << 16, SCREEN_AREAS_SPLIT, "TEMPERATURE/SWR"},
      {SCR_AFSCOPE << 16, SCREEN_AREAS_SPLIT, "AUDIO SCOPE"},
      {SCR_CWT << 16, SCREEN_AREAS_SPLIT, "CW TRAINER"},
      {SCR_BEACON << 16, SCREEN_AREAS_SPLIT, ""},  // no module: the plain panels
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenRegistry_Areas(c.mode), c.areas) << std::hex << c.mode;
    EXPECT_STREQ(ScreenRegistry_Title(c.mode), c.title) << std::hex << c.mode;
    // Only the start-up logo turns radio frames away.
    EXPECT_EQ(ScreenRegistry_RefusesFrames(c.mode), c.mode == SCREEN_LOGO) << std::hex << c.mode;
  }
}

// The screen logic's idea of the panels (raises at synchronisation) and the
// registry's (what the areas draw) agree for every screen and sub-screen.
TEST(ScreenRegistry, AreasAgreeWithTheScreenLogic) {
  for (int i = 0; i < kScreenCount; ++i)
    for (uint32_t sub = 0; sub < 8; ++sub) {
      const uint32_t mode = kScreens[i].screen << 16 | sub << 8;
      const ScrAreas want = Screen_Areas(mode);
      const uint8_t got = ScreenRegistry_Areas(mode);
      const uint8_t expect = want == AREAS_BC ? SCREEN_AREAS_WIDE : want == AREAS_B_C ? SCREEN_AREAS_SPLIT : 0;
      EXPECT_EQ(got, expect) << std::hex << mode;
    }
}

TEST(ScreenRegistry, EveryCommandOfAModuleHasADecoderAndOneOwner) {
  std::set<uint8_t> owned;
  for (int i = 0; i < ScreenRegistry_Count(); ++i) {
    const ScreenModule* m = ScreenRegistry_At(i);
    for (int k = 0; k < m->n_cmds; ++k) {
      EXPECT_NE(Radio_Decoder_Find(m->cmds[k]), nullptr) << m->name << " " << int(m->cmds[k]);
      EXPECT_TRUE(owned.insert(m->cmds[k]).second) << "command " << int(m->cmds[k]) << " owned twice";
      EXPECT_TRUE(ScreenModule_Takes(m, m->cmds[k]));
    }
  }
  // Every decoded command belongs to a screen.
  for (int i = 0; i < Radio_Decoder_Count(); ++i)
    EXPECT_EQ(owned.count(Radio_Decoder_At(i)->cmd), 1u) << int(Radio_Decoder_At(i)->cmd);
}

// Each decoder on frames of every length up to a little beyond its minimum,
// in buffers of exactly that length (the sanitizer builds catch a read past
// the end); a frame shorter than the minimum is refused and changes nothing.
TEST(DecoderTable, ShortFramesAreRefusedAndNoDecoderReadsPastTheFrame) {
  for (int i = 0; i < Radio_Decoder_Count(); ++i) {
    const RadioDecoder* d = Radio_Decoder_At(i);
    ASSERT_GE(d->min_len, 2) << int(d->cmd);
    for (int len = 1; len <= d->min_len + 4; ++len) {
      std::unique_ptr<uint8_t[]> f(new uint8_t[size_t(len)]);
      for (int k = 0; k < len; ++k) f[size_t(k)] = uint8_t(k ? 0xA0 + k : d->cmd);
      auto before = std::make_unique<IndPicture>();
      auto work = std::make_unique<IndPicture>();
      DecodeErrs e;
      const int rc = Ind_Disp_DataTable_Set(f.get(), len, &work->dat, &work->dec, &e);
      if (len >= 2 && len < d->min_len) {
        EXPECT_EQ(rc, 1) << int(d->cmd) << " len " << len;
        EXPECT_STREQ(e.msg[0], ("len " + std::to_string(len)).c_str());
        EXPECT_EQ(memcmp(&before->dat, &work->dat, sizeof work->dat), 0);
        EXPECT_EQ(memcmp(&before->dec, &work->dec, sizeof work->dec), 0);
      }
    }
  }
}

TEST(ScreenRegistry, TheDisplayFrameworkIncludesNoScreenFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(SIDECAR_SOURCE_DIR) / "ctrlmain";
  std::set<std::string> screen_dirs = {"scope", "worldmap", "logscreen", "menu", "memch",
                                       "rotator", "tempswr", "afscope", "cwtrainer"};
  for (const auto& e : fs::recursive_directory_iterator(root / "display")) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"ctrlmain/", 0) != 0) continue;
      const std::string dir = line.substr(19, line.find('/', 19) - 19);
      EXPECT_EQ(screen_dirs.count(dir), 0u) << e.path() << ": " << line;
    }
  }
}

// Outside the screens' own folders and the table of screens, no code names a
// screen: no screen number constant, no band-scope view test, no mode word
// written as a number.  What a screen does differently is data on its entry
// of the table (its rules).
TEST(ScreenRegistry, OnlyTheScreensAndTheirTableNameAScreen) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(SIDECAR_SOURCE_DIR) / "ctrlmain";
  const std::set<std::string> screen_dirs = {"scope",   "worldmap", "logscreen", "menu",     "memch",
                                             "rotator", "tempswr",  "afscope",   "cwtrainer"};
  const std::set<std::string> table_files = {
      "screens/ScreenMatrix.cpp", "screens/ScreenMatrix.h", "screens/ScreenMode.h", "screens/ScopeViews.cpp",
      // The start-up logo is the display framework's own full-screen module.
      "display/IndFullScreen.cpp"};
  const std::regex named(
      "\\bSCR_(SCOPE|LOGBOOK|WORLDMAP|MENU|MEMCH|ROTATOR|TEMPSWR|BEACON|AFSCOPE|CWT|LOGO|MAINRX|SUBRX|"
      "MAINDSP|SUBDSP|SENDOP|IBP|MEMCARD|REMOTE)\\b|\\bMode_Is(Scope|Dual|Single|Window)\\b|"
      "\\b0x0?(1F5|259|2BD|321|385|3E9|4B1|5DD|6A5|709)[0-9A-F]{4}u?\\b",
      std::regex::icase);
  int scanned = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h" && ext != ".def") continue;
    const std::string rel = fs::relative(e.path(), root).string();
    if (screen_dirs.count(rel.substr(0, rel.find('/'))) || table_files.count(rel)) continue;
    ++scanned;
    std::ifstream in(e.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      const size_t comment = line.find("//");
      const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
      EXPECT_FALSE(std::regex_search(code, named)) << rel << ":" << n << ": " << line;
    }
  }
  EXPECT_GT(scanned, 20);
}

// No folder under ctrlmain/ depends on itself through the headers it
// includes (a folder with its core/ counts as one): the
// display framework, the screens, the status strip and the tasks stay a
// graph without cycles.
TEST(ScreenRegistry, NoFolderOfTheMainProgramIncludesItselfBack) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(SIDECAR_SOURCE_DIR) / "ctrlmain";
  auto module_of = [](const std::string& rel) {  // "display/core/X.h" -> "display"
    const size_t a = rel.find('/');
    return a == std::string::npos ? std::string() : rel.substr(0, a);
  };
  std::map<std::string, std::set<std::string>> deps;
  std::map<std::string, std::string> why;  // edge -> an include that makes it
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string from = module_of(fs::relative(e.path(), root).string());
    if (from.empty()) continue;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"ctrlmain/", 0) != 0) continue;
      const std::string to = module_of(line.substr(19, line.find('"', 19) - 19));
      if (to.empty() || to == from) continue;
      deps[from].insert(to);
      why.emplace(from + " -> " + to, e.path().string() + ": " + line);
    }
  }
  for (const auto& [start, _] : deps) {
    std::set<std::string> seen;
    std::vector<std::string> stack(deps[start].begin(), deps[start].end());
    while (!stack.empty()) {
      const std::string m = stack.back();
      stack.pop_back();
      if (m == start) {
        ADD_FAILURE() << start << " reaches itself; its includes: " << testing::PrintToString(deps[start]);
        break;
      }
      if (!seen.insert(m).second) continue;
      for (const std::string& n : deps[m]) stack.push_back(n);
    }
  }
}

// IndMain's matrix in the state-table form: every cell names an action that
// exists and leads to a defined state (the guard's too).
TEST(IndMatrix, IsRegisteredAndSound) {
  bool found = false;
  for (const st_info& t : St_Registry()) {
    if (std::string(t.name) != "Ind_Matrix") continue;
    found = true;
    EXPECT_EQ(t.states, IND_STATES);
    EXPECT_EQ(t.events, IND_EVENTS);
    for (const std::string& p : St_Check(t)) ADD_FAILURE() << p;
  }
  EXPECT_TRUE(found);
}

// The error state's stop goes to the stop of D; every later stop state takes
// the answer of the last thread started and goes on down the chain.
TEST(IndMatrix, ErrorStopWaitsForTheLastStartedThread) {
  const st_cell& stop = Ind_Matrix[IND_ST_ERROR][IND_EV_TERM_REQ];
  EXPECT_EQ(stop.act, IND_ACT_MABCD_TERMREQ);
  EXPECT_EQ(stop.next, IND_ST_STOP_D);
  EXPECT_EQ(stop.guard, IND_GUARD_NONE_STARTED);
  EXPECT_EQ(stop.next_if, IND_ST_ENDED);
  // Only A and the full screen started: A answers in the stop of D.
  int16_t s = IND_ST_STOP_D;
  for (const int ev : {IND_EV_A_TERM, IND_EV_FULL_TERM}) {
    const IndCell c = Ind_Matrix_Cell(s, ev);
    EXPECT_NE(c.act, IND_ACT_REJECT) << "state " << s << " event " << ev;
    s = c.next;
  }
  EXPECT_EQ(s, IND_ST_ENDED);
  EXPECT_EQ(Ind_Matrix_Cell(IND_ST_STOP_D, IND_EV_A_TERM).act, IND_ACT_M_TERMREQ);
}
