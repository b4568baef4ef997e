// Edit mode: the record of the current row in one form; recording stores
// only the fields the operator changed, and a record is deleted only by the
// explicit delete (with its confirmation).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ctrlmain/logscreen/core/LogEntry.h"

namespace {

constexpr uint32_t kText = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(4) | ATTR_LOGSAFE | ATTR_NOUPDOWN;
constexpr uint32_t kDigits = ATTR_DIGIT | ATTR_NOUPDOWN;

// Where one edit field sits in f_edit (row, column), its maximum length, its input attributes, and
// the largest value a numeric field accepts; a limit of 0 marks a text field with no check.
struct EditDef {
  int row, col;
  uint8_t max;
  uint32_t attr;
  double limit;
};
// One entry per EF_ field in enum order, because the loops, texts() and store() all index by field
// number. Row 0 holds columns 0 to 16; row 1 holds the four long texts.
constexpr EditDef kDefs[EF_COUNT] = {
    {0, 0, 4, kDigits, 9999}, {0, 1, 2, kDigits, 12}, {0, 2, 2, kDigits, 31}, {0, 3, 2, kDigits, 23},
    {0, 4, 2, kDigits, 59},   {0, 5, 2, kDigits, 59}, {0, 6, 4, kText, 0},    {0, 7, 10, kText, 0},
    {0, 8, 5, kText, 0},      {0, 9, 6, kText, 0},    {0, 10, 3, kDigits, 999}, {0, 11, 3, kDigits, 999},
    {0, 12, 2, kDigits, 99},  {0, 13, 2, kDigits, 99}, {0, 14, 12, kText, 0}, {0, 15, 2, kDigits, 99},
    {0, 16, 2, kDigits, 99},  {1, 0, 30, kText, 0},   {1, 1, 20, kText, 0},   {1, 2, 20, kText, 0},
    {1, 3, 30, kText, 0},
};

// Decodes a packed BCD byte: 0x25 gives 2*10+5 = 25.
int from_bcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }
// Keeps only the last two decimal digits: 2024 gives (202%10)*16+4 = 0x24.
uint8_t to_bcd(int v) { return uint8_t(((v / 10) % 10) * 16 + v % 10); }

// Copies up to the first NUL within n and at most 31 characters, so the 32-byte text always ends
// in a NUL.
void put(char* out, const char* s, size_t n) {
  size_t m = strnlen(s, n);
  if (m > 31) m = 31;
  memcpy(out, s, m);
  out[m] = 0;
}
// Zero is shown as an empty field.
void put_num(char* out, uint32_t v) {
  if (v) snprintf(out, 32, "%u", v);
  else out[0] = 0;
}
// Pads with zeros to width: 7 with width 2 gives "07".
void put_bcd(char* out, int v, int width) { snprintf(out, 32, "%0*d", width, v); }

// Text of each field as shown for record r.
void texts(const zb410q_rog_record& r, char t[EF_COUNT][32]) {
  // The year is built from two BCD bytes: 0x20 and 0x24 give 20*100+24 = 2024.
  put_bcd(t[EF_YEAR], from_bcd(r.EndDate[0]) * 100 + from_bcd(r.EndDate[1]), 4);
  put_bcd(t[EF_MONTH], from_bcd(r.EndDate[2]), 2);
  put_bcd(t[EF_DAY], from_bcd(r.EndDate[3]), 2);
  put_bcd(t[EF_HOUR], from_bcd(r.EndTime[0]), 2);
  put_bcd(t[EF_MIN], from_bcd(r.EndTime[1]), 2);
  put_bcd(t[EF_SEC], from_bcd(r.EndTime[2]), 2);
  put(t[EF_PREFIX], r.Prefix, sizeof r.Prefix);
  put(t[EF_CALL], r.OtherCallSign, sizeof r.OtherCallSign);
  put(t[EF_BAND], r.Band, sizeof r.Band);
  put(t[EF_MODE], r.Mode, sizeof r.Mode);
  put_num(t[EF_RST_S], r.OtherRST);
  put_num(t[EF_RST_R], r.SelfRST);
  put_num(t[EF_SELF_CQ], r.SelfCQZoneNo);
  put_num(t[EF_OTHER_CQ], r.OtherCQZoneNo);
  put(t[EF_REM], r.REM, sizeof r.REM);
  put_num(t[EF_SELF_ITU], r.SelfITUZ);
  put_num(t[EF_OTHER_ITU], r.OtherITUZ);
  put(t[EF_ENTITY], r.Entity, sizeof r.Entity);
  put(t[EF_QRA], r.QRA, sizeof r.QRA);
  put(t[EF_CITY], r.OtherCity, sizeof r.OtherCity);
  put(t[EF_COUNTRY], r.OtherCountry, sizeof r.OtherCountry);
}

// Empty text gives 0, so a cleared numeric field stores 0.
uint32_t num(const char* s) { return uint32_t(strtoul(s, nullptr, 10) & 0xFFFFFFFFul); }

// Stores the text of field f into r.
void store(int f, const char* t, zb410q_rog_record* r) {
  // v is used only by the date and time cases; % 10000 keeps the year to four digits, e.g. "2024"
  // stores to_bcd(20) and to_bcd(24).
  const int v = int(num(t) % 10000);
  switch (f) {
    case EF_YEAR: r->EndDate[0] = to_bcd(v / 100); r->EndDate[1] = to_bcd(v % 100); break;
    case EF_MONTH: r->EndDate[2] = to_bcd(v); break;
    case EF_DAY: r->EndDate[3] = to_bcd(v); break;
    case EF_HOUR: r->EndTime[0] = to_bcd(v); break;
    case EF_MIN: r->EndTime[1] = to_bcd(v); break;
    case EF_SEC: r->EndTime[2] = to_bcd(v); break;
    case EF_PREFIX: sidecar::copy_field(r->Prefix, sizeof r->Prefix, t); break;
    case EF_CALL: sidecar::copy_field(r->OtherCallSign, sizeof r->OtherCallSign, t); break;
    case EF_BAND:
      // The frequency follows a changed band (both hold the same text when
      // the band was stamped from the radio).
      sidecar::copy_field(r->Band, sizeof r->Band, t);
      // Freq is cleared first so that a longer old frequency leaves no tail after the band text.
      memset(r->Freq, 0, sizeof r->Freq);
      memcpy(r->Freq, r->Band, strnlen(r->Band, sizeof r->Band));
      break;
    case EF_MODE: sidecar::copy_field(r->Mode, sizeof r->Mode, t); break;
    case EF_RST_S: r->OtherRST = num(t); break;
    case EF_RST_R: r->SelfRST = num(t); break;
    case EF_SELF_CQ: r->SelfCQZoneNo = num(t); break;
    case EF_OTHER_CQ: r->OtherCQZoneNo = num(t); break;
    case EF_REM: sidecar::copy_field(r->REM, sizeof r->REM, t); break;
    case EF_SELF_ITU: r->SelfITUZ = num(t); break;
    case EF_OTHER_ITU: r->OtherITUZ = num(t); break;
    case EF_ENTITY: sidecar::copy_field(r->Entity, sizeof r->Entity, t); break;
    case EF_QRA: sidecar::copy_field(r->QRA, sizeof r->QRA, t); break;
    case EF_CITY: sidecar::copy_field(r->OtherCity, sizeof r->OtherCity, t); break;
    case EF_COUNTRY: sidecar::copy_field(r->OtherCountry, sizeof r->OtherCountry, t); break;
    default: break;
  }
}

// Zeroing edit_orig means a later record or delete call compares against an empty snapshot.
void close_edit(LogScreenState* s) {
  s->view = LV_LIST;
  s->edit_delete_ask = false;
  memset(&s->edit_orig, 0, sizeof s->edit_orig);
}

}  // namespace

// Refused while ucLogListSelOp is set, on an empty list, or with the cursor past the end.
// edit_orig keeps a copy of the record so that recording and deleting can tell whether the list
// record changed meanwhile.
bool LogScreen_EditOpen(LogScreenState* s) {
  const auto& l = s->ctrl.stList;
  if (s->ctrl.ucLogListSelOp || l.ulCount == 0 || s->cursor >= l.ulCount) return false;
  s->edit_index = s->cursor;
  s->edit_orig = l.stRecord[s->cursor];
  s->f_edit = input_screen_info{};
  s->f_edit.ucArrowNum = 2;
  for (int f = 0; f < EF_COUNT; ++f) {
    const EditDef& d = kDefs[f];
    input_arrow_info& a = s->f_edit.arrow[d.row];
    // Each row's field count grows to its highest column, giving 17 fields in row 0 and 4 in row
    // 1.
    if (a.ucFieldNum < d.col + 1) a.ucFieldNum = uint8_t(d.col + 1);
    input_field& x = a.field[d.col];
    x.ucMaxChars = d.max;
    x.ulFieldAttr = d.attr;
    if (d.limit > 0) {
      x.judge.ucInputJudgmentFlag = 0;
      x.judge.ucComparisonFlag = 1;
      x.judge.dMaximumValue = d.limit;
    }
  }
  // edit_shown keeps the texts as first shown; LogScreen_EditRecord compares against them to find
  // the changed fields.
  texts(s->edit_orig, s->edit_shown);
  for (int f = 0; f < EF_COUNT; ++f) {
    char* d = s->f_edit.arrow[kDefs[f].row].field[kDefs[f].col].pcEditString;
    memcpy(d, s->edit_shown[f], 32);
  }
  s->view = LV_EDIT;
  s->edit_delete_ask = false;
  s->msg[0] = 0;
  return true;
}

bool LogScreen_EditRecord(LogScreenState* s) {
  if (s->view != LV_EDIT) return false;
  auto& l = s->ctrl.stList;
  bool stored = false;
  // Stores only while the list record still equals the snapshot. If it changed, or the index is
  // past the end, nothing is stored, the edit closes and false is returned.
  if (s->edit_index < l.ulCount &&
      memcmp(&l.stRecord[s->edit_index], &s->edit_orig, sizeof s->edit_orig) == 0) {
    zb410q_rog_record r = s->edit_orig;
    for (int f = 0; f < EF_COUNT; ++f) {
      const char* now = s->f_edit.arrow[kDefs[f].row].field[kDefs[f].col].pcEditString;
      // An untouched field keeps its stored bytes exactly, even where its text would not read back
      // the same, such as a text cut at 31 characters.
      if (strncmp(now, s->edit_shown[f], 32) != 0) store(f, now, &r);
    }
    l.stRecord[s->edit_index] = r;
    // True only when the record really differs: retyping "07" as "7" changes the text but stores
    // the same 0x07, so the result is false.
    stored = memcmp(&r, &s->edit_orig, sizeof r) != 0;
  }
  close_edit(s);
  return stored;
}

void LogScreen_EditCancel(LogScreenState* s) { close_edit(s); }

bool LogScreen_EditDelete(LogScreenState* s) {
  auto& l = s->ctrl.stList;
  bool done = false;
  const uint32_t i = s->edit_index;
  if (s->view == LV_EDIT && i < l.ulCount && memcmp(&l.stRecord[i], &s->edit_orig, sizeof s->edit_orig) == 0) {
    // Later records move down one place; deleting the last record moves 0 bytes, and the freed
    // last slot is zeroed.
    memmove(&l.stRecord[i], &l.stRecord[i + 1], size_t(l.ulCount - i - 1) * sizeof l.stRecord[0]);
    l.ulCount--;
    memset(&l.stRecord[l.ulCount], 0, sizeof l.stRecord[0]);
    // With 5 records and the cursor on index 4, a delete leaves 4 records and the cursor on 3; a
    // cursor at 0 stays at 0.
    if (s->cursor > 0 && s->cursor >= l.ulCount) s->cursor = l.ulCount ? l.ulCount - 1 : 0;
    done = true;
  }
  close_edit(s);
  return done;
}
