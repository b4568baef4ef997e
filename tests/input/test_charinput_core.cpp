// Key handling of the text-entry component: lexical test, numeric maximum,
// focus movement, group buttons and the key filter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ctrlmain/input/core/CharInput.h"

namespace {

InputKey ch(char c, unsigned long time = 0) {
  InputKey k;
  k.keysym = static_cast<unsigned char>(c);
  k.ch = c;
  k.time = time;
  k.keycode = static_cast<unsigned char>(c);
  return k;
}
InputKey sym(uint32_t s, char c = 0) {
  InputKey k;
  k.keysym = s;
  k.ch = c;
  return k;
}

// One row of fields with the given attributes and maximum lengths.
std::unique_ptr<input_screen_info> row(std::initializer_list<std::pair<uint32_t, int>> fields) {
  auto f = std::make_unique<input_screen_info>();
  f->ucArrowNum = 1;
  int i = 0;
  for (auto [attr, max] : fields) {
    f->arrow[0].field[i].ulFieldAttr = attr;
    f->arrow[0].field[i].ucMaxChars = uint8_t(max);
    ++i;
  }
  f->arrow[0].ucFieldNum = uint8_t(i);
  return f;
}

std::string type(input_screen_info* f, const char* s) {
  for (const char* p = s; *p; ++p) KeyEventAnl(f, ch(*p));
  return Input_Focused(f)->pcEditString;
}

}  // namespace

TEST(CharInputCore, LexicalTestBySignGroupAndLogSafety) {
  const struct { uint32_t attr; const char* typed; const char* want; } cases[] = {
      {ATTR_DIGIT | Attr_SignGroup(5), "12.5a", "12.5"},
      {ATTR_UPPER | Attr_SignGroup(4), "A,B\"C", "AB\"C"},  // group 4 has no comma
      {ATTR_UPPER | Attr_SignGroup(0), "A,B", "A,B"},
      {ATTR_UPPER | Attr_SignGroup(0) | ATTR_LOGSAFE, "A,B\"C", "ABC"},
      {ATTR_LOWER | ATTR_UPPER, "aB1\t\x7f", "aB"},
      {ATTR_DIGIT | Attr_SignGroup(1), "1.2", "12"},          // empty group
      {ATTR_DIGIT | Attr_SignGroup(0), "1 2", "1 2"},
  };
  for (const auto& c : cases) {
    auto f = row({{c.attr, 20}});
    EXPECT_EQ(c.want, type(f.get(), c.typed)) << c.typed;
  }
  EXPECT_EQ(33, stInputCtrlSignTbl[0].siSignDataNumMax);
  EXPECT_EQ(32, stInputCtrlSignTbl[4].siSignDataNumMax);
}

TEST(CharInputCore, NumericMaximumReadsTheRealValue) {
  EXPECT_DOUBLE_EQ(12.5, InputValidityJudgment("12.5"));
  EXPECT_DOUBLE_EQ(59, InputValidityJudgment("59"));
  EXPECT_DOUBLE_EQ(-3.25, InputValidityJudgment("-3.25"));
  const struct { double max; int len; const char* typed; const char* want; } cases[] = {
      {59, 2, "56", "56"},
      {59, 2, "59", "59"},
      {59, 2, "6", "6"},
      {59, 2, "65", "6"},      // 65 > 59 undone
      {12.5, 4, "12.5", "12.5"},
      {12.5, 4, "12.6", "12."},
      {12.5, 4, "13", "1"},
  };
  for (const auto& c : cases) {
    auto f = row({{ATTR_DIGIT | Attr_SignGroup(5), c.len}});
    auto& j = f->arrow[0].field[0].judge;
    j.ucInputJudgmentFlag = 0;
    j.ucComparisonFlag = 1;
    j.dMaximumValue = c.max;
    EXPECT_EQ(c.want, type(f.get(), c.typed)) << c.typed;
  }
}

TEST(CharInputCore, EditingKeysAndFullField) {
  auto f = row({{ATTR_UPPER | ATTR_DIGIT, 4}});
  EXPECT_EQ("AB12", type(f.get(), "AB12X"));  // full: X does nothing
  KeyEventAnl(f.get(), sym(KS_LEFT));
  KeyEventAnl(f.get(), sym(KS_LEFT));
  KeyEventAnl(f.get(), sym(KS_BACKSPACE));
  EXPECT_STREQ("A12", Input_Focused(f.get())->pcEditString);
  KeyEventAnl(f.get(), sym(KS_DELETE));
  EXPECT_STREQ("A2", Input_Focused(f.get())->pcEditString);
  EXPECT_EQ(1, f->setup.ucCursorPos);
  EXPECT_EQ("AC2", type(f.get(), "C"));
  // Keypad digits count like main-row digits; other keypad and function keys do not.
  KeyEventAnl(f.get(), sym(KS_KP_0 + 7, '7'));
  EXPECT_STREQ("AC72", Input_Focused(f.get())->pcEditString);
  auto g = row({{ATTR_DIGIT | Attr_SignGroup(5), 8}});
  KeyEventAnl(g.get(), sym(KS_KP_0 + 1, '1'));
  KeyEventAnl(g.get(), sym(KS_KP_DECIMAL, '.'));
  KeyEventAnl(g.get(), sym(KS_KP_0 + 5, '5'));
  KeyEventAnl(g.get(), sym(0xFFBE, 0));      // F1
  KeyEventAnl(g.get(), sym(0xFFAB, '+'));    // keypad plus
  EXPECT_STREQ("1.5", Input_Focused(g.get())->pcEditString);
  // A selection field takes no typing.
  auto s = row({{ATTR_SELECT | ATTR_UPPER, 8}});
  EXPECT_EQ("", type(s.get(), "AB"));
}

TEST(CharInputCore, RepeatedRealEventIsDroppedButSyntheticEventsAreNot) {
  auto f = row({{ATTR_UPPER, 8}});
  EXPECT_EQ(0, KeyEventAnl(f.get(), ch('A', 1000)));
  EXPECT_EQ(1, KeyEventAnl(f.get(), ch('A', 1000)));  // the same event seen twice
  EXPECT_EQ(0, KeyEventAnl(f.get(), ch('B', 1000)));  // another key in the same millisecond
  EXPECT_EQ(0, KeyEventAnl(f.get(), ch('C', 0)));     // synthetic: time 0
  EXPECT_EQ(0, KeyEventAnl(f.get(), ch('C', 0)));
  InputKey k = ch('D', 1000);
  k.synthetic = true;
  EXPECT_EQ(0, KeyEventAnl(f.get(), k));
  EXPECT_EQ(0, KeyEventAnl(f.get(), k));
  EXPECT_STREQ("ABCCDD", Input_Focused(f.get())->pcEditString);
}

TEST(CharInputCore, TabSkipsPressedButtonsAndLeavesTheGroup) {
  const uint32_t btn = ATTR_SELECT | ATTR_GROUPBTN | Attr_BtnGroup(2);
  auto f = row({{ATTR_UPPER, 8}, {btn, 0}, {btn | ATTR_PRESSED, 0}, {btn | ATTR_PRESSED, 0}, {ATTR_DIGIT, 4}});
  auto& r = f->arrow[0];
  KeyEventAnl(f.get(), sym(KS_TAB));
  EXPECT_EQ(1, r.ucFocusFieldPos);
  // Right among the buttons: the left one is pressed, the entered one released.
  KeyEventAnl(f.get(), sym(KS_RIGHT));
  EXPECT_EQ(2, r.ucFocusFieldPos);
  EXPECT_TRUE(r.field[1].ulFieldAttr & ATTR_PRESSED);
  EXPECT_FALSE(r.field[2].ulFieldAttr & ATTR_PRESSED);
  KeyEventAnl(f.get(), sym(KS_LEFT));
  KeyEventAnl(f.get(), sym(KS_LEFT));  // wraps to the last button of the group
  EXPECT_EQ(3, r.ucFocusFieldPos);
  KeyEventAnl(f.get(), sym(KS_TAB));   // leaves the group
  EXPECT_EQ(4, r.ucFocusFieldPos);
  KeyEventAnl(f.get(), sym(KS_TAB));   // wraps
  EXPECT_EQ(0, r.ucFocusFieldPos);
  // One row: Down moves to the next focusable field.
  KeyEventAnl(f.get(), sym(KS_DOWN));
  EXPECT_EQ(3, r.ucFocusFieldPos);
  // Bit 28 on a typed field: Up and Down ignored.
  auto g = row({{ATTR_UPPER | ATTR_NOUPDOWN, 4}, {ATTR_UPPER, 4}});
  KeyEventAnl(g.get(), sym(KS_DOWN));
  EXPECT_EQ(0, g->arrow[0].ucFocusFieldPos);
}

TEST(CharInputCore, FocusSearchEndsOnRowsWithoutFocusableFields) {
  const uint32_t stuck = ATTR_SELECT | ATTR_GROUPBTN | ATTR_PRESSED;
  auto f = row({{stuck, 0}, {stuck, 0}, {stuck, 0}});
  KeyEventAnl(f.get(), sym(KS_TAB));   // returns: nothing to move to
  KeyEventAnl(f.get(), sym(KS_DOWN));
  EXPECT_EQ(0, f->arrow[0].ucFocusFieldPos);
  // Three rows, the middle one without a focusable field: Down skips it.
  f->ucArrowNum = 3;
  f->arrow[0].field[0].ulFieldAttr = ATTR_UPPER;
  f->arrow[2].ucFieldNum = 1;
  f->arrow[2].field[0].ulFieldAttr = ATTR_DIGIT;
  f->arrow[2].field[0].ucMaxChars = 2;
  f->arrow[1].ucFieldNum = 2;
  f->arrow[1].field[0].ulFieldAttr = stuck;
  f->arrow[1].field[1].ulFieldAttr = stuck;
  KeyEventAnl(f.get(), sym(KS_DOWN));
  EXPECT_EQ(2, f->ucArrowPos);
  KeyEventAnl(f.get(), sym(KS_DOWN));  // wraps to row 0
  EXPECT_EQ(0, f->ucArrowPos);
  KeyEventAnl(f.get(), sym(KS_UP));
  EXPECT_EQ(2, f->ucArrowPos);
  // Out-of-range counts are clamped, not followed.
  f->arrow[0].ucFieldNum = 200;
  f->ucArrowPos = 0;
  KeyEventAnl(f.get(), sym(KS_TAB));
  EXPECT_LT(f->arrow[0].ucFocusFieldPos, INPUT_FIELDS_MAX);
}
