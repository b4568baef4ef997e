/*
 * Turns one user's logbook settings into an eleven-field typed form and reads that form back.
 * LogConfig_Load clears the form, gives each field its width, attributes and upper limit from
 * kDefs, and fills it with the stored value as decimal text. LogConfig_Store parses each field and
 * keeps the stored value when the text is empty, not a number or out of range, then reports
 * whether anything changed. The user-name pair does the same for a single field. The caller keeps
 * the form between Load and Store.
 */
#include "ctrlmain/logscreen/core/LogConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Labels indexed by ConfigField, so their order must follow the enum and kDefs.
const char* const kConfigFieldName[CF_COUNT] = {
    "ENTRY TYPE (0 SHORT, 1 FULL)", "LOG MODE (0, 1, 2 CLEAR)", "FORMAT (0 ADIF 1 TXT 2 CSV 4 CAB)",
    "FIXED REPORTS (0/1)", "REPORT RECEIVED", "REPORT SENT", "FIRST NUMBER", "NUMBER TEXT (0/1)",
    "NUMBER TEXT", "TIME (0 UTC, 1 LOCAL)", "DATE (0 D/M/Y, 1 Y/M/D)"};

namespace {
constexpr uint32_t kDigits = ATTR_DIGIT | ATTR_NOUPDOWN;
struct Def {
  uint8_t max;
  uint32_t attr;
  double limit;
};
// Per field: the most characters typed, the input attributes, and the upper limit the input
// checks. For example, FIRST NUMBER takes 4 digits up to 9999. The number text has limit 0, so it
// gets no comparison.
constexpr Def kDefs[CF_COUNT] = {{1, kDigits, 1},   {1, kDigits, 2},    {1, kDigits, 4},
                                 {1, kDigits, 1},   {3, kDigits, 999},  {3, kDigits, 999},
                                 {4, kDigits, 9999}, {1, kDigits, 1},
                                 {5, ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | ATTR_LOGSAFE | ATTR_NOUPDOWN, 0},
                                 {1, kDigits, 1},   {1, kDigits, 1}};

char* text(input_screen_info* f, int i) { return f->arrow[0].field[i].pcEditString; }
void num(input_screen_info* f, int i, unsigned v) { snprintf(text(f, i), INPUT_TEXT_MAX, "%u", v); }
// Value of a typed field, or -1 when empty or not a number.
long value(const input_screen_info& f, int i) {
  const char* s = f.arrow[0].field[i].pcEditString;
  if (!s[0]) return -1;
  char* end = nullptr;
  long v = strtol(s, &end, 10);
  // Any trailing non-digit makes the whole field invalid. For example, "12a" leaves end on 'a' and
  // gives -1.
  return *end ? -1 : v;
}
template <typename T>
bool set(T* dst, long v, long lo, long hi) {
  // Returns true only when the stored value really changes. An invalid field (-1) is below every
  // lower bound of 0 here, so it keeps the stored value. For example, typing 3 for LOG MODE fails
  // against 0..2 and nothing changes.
  if (v < lo || v > hi || T(v) == *dst) return false;
  *dst = T(v);
  return true;
}
}  // namespace

void LogConfig_Load(input_screen_info* f, const zb410q_rogbook_config_setup& u) {
  *f = input_screen_info{};
  f->arrow[0].ucFieldNum = CF_COUNT;
  for (int i = 0; i < CF_COUNT; ++i) {
    input_field& x = f->arrow[0].field[i];
    x.ucMaxChars = kDefs[i].max;
    x.ulFieldAttr = kDefs[i].attr;
    // Only fields with a positive limit get a maximum-value judgement.
    if (kDefs[i].limit > 0) {
      x.judge.ucInputJudgmentFlag = 0;
      x.judge.ucComparisonFlag = 1;
      x.judge.dMaximumValue = kDefs[i].limit;
    }
  }
  num(f, CF_TYPE, u.ucRoggingTypeFlag);
  num(f, CF_LOGMODE, u.ucRoggingModeFlag);
  num(f, CF_FORMAT, u.ucFileFormatFlag);
  num(f, CF_RST_FIX, u.stRstSetup.ucRST_SetupFlag);
  num(f, CF_MY_RST, u.stRstSetup.ulMyRstInit);
  num(f, CF_YOUR_RST, u.stRstSetup.ulYourRstInit);
  num(f, CF_FIRST_NO, u.stNumberSetup.ulNuberInit);
  num(f, CF_FIX_FLAG, u.stNumberSetup.ucFixStringFlag);
  char fix[6];
  sidecar::copy_field(fix, sizeof fix, u.stNumberSetup.cFixString);
  snprintf(text(f, CF_FIX_TEXT), INPUT_TEXT_MAX, "%s", fix);
  num(f, CF_TIME, u.ucTimeFormatFlag);
  num(f, CF_DATE, u.ucDateFormatFlag);
}

bool LogConfig_Store(const input_screen_info& f, zb410q_rogbook_config_setup* u) {
  bool ch = false;
  ch |= set(&u->ucRoggingTypeFlag, value(f, CF_TYPE), 0, 1);
  ch |= set(&u->ucRoggingModeFlag, value(f, CF_LOGMODE), 0, 2);
  const long fmt = value(f, CF_FORMAT);
  // Only 0, 1, 2 and 4 are accepted. A typed 3 lies inside set's 0..4 range but is refused here.
  if (fmt == 0 || fmt == 1 || fmt == 2 || fmt == 4) ch |= set(&u->ucFileFormatFlag, fmt, 0, 4);
  ch |= set(&u->stRstSetup.ucRST_SetupFlag, value(f, CF_RST_FIX), 0, 1);
  ch |= set(&u->stRstSetup.ulMyRstInit, value(f, CF_MY_RST), 0, 999);
  ch |= set(&u->stRstSetup.ulYourRstInit, value(f, CF_YOUR_RST), 0, 999);
  ch |= set(&u->stNumberSetup.ulNuberInit, value(f, CF_FIRST_NO), 0, 9999);
  ch |= set(&u->stNumberSetup.ucFixStringFlag, value(f, CF_FIX_FLAG), 0, 1);
  char fix[6];
  sidecar::copy_field(fix, sizeof fix, f.arrow[0].field[CF_FIX_TEXT].pcEditString);
  // The six bytes of the typed text are compared with the stored field, and any difference is
  // counted as a change.
  if (memcmp(fix, u->stNumberSetup.cFixString, sizeof fix) != 0) {
    memcpy(u->stNumberSetup.cFixString, fix, sizeof fix);
    ch = true;
  }
  ch |= set(&u->ucTimeFormatFlag, value(f, CF_TIME), 0, 1);
  ch |= set(&u->ucDateFormatFlag, value(f, CF_DATE), 0, 1);
  return ch;
}

void LogConfig_NameLoad(input_screen_info* f, const zb410q_rogbook_config_setup& u) {
  *f = input_screen_info{};
  f->arrow[0].ucFieldNum = 1;
  input_field& x = f->arrow[0].field[0];
  // One byte of the name buffer is left for the terminator.
  x.ucMaxChars = sizeof u.cUserName - 1;
  x.ulFieldAttr = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(4) | ATTR_NOUPDOWN;
  // The length is bounded, so a stored name without a terminator is cut at the field width. The
  // cursor starts after the last character.
  const size_t n = strnlen(u.cUserName, sizeof u.cUserName - 1);
  memcpy(x.pcEditString, u.cUserName, n);
  x.pcEditString[n] = 0;
  f->setup.ucCursorPos = uint8_t(n);
}

bool LogConfig_NameStore(const input_screen_info& f, zb410q_rogbook_config_setup* u) {
  // The buffer is zero-filled, so the stored name becomes the typed text padded with zeros. The
  // whole buffer is compared, so the function returns true only when some byte differs.
  char name[sizeof u->cUserName] = {};
  const char* s = f.arrow[0].field[0].pcEditString;
  memcpy(name, s, strnlen(s, sizeof name - 1));
  if (memcmp(name, u->cUserName, sizeof name) == 0) return false;
  memcpy(u->cUserName, name, sizeof name);
  return true;
}
