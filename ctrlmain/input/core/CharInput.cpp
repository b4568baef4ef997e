/*
 * Holds one form's edit state and applies keys to it. KeyEventAnl drops repeated real events, then
 * edits the focused field's text, moves the cursor, moves the focus across fields or rows, or
 * switches a group's pressed button. Each focus change goes through focus(), which puts the cursor
 * at the end of the new text; a row change asks for a full redraw. A backspace or insertion that
 * lifts the value above the field's maximum is undone.
 */
#include "ctrlmain/input/core/CharInput.h"

#include <cstring>

// Groups 0 and 4 hold the same printable signs, space included, except that group 4 lacks ',';
// group 5 allows only '.', and groups 1 to 3 allow nothing.
const InputSignGroup stInputCtrlSignTbl[SIGN_GROUPS] = {
    {33, "!#$%&'()=~|`{+*}<>?_-^@[;:],./\\\" "},
    {0, ""},
    {0, ""},
    {0, ""},
    {32, "!#$%&'()=~|`{+*}<>?_-^@[;:]./\\\" "},
    {1, "."},
};

namespace {

bool in_sign_group(uint32_t g, char c) {
  // The zero byte is refused so the padding after a group's signs never matches; the scan stops at
  // both the count and the array size.
  if (g >= SIGN_GROUPS || c == '\0') return false;
  const InputSignGroup& s = stInputCtrlSignTbl[g];
  for (int i = 0; i < s.siSignDataNumMax && i < int(sizeof s.cSignData); ++i)
    if (s.cSignData[i] == c) return true;
  return false;
}

bool row_ok(const input_screen_info* f, int r) { return r >= 0 && r < f->ucArrowNum && r < INPUT_ROWS_MAX; }
int fields_in(const input_arrow_info& row) { return row.ucFieldNum <= INPUT_FIELDS_MAX ? row.ucFieldNum : INPUT_FIELDS_MAX; }
bool is_button(const input_field& f) { return (f.ulFieldAttr & (ATTR_SELECT | ATTR_GROUPBTN)) == (ATTR_SELECT | ATTR_GROUPBTN); }
bool typed(const input_field& f) { return f.has_buffer && !(f.ulFieldAttr & ATTR_SELECT); }
bool same_group(const input_field& a, const input_field& b) {
  return is_button(a) && is_button(b) && Attr_BtnGroupOf(a.ulFieldAttr) == Attr_BtnGroupOf(b.ulFieldAttr);
}

// Next focusable field of the row from `from` in direction dir (+1/-1),
// leaving the button group of `from`; -1 when there is none.  At most one
// lap of the row.
int next_field(const input_arrow_info& row, int from, int dir) {
  const int n = fields_in(row);
  if (n <= 0) return -1;
  const bool from_ok = from >= 0 && from < n;
  for (int step = 1; step <= n; ++step) {
    // The double modulo keeps negative steps in range: n 5, from 0, dir -1 gives (-1 % 5 + 5) % 5
    // = 4; from -1 with dir +1 starts at field 0, as move_row uses it.
    const int i = ((from + dir * step) % n + n) % n;
    if (!Input_Focusable(row.field[i])) continue;
    // Buttons of from's own group are passed over, so Tab leaves a group instead of stepping
    // through its members.
    if (from_ok && i != from && same_group(row.field[from], row.field[i])) continue;
    return i;
  }
  return -1;
}

// Next button of the same group (wrapping), -1 when none.
int next_button(const input_arrow_info& row, int from, int dir) {
  const int n = fields_in(row);
  for (int step = 1; step < n; ++step) {
    const int i = ((from + dir * step) % n + n) % n;
    if (same_group(row.field[from], row.field[i])) return i;
  }
  return -1;
}

void clamp_cursor(input_screen_info* form, const input_field& f) {
  const size_t len = strnlen(f.pcEditString, INPUT_TEXT_MAX - 1);
  if (form->setup.ucCursorPos > len) form->setup.ucCursorPos = uint8_t(len);
}

void focus(input_screen_info* form, int row, int field) {
  form->ucArrowPos = uint8_t(row);
  form->arrow[row].ucFocusFieldPos = uint8_t(field);
  input_field& f = form->arrow[row].field[field];
  form->setup.ucCursorPos = uint8_t(strnlen(f.pcEditString, INPUT_TEXT_MAX - 1));
}

void move_row(input_screen_info* form, int dir) {
  const int rows = form->ucArrowNum <= INPUT_ROWS_MAX ? form->ucArrowNum : INPUT_ROWS_MAX;
  // Only the other rows are tried, wrapping; a row keeps its remembered focus if still focusable,
  // else takes its first focusable field, and if no row qualifies nothing changes.
  for (int step = 1; step < rows; ++step) {
    const int r = ((form->ucArrowPos + dir * step) % rows + rows) % rows;
    input_arrow_info& row = form->arrow[r];
    int fi = row.ucFocusFieldPos;
    if (fi >= fields_in(row) || !Input_Focusable(row.field[fi])) fi = next_field(row, -1, +1);
    if (fi < 0) continue;  // nothing to focus in this row
    focus(form, r, fi);
    form->setup.ucPaintFlag = 1;
    return;
  }
}

bool over_limit(const input_field& f) {
  return f.judge.ucInputJudgmentFlag == 0 && f.judge.ucComparisonFlag == 1 &&
         InputValidityJudgment(f.pcEditString) > f.judge.dMaximumValue;
}

}  // namespace

char Input_Keypad_Char(uint32_t keysym) {
  if (keysym >= KS_KP_0 && keysym <= KS_KP_9) return char('0' + (keysym - KS_KP_0));
  if (keysym == KS_KP_DECIMAL) return '.';
  return 0;
}

bool InputLexicalAnalysis(uint32_t attr, char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x20 || u > 0x7E) return false;  // control and non-ASCII never
  // The log check comes before the character classes, so ',' is refused even where sign group 0
  // would allow it.
  if ((attr & ATTR_LOGSAFE) && (c == ',' || c == '"')) return false;
  if ((attr & ATTR_DIGIT) && c >= '0' && c <= '9') return true;
  if ((attr & ATTR_UPPER) && c >= 'A' && c <= 'Z') return true;
  if ((attr & ATTR_LOWER) && c >= 'a' && c <= 'z') return true;
  return (attr & ATTR_SIGN) && in_sign_group(Attr_SignGroupOf(attr), c);
}

double InputValidityJudgment(const char* text) {
  double v = 0, scale = 0.1;
  bool point = false, neg = false, any = false;
  // A second point is skipped, so "1.2.3" gives 1.23; '-' counts only before any digit or point,
  // each one flipping the sign: "-12.5" gives -12.5, "1-2" gives 12, empty text 0.
  for (const char* p = text; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (!point) v = v * 10 + (*p - '0');
      else { v += (*p - '0') * scale; scale /= 10; }
      any = true;
    } else if (*p == '.' && !point) {
      point = true;
    } else if (*p == '-' && !any && !point) {
      neg = !neg;
    }
  }
  return neg ? -v : v;
}

bool Input_Focusable(const input_field& f) {
  return (f.ulFieldAttr & (ATTR_GROUPBTN | ATTR_PRESSED)) != (ATTR_GROUPBTN | ATTR_PRESSED);
}

input_field* Input_Focused(input_screen_info* form) {
  if (!row_ok(form, form->ucArrowPos)) return nullptr;
  input_arrow_info& row = form->arrow[form->ucArrowPos];
  if (row.ucFocusFieldPos >= fields_in(row)) return nullptr;
  return &row.field[row.ucFocusFieldPos];
}

int KeyEventAnl(input_screen_info* form, const InputKey& key) {
  // The same key may reach several areas: a real event with the time stamp
  // and key code of the previous one is a repeat.  Synthetic events carry
  // no usable time stamp and are always taken.
  if (!key.synthetic && key.time != 0) {
    // Returns before any flag is set, so the caller draws nothing for a repeat.
    if (key.time == form->last_time && key.keycode == form->last_keycode) return 1;
    form->last_time = key.time;
    form->last_keycode = key.keycode;
  }
  input_field* f = Input_Focused(form);
  if (!f) return 0;
  if (!f->has_buffer) {
    form->setup.ucCursorPos = 0;
    return 0;
  }
  clamp_cursor(form, *f);
  input_arrow_info& row = form->arrow[form->ucArrowPos];
  const int fi = row.ucFocusFieldPos;
  uint8_t& cur = form->setup.ucCursorPos;
  const size_t len = strnlen(f->pcEditString, INPUT_TEXT_MAX - 1);
  // The whole buffer and the cursor are saved so the limit check after the switch can restore
  // both.
  char old[INPUT_TEXT_MAX];
  memcpy(old, f->pcEditString, sizeof old);
  const uint8_t old_cur = cur;
  bool edited = false;
  form->setup.ucArrowFlag = 1;

  switch (key.keysym) {
    case KS_BACKSPACE:
      if (typed(*f) && cur > 0) {
        // Moving len - cur + 1 bytes carries the terminating zero: "abc" with cursor 2 becomes
        // "ac" with cursor 1.
        memmove(f->pcEditString + cur - 1, f->pcEditString + cur, len - cur + 1);
        --cur;
        edited = true;
      }
      break;
    case KS_DELETE:
      if (typed(*f) && cur < len) memmove(f->pcEditString + cur, f->pcEditString + cur + 1, len - cur);
      break;
    case KS_TAB:
    case KS_LEFT_TAB: {
      const int n = next_field(row, fi, key.keysym == KS_TAB ? +1 : -1);
      if (n >= 0 && n != fi) focus(form, form->ucArrowPos, n);
      break;
    }
    case KS_LEFT:
    case KS_RIGHT: {
      const int dir = key.keysym == KS_RIGHT ? +1 : -1;
      // The button being left is marked pressed and the target's pressed bit is cleared before the
      // focus moves to it.
      if (is_button(*f)) {
        const int n = next_button(row, fi, dir);
        if (n >= 0) {
          f->ulFieldAttr |= ATTR_PRESSED;
          row.field[n].ulFieldAttr &= ~ATTR_PRESSED;
          focus(form, form->ucArrowPos, n);
        }
      } else if (typed(*f)) {
        if (dir < 0 && cur > 0) --cur;
        if (dir > 0 && cur < len) ++cur;
      }
      break;
    }
    case KS_UP:
    case KS_DOWN: {
      // ATTR_NOUPDOWN blocks only typed fields; with several rows Up and Down change row, with one
      // row they step through the fields like Tab and Shift-Tab.
      if ((f->ulFieldAttr & ATTR_NOUPDOWN) && !(f->ulFieldAttr & ATTR_SELECT)) break;
      const int dir = key.keysym == KS_DOWN ? +1 : -1;
      if (form->ucArrowNum > 1) {
        move_row(form, dir);
      } else {
        const int n = next_field(row, fi, dir);
        if (n >= 0 && n != fi) focus(form, form->ucArrowPos, n);
      }
      break;
    }
    case KS_RETURN:
    case KS_ESCAPE:
      break;  // the screen's business
    default: {
      char c = Input_Keypad_Char(key.keysym);
      if (!c) {
        // Keys in these keysym ranges that are not keypad digits or the point insert nothing, even
        // if the lookup gave them a byte.
        const bool keypad_or_fn = (key.keysym >= 0xFF50 && key.keysym <= 0xFF6B) ||
                                  (key.keysym >= 0xFF7E && key.keysym <= 0xFFEE);
        if (keypad_or_fn) break;
        c = key.ch;
      }
      // The limit is ucMaxChars capped at 63 so the text and its zero fit; with ucMaxChars 10 and
      // 10 characters typed, the key is refused.
      const size_t max = f->ucMaxChars < INPUT_TEXT_MAX ? f->ucMaxChars : INPUT_TEXT_MAX - 1;
      if (!typed(*f) || len >= max || !InputLexicalAnalysis(f->ulFieldAttr, c)) break;
      memmove(f->pcEditString + cur + 1, f->pcEditString + cur, len - cur + 1);
      f->pcEditString[cur] = c;
      ++cur;
      edited = true;
      break;
    }
  }
  // After a backspace or insertion, a value above dMaximumValue, such as "99" plus '9' against a
  // maximum of 100, brings back the old text and cursor.
  if (edited && over_limit(*f)) {
    memcpy(f->pcEditString, old, sizeof old);
    cur = old_cur;
  }
  return 0;
}

void CharacterInputReset(input_screen_info* form) {
  // The default setup sets ucPaintFlag with a zero cursor, so the next draw repaints every field,
  // with the focus on row 0's first field.
  form->setup = input_internal_setup{};
  form->ucArrowPos = 0;
  for (auto& r : form->arrow) r.ucFocusFieldPos = 0;
}
