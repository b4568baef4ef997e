// Every cell of every screen matrix against the listed cells, and the rules
// the tables keep (next sub-state agrees with the mode word, every row can
// change the screen, lookups out of range refuse).
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "ctrlmain/screens/ScreenMatrix.h"
#include "gtest/gtest.h"

namespace {

// One cell read from the listed tables: action name, next sub-state and the mode word in hex.
struct Listed {
  std::string act;
  int next;
  uint32_t mode;
};
struct MatrixText {
  int rows = 0, events = 0;
  std::map<std::pair<int, int>, Listed> cells;
};

// Reads the cells file. A "matrix <name> <rows> <events>" line opens a matrix and sets its size.
// Each later line "<row> <event> <action> <next> <hexmode>" adds a cell to the matrix opened last.
// Blank lines and lines starting with '#' are skipped. std::stoul throws on a mode field that is
// not hex.
std::map<std::string, MatrixText> LoadText() {
  std::map<std::string, MatrixText> out;
  std::ifstream in(SCREENS_CELLS_FILE);
  EXPECT_TRUE(in.good()) << SCREENS_CELLS_FILE;
  std::string line, cur;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    if (line.rfind("matrix ", 0) == 0) {
      std::string kw;
      ls >> kw >> cur;
      ls >> out[cur].rows >> out[cur].events;
      continue;
    }
    int r, e, n;
    std::string act, mode;
    ls >> r >> e >> act >> n >> mode;
    out[cur].cells[{r, e}] = Listed{act, n, uint32_t(std::stoul(mode, nullptr, 16))};
  }
  return out;
}

// Cells whose next sub-state contradicted their own mode word; the tables
// follow the mode word.  {matrix, sub-state, event, listed next, table next}
const std::tuple<const char*, int, int, int, int> kAmended[] = {
    {"Ind_LogBook_Matrix", 0, 10, 2, 3},  // prefix selection page 3
    {"Ind_LogBook_Matrix", 9, 8, 8, 9},   // refresh of the data-base edit page 9
};

// Cells the listed tables leave empty that the unit fills: the log list's key
// 5 opens the prefix-database map (its EXIT key leads back to the log list).
// {matrix, sub-state, event, action, next, mode word}
const std::tuple<const char*, int, int, const char*, int, uint32_t> kAdded[] = {
    {"Ind_LogBook_Matrix", 0, 4, "Ind_Dips_Method_LogBook_Map_ModeMove", 8, 0x01F50008},
};

// Linear search by matrix_name, returning null when no screen uses that name.
const ScreenInfo* ByName(const std::string& n) {
  for (int i = 0; i < kScreenCount; ++i)
    if (n == kScreens[i].matrix_name) return &kScreens[i];
  return nullptr;
}

}  // namespace

// Each cell inside a matrix's rows by events must resolve. A listed cell must match its action,
// next sub-state and mode word, with the next sub-state replaced as kAmended gives. An unlisted
// cell must be a reject that keeps its sub-state, unless kAdded fills it.
TEST(ScreenMatrix, EveryCellMatchesTheListedTables) {
  const auto text = LoadText();
  ASSERT_EQ(text.size(), 17u);
  int checked = 0;
  for (const auto& [name, mt] : text) {
    const ScreenInfo* s = ByName(name);
    ASSERT_NE(s, nullptr) << name;
    ASSERT_EQ(s->rows, mt.rows) << name;
    ASSERT_EQ(s->events, mt.events) << name;
    for (int r = 0; r < mt.rows; ++r)
      for (int e = 0; e < mt.events; ++e) {
        ScrCell c;
        ASSERT_TRUE(Screen_Cell(s->screen, r, e, &c)) << name << " " << r << "/" << e;
        auto it = mt.cells.find({r, e});
        if (it == mt.cells.end()) {
          bool added = false;
          for (const auto& [m, ar, ae, act, next, mode] : kAdded)
            if (name == m && r == ar && e == ae) {
              added = true;
              EXPECT_STREQ(Scr_Action_Name(c.act), act) << name << " " << r << "/" << e;
              EXPECT_EQ(c.next, next) << name << " " << r << "/" << e;
              EXPECT_EQ(uint32_t(c.mode), mode) << name << " " << r << "/" << e;
            }
          if (added) continue;
          EXPECT_EQ(c.act, A_Ind_Disp_Method_Reject) << name << " " << r << "/" << e;
          EXPECT_EQ(c.next, SUBST_KEEP) << name << " " << r << "/" << e;
          continue;
        }
        int want_next = it->second.next;
        for (const auto& [m, ar, ae, listed, fixed] : kAmended)
          if (name == m && r == ar && e == ae) {
            // Asserts the file still lists the contradicting value, so an amendment only applies
            // to the cell it was written for.
            ASSERT_EQ(want_next, listed);
            want_next = fixed;
          }
        EXPECT_STREQ(Scr_Action_Name(c.act), it->second.act.c_str()) << name << " " << r << "/" << e;
        EXPECT_EQ(c.next, want_next) << name << " " << r << "/" << e;
        EXPECT_EQ(uint32_t(c.mode), it->second.mode) << name << " " << r << "/" << e;
        ++checked;
      }
  }
  // Only listed cells are counted, 329 in total. A cell dropped from the file or matched twice
  // changes the total, even when every cell seen compares equal.
  EXPECT_EQ(checked, 66 + 4 + 95 + 87 + 17 + 17 + 27 + 3 + 4 + 7 + 2);
}

TEST(ScreenMatrix, NextSubStateAgreesWithTheCellsModeWord) {
  for (int i = 0; i < kScreenCount; ++i) {
    const ScreenInfo& s = kScreens[i];
    for (int r = 0; r < s.rows; ++r)
      for (int e = 0; e < s.events; ++e) {
        ScrCell c;
        ASSERT_TRUE(Screen_Cell(s.screen, r, e, &c)) << s.matrix_name << " " << r << "/" << e;
        // SUBST_DERIVE and SUBST_KEEP are markers with no fixed row, so they have no mode word to
        // agree with.
        if (c.next == SUBST_DERIVE || c.next == SUBST_KEEP) continue;
        const int16_t derived = Screen_Derive_State(uint32_t(c.mode));
        // A mode-changing action must land on the row its mode word derives to, inside the target
        // screen's rows. Any other action stays on its own row, and its mode word must derive back
        // to that row.
        if (Scr_Action_Kind(c.act) == KIND_MODE) {
          EXPECT_EQ(c.next, derived) << s.matrix_name << " " << r << "/" << e;
          const ScreenInfo* to = Screen_Find(Screen_No(uint32_t(c.mode)));
          ASSERT_NE(to, nullptr);
          EXPECT_LT(c.next, to->rows);
        } else {
          EXPECT_EQ(c.next, r) << s.matrix_name << " " << r << "/" << e;
          EXPECT_EQ(derived, r) << s.matrix_name << " " << r << "/" << e;
        }
      }
  }
}

TEST(ScreenMatrix, EveryUsedRowChangesTheScreenOnEvent7) {
  for (int i = 0; i < kScreenCount; ++i) {
    const ScreenInfo& s = kScreens[i];
    if (!s.table) continue;
    // The audio scope checks only row 0. Every other screen with a table checks all rows.
    const int rows = s.screen == SCR_AFSCOPE ? 1 : s.rows;  // the second audio row is empty
    for (int r = 0; r < rows; ++r) {
      ScrCell c;
      ASSERT_TRUE(Screen_Cell(s.screen, r, SEV_CHANGE, &c));
      EXPECT_EQ(c.act, A_Ind_Disp_Method_Display_Key) << s.matrix_name << " " << r;
      EXPECT_EQ(c.next, SUBST_DERIVE);
    }
  }
}

TEST(ScreenMatrix, LookupsOutsideAMatrixAreRefused) {
  ScrCell c;
  const struct {
    uint32_t screen;
    int state, event;
  } bad[] = {{SCR_SCOPE, -1, 0}, {SCR_SCOPE, 12, 0}, {SCR_SCOPE, 0, 9},  {SCR_LOGBOOK, 13, 0},
             {SCR_LOGBOOK, 0, 11}, {SCR_WORLDMAP, 11, 0}, {SCR_MENU, 3, 1}, {SCR_LOGO, 0, 0},
             {0x0641, 0, 0}, {SCR_CWT, 0, -1}};
  for (const auto& b : bad) {
    // Out-of-range state, event or screen returns false, and the cell is still filled with a
    // reject that keeps the sub-state.
    EXPECT_FALSE(Screen_Cell(b.screen, b.state, b.event, &c)) << b.screen << " " << b.state;
    EXPECT_EQ(c.act, A_Ind_Disp_Method_Reject);
    EXPECT_EQ(c.next, SUBST_KEEP);
  }
}

TEST(ScreenMatrix, DerivedSubStates) {
  const struct {
    uint32_t mode;
    int16_t state;
  } cases[] = {
      {0x00010000, 0}, {0x00010006, 0}, {0x00010001, 1}, {0x00010106, 2}, {0x00010101, 3},
      {0x00010207, 4}, {0x00010203, 5}, {0x00010307, 6}, {0x00010303, 7}, {0x00010404, 8},
      {0x00010405, 9}, {0x00010504, 10}, {0x00010505, 11}, {0x00010900, 0}, {0x01F50007, 7},
      {0x01F5000C, 12}, {0x01F500FF, 0}, {0x02590A0B, 10}, {0x02590C0C, 0}, {0x02BD0002, 2},
      {0x03210001, 1}, {0x03850002, 2}, {0x03850101, 1}, {0x03E90000, 0}, {0x06A50000, 0},
      {0x07090000, 0}, {0x05DD0000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Screen_Derive_State(c.mode), c.state) << std::hex << c.mode;
}

TEST(ScreenMatrix, ActionNamesAreUniqueAndFound) {
  std::set<std::string> seen;
  for (int i = 0; i < SCR_ACTIONS; ++i) {
    // Every action has a distinct name that maps back to the same action. An unknown name gives
    // SCR_ACTIONS, whose own name is "?".
    const char* n = Scr_Action_Name(ScrAction(i));
    EXPECT_TRUE(seen.insert(n).second) << n;
    EXPECT_EQ(Scr_Action_ByName(n), ScrAction(i));
  }
  EXPECT_EQ(Scr_Action_ByName("nope"), SCR_ACTIONS);
  EXPECT_STREQ(Scr_Action_Name(SCR_ACTIONS), "?");
}

// The screen table answers which screen a change command or the radio's S1
// names: one screen each, S1 1..9 all taken, the pages of a command in order.
TEST(ScreenMatrix, ChangeCommandsAndS1NameOneScreenEach) {
  for (int cmd = 0; cmd < 256; ++cmd) {
    int owners = 0;
    for (int i = 0; i < kScreenCount; ++i) {
      const ScreenInfo& s = kScreens[i];
      // A screen owns commands change_cmd up to change_cmd + change_pages - 1, and change_cmd 0
      // owns none. For example menu command 0x32 is page 2, so the menu's range begins at 0x30,
      // and 0x33 belongs to no screen.
      if (s.change_cmd != 0 && cmd >= s.change_cmd && cmd < s.change_cmd + s.change_pages) ++owners;
    }
    EXPECT_LE(owners, 1) << "command " << cmd;
  }
  const struct {
    uint8_t cmd;
    uint32_t screen, page;
  } cmds[] = {{0x10, SCR_AFSCOPE, 0}, {0x18, SCR_LOGBOOK, 0}, {0x32, SCR_MENU, 2}, {0x39, SCR_MEMCH, 1},
              {0x42, SCR_ROTATOR, 2}, {0x50, SCR_CWT, 0},   {0xA5, SCR_SUBRX, 0}, {0xB1, SCR_REMOTE, 0}};
  for (const auto& c : cmds) {
    uint32_t page = 99;
    const ScreenInfo* s = Screen_ForChangeCmd(c.cmd, &page);
    ASSERT_NE(s, nullptr) << int(c.cmd);
    EXPECT_EQ(s->screen, c.screen) << int(c.cmd);
    EXPECT_EQ(page, c.page) << int(c.cmd);
  }
  uint32_t page = 0;
  for (uint8_t none : {0x00, 0x02, 0x03, 0x33, 0x5A, 0xFF}) EXPECT_EQ(Screen_ForChangeCmd(none, &page), nullptr) << int(none);
  // Index is the S1 value and index 0 is unused. Values 1 to 9 each name one screen, and 0 and
  // values from 10 up name none.
  const uint32_t by_s1[10] = {0, SCR_WORLDMAP, SCR_SCOPE, SCR_AFSCOPE, SCR_LOGBOOK,
                              SCR_TEMPSWR, SCR_ROTATOR, SCR_MEMCH, SCR_MENU, SCR_CWT};
  for (uint8_t s1 = 1; s1 <= 9; ++s1) {
    ASSERT_NE(Screen_ForS1(s1), nullptr) << int(s1);
    EXPECT_EQ(Screen_ForS1(s1)->screen, by_s1[s1]) << int(s1);
  }
  for (uint8_t none : {0, 10, 15}) EXPECT_EQ(Screen_ForS1(none), nullptr) << int(none);
}
