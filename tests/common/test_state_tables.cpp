// Every state table registered in the tree, checked as a whole: every cell
// names an action that exists and leads to a defined state, every timer a
// state arms is handled.  Plus the check itself on a small faulty table.
#include "gtest/gtest.h"

#include <initializer_list>
#include <set>
#include <string>

#include "common/StateTable.h"

// The same checks run in two programs (the libraries, the main program as
// linked); each names its suite.
#ifndef SIDECAR_TABLES_SUITE
#define SIDECAR_TABLES_SUITE StateTable
#endif

namespace {

struct toy {
  int runs = 0;
  bool flag = false;
};
int act_reject(toy*) { return 0; }
int act_go(toy* t) {
  ++t->runs;
  return 0;
}
bool flag_set(const toy* t) { return t->flag; }

constexpr st_action<toy> kToyActs[] = {
    {"Toy_Reject", act_reject, 0},
    {"Toy_Go_Arm", act_go, uint64_t(1) << 1},  // arms timer event 1
};
constexpr st_guard<toy> kToyGuards[] = {{"none", nullptr}, {"flag", flag_set}};
constexpr int16_t kToyFinals[] = {99};
//                         0 go               1 timeout
constexpr st_cell kGood[2][2] = {
    /* 0 */ {{1, 1, 1, 99}, {1, ST_KEEP}},
    /* 1 */ {{0, ST_KEEP}, {0, 99}},
};
constexpr st_cell kBad[2][2] = {
    /* 0 */ {{1, ST_KEEP}, {0, ST_KEEP}},  // arms the timer, stays, ignores it
    /* 1 */ {{5, 1}, {0, 7}},              // action 5 and state 7 do not exist
};
const st_table<toy> kGoodTable("Toy_Good", kGood, kToyActs, kToyGuards, kToyFinals, uint64_t(1) << 1);
const st_table<toy> kBadTable("Toy_Bad", kBad, kToyActs, kToyGuards, kToyFinals, uint64_t(1) << 1);

}  // namespace

TEST(SIDECAR_TABLES_SUITE, StepGuardAndRangeChecks) {
  toy t;
  int16_t st = 0;
  ASSERT_EQ(kGoodTable.Step(&t, &st, 0), 0);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(t.runs, 1);
  st = 0;
  t.flag = true;
  ASSERT_EQ(kGoodTable.Step(&t, &st, 0), 0);
  EXPECT_EQ(st, 99) << "the guard picks the other next state";
  EXPECT_EQ(kGoodTable.Step(&t, &st, 0), 1) << "state 99 is outside the table";
  st = 1;
  EXPECT_EQ(kGoodTable.Step(&t, &st, 2), 1);
  EXPECT_EQ(kGoodTable.Step(&t, &st, -1), 1);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(kGoodTable.Cell(2, 0), nullptr);
  EXPECT_STREQ(kGoodTable.ActionName(1), "Toy_Go_Arm");
}

TEST(SIDECAR_TABLES_SUITE, CheckFindsEveryKindOfFault) {
  EXPECT_TRUE(St_Check(kGoodTable.Info()).empty());
  auto problems = St_Check(kBadTable.Info());
  std::string all;
  for (auto& p : problems) all += p + "\n";
  EXPECT_NE(all.find("Toy_Bad[0][0]: cell arms timer event 1 but state 0 ignores it"), std::string::npos) << all;
  EXPECT_NE(all.find("Toy_Bad[1][0]: action 5 does not exist"), std::string::npos) << all;
  EXPECT_NE(all.find("Toy_Bad[1][1]: next state 7 undefined"), std::string::npos) << all;
}

// Every table of the tree.  The expected names keep the test from passing
// on an empty registry; tables added later are checked without a change here.
TEST(SIDECAR_TABLES_SUITE, EveryRegisteredTableIsSound) {
  std::set<std::string> names;
  for (const st_info& t : St_Registry()) {
    EXPECT_TRUE(names.insert(t.name).second) << t.name << " registered twice";
    for (const std::string& p : St_Check(t)) ADD_FAILURE() << p;
  }
  for (const char* expected : std::initializer_list<const char*> SIDECAR_EXPECTED_TABLES)
    if (expected) {
      EXPECT_TRUE(names.count(expected)) << expected << " is not registered";
    }
}
