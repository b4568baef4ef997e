/*
 * Keeps the working log in the control table: an entry is built in the edit record, appended to
 * the list once (state APPENDED), then refreshed field by field by the automatic fills, and
 * finally completed or cancelled. Each fill writes the edit record and, through current(), the
 * appended list record as well, so a fill made before the append reaches only the edit record.
 * should_fill decides per field whether a fill may overwrite, and refresh flags allow one
 * overwrite each. Dates and times are stored as packed BCD, frequencies as short text, and a new
 * log number is checked against every number already in the list.
 */
#include "ctrlmain/logbook/LogBook.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

// Mode code -> name and default report.
struct ModeEntry {
  const char* name;
  uint32_t report;
};
// Indexed directly by the radio's mode code, so the array order is the code. Code 0 has no name
// and a report of 0, which callers take as unknown; codes 3 and 4 both give CW.
constexpr ModeEntry kModes[] = {
    /* 0 */ {nullptr, 0},   /* 1 */ {"LSB", 59},     /* 2 */ {"USB", 59},
    /* 3 */ {"CW", 599},    /* 4 */ {"CW", 599},     /* 5 */ {"AM", 59},
    /* 6 */ {"FM", 59},     /* 7 */ {"FM-N", 59},    /* 8 */ {"RTTY", 59},
    /* 9 */ {"RTTY-R", 59}, /* 10 */ {"PKT-L", 59},  /* 11 */ {"PKT-U", 59},
    /* 12 */ {"PKT-FM", 59},
};
constexpr size_t kModeCount = sizeof kModes / sizeof kModes[0];

// The list record of the entry in progress: only once it has been appended,
// so a fill before the call sign never writes into someone else's QSO.
zb410q_rog_record* current(zb410q_rog_ctrl_tbl* c) {
  if (c->ucRecordState != ROG_STATE_APPENDED) return nullptr;
  // Both bounds are checked, so an index left over from an earlier list, or one beyond the table,
  // gives null rather than a stray record.
  if (c->ulCurrentIndex >= c->stList.ulCount || c->ulCurrentIndex >= ROG_LIST_MAX) return nullptr;
  return &c->stList.stRecord[c->ulCurrentIndex];
}

// Stamp when the field is empty, or once when its refresh flag asks for it.
bool should_fill(zb410q_rog_ctrl_tbl* c, int flag, bool empty) {
  if (empty) return true;
  // One-shot overwrite: a field already filled is stamped once when its flag is FILL, and the flag
  // drops back to KEEP so later calls leave that field alone.
  if (c->ucRefresh[flag] == ROG_REFRESH_FILL) {
    c->ucRefresh[flag] = ROG_REFRESH_KEEP;
    return true;
  }
  return false;
}

bool all_zero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// Packs two decimal digits into one byte: 24 gives 0x24. Only the last two digits of v are kept,
// so larger values are split first, as the year 2024 becomes 0x20 and 0x24.
uint8_t bcd(int v) { return uint8_t(((v / 10) % 10) * 16 + v % 10); }

}  // namespace

void Ind_AreaC_LogBook_Init_RogListTbl_Nml(uint32_t count, zb410q_rog_list_tbl* list) {
  memset(list->cName, 0, sizeof list->cName);
  memset(list->ucPad, 0, sizeof list->ucPad);
  // The count is clamped to the table size, while every record slot is zeroed whatever the count.
  list->ulCount = count > ROG_LIST_MAX ? ROG_LIST_MAX : count;
  list->ulCapacity = ROG_LIST_CAPACITY;
  memset(list->stRecord, 0, sizeof list->stRecord);
}

void Ind_AreaC_LogBook_Init_RogCtrlTbl(zb410q_rog_ctrl_tbl* c, zb410q_config_info* cfg) {
  c->ucPrefixListBreak = 0;
  c->ucLogListSelOp = 0;
  c->ucFileLoadBreak = 0;
  c->ucRecordState = ROG_STATE_IDLE;
  memset(c->ucRefresh, ROG_REFRESH_KEEP, sizeof c->ucRefresh);
  c->ucPrefixStep = 1;
  c->ucEntryStep = ROG_ENTRY_STEP_CALL;
  c->pstConfig = cfg;
  memset(&c->stEdit, 0, sizeof c->stEdit);
  c->ulCurrentIndex = 0;
  if (cfg) {
    // Only five user setups (0..4) are used; an out-of-range choice falls back to the first.
    if (cfg->ucSelectUserID > 4) cfg->ucSelectUserID = 0;
    // "Clear the log" is a request, never a stored state.
    for (auto& u : cfg->stRogBookConfigSetup)
      if (u.ucRoggingModeFlag == 2) u.ucRoggingModeFlag = 0;
  }
}

const zb410q_rogbook_config_setup* LogBook_SelectedUser(const zb410q_rog_ctrl_tbl* c) {
  if (!c->pstConfig) return nullptr;
  uint8_t id = c->pstConfig->ucSelectUserID;
  return &c->pstConfig->stRogBookConfigSetup[id < 5 ? id : 0];
}

void Ind_LogBook_FileLoadFlag_Init(zb410q_rog_ctrl_tbl* c) { c->ucFileLoadBreak = 0; }
void Ind_LogBook_FileLoadFlag_Break(zb410q_rog_ctrl_tbl* c) { c->ucFileLoadBreak = 1; }
void Ind_LogBook_FileLoadFlag_UnBreak(zb410q_rog_ctrl_tbl* c) { c->ucFileLoadBreak = 0; }
uint8_t Ind_LogBook_FileLoadFlag_GetStat(const zb410q_rog_ctrl_tbl* c) { return c->ucFileLoadBreak; }
void Ind_LogBook_LogListSelOpFlag_Init(zb410q_rog_ctrl_tbl* c) { c->ucLogListSelOp = 0; }
void Ind_LogBook_LogListSelOpFlag_Desable(zb410q_rog_ctrl_tbl* c) { c->ucLogListSelOp = 1; }
void Ind_LogBook_LogListSelOpFlag_Enable(zb410q_rog_ctrl_tbl* c) { c->ucLogListSelOp = 0; }
uint8_t Ind_LogBook_LogListSelOpFlag_GetStat(const zb410q_rog_ctrl_tbl* c) { return c->ucLogListSelOp; }
void Ind_LogBook_PrefixListCreateBreakFlag_Init(zb410q_rog_ctrl_tbl* c) { c->ucPrefixListBreak = 0; }
void Ind_LogBook_PrefixListCreateBreakFlag_UnBreak(zb410q_rog_ctrl_tbl* c) { c->ucPrefixListBreak = 0; }
void Ind_LogBook_PrefixListCreateBreakFlag_Break(zb410q_rog_ctrl_tbl* c) { c->ucPrefixListBreak = 1; }
uint8_t Ind_LogBook_PrefixListCreateBreakFlag_GetStat(const zb410q_rog_ctrl_tbl* c) {
  return c->ucPrefixListBreak;
}

int Ind_AreaC_LogBook_Add_LogList(zb410q_rog_ctrl_tbl* c) {
  auto& l = c->stList;
  // Once appended, a later call only refreshes the call sign of the list record, since the other
  // fields reach it through the fills. Returns 1 if the stored index no longer points into the
  // list.
  if (c->ucRecordState == ROG_STATE_APPENDED) {
    zb410q_rog_record* r = current(c);
    if (!r) return 1;
    memcpy(r->OtherCallSign, c->stEdit.OtherCallSign, sizeof r->OtherCallSign);
    return 0;
  }
  if (l.ulCount >= ROG_LIST_MAX) return 1;
  // The index is taken before the count grows, so it names the slot being filled.
  c->ulCurrentIndex = l.ulCount;
  l.stRecord[l.ulCount] = c->stEdit;
  c->ucLogListSelOp = 1;
  l.ulCount++;
  c->ucRecordState = ROG_STATE_APPENDED;
  return 0;
}

zb410q_rog_record* LogBook_CurrentRecord(zb410q_rog_ctrl_tbl* c) { return current(c); }

void Ind_AreaC_LogBook_Reset_EditLogRecordTbl(zb410q_rog_ctrl_tbl* c) {
  memset(&c->stEdit, 0, sizeof c->stEdit);
  c->ucRecordState = ROG_STATE_IDLE;
}

int LogBook_Complete_Entry(zb410q_rog_ctrl_tbl* c, const char* rem) {
  zb410q_rog_record* r = current(c);
  if (!r) return 1;
  // The remark goes into the edit record first and then into the list record; the other fields are
  // already in the list record from the append and the fills.
  if (rem) {
    sidecar::copy_field(c->stEdit.REM, sizeof c->stEdit.REM, rem);
    memcpy(r->REM, c->stEdit.REM, sizeof r->REM);
  }
  c->ucLogListSelOp = 0;
  // Clearing the edit record also sets the state to IDLE, so the next Add_LogList appends a fresh
  // record instead of updating this one.
  Ind_AreaC_LogBook_Reset_EditLogRecordTbl(c);
  return 0;
}

void Ind_LogBook_Reset_Logging(zb410q_rog_ctrl_tbl* c) {
  c->ucRecordState = ROG_STATE_IDLE;
  memset(c->ucRefresh, ROG_REFRESH_KEEP, sizeof c->ucRefresh);
  c->ucEntryStep = ROG_ENTRY_STEP_CALL;
  c->ulCurrentIndex = 0;
  c->ucLogListSelOp = 0;
  memset(&c->stEdit, 0, sizeof c->stEdit);
}

void Ind_LogBook_Loggging_Esc(zb410q_rog_ctrl_tbl* c) {
  if (c->ucRecordState != ROG_STATE_APPENDED) return;
  auto& l = c->stList;
  // Drops the last list record and zeroes its slot; the guard keeps a zero count from wrapping.
  if (l.ulCount > 0) {
    l.ulCount--;
    memset(&l.stRecord[l.ulCount], 0, sizeof l.stRecord[0]);
  }
  Ind_LogBook_Reset_Logging(c);
}

// ---- fills ----

bool LogBook_StampBCD(const LogBook_Clock& clk, uint8_t time_format, uint8_t date[4], uint8_t tim[3]) {
  time_t t = clk.utc;
  // Format 1 shifts the time by the zone offset before gmtime_r breaks it down, giving the unit's
  // local wall time; any other value stamps UTC.
  if (time_format == 1) t += clk.zone_offset_s;
  struct tm tm;
  if (!gmtime_r(&t, &tm)) return false;
  int year = tm.tm_year + 1900;
  // Four BCD digits hold only years 0..9999. Example: 2024-03-05 13:07:09 stamps the date bytes
  // 0x20 0x24 0x03 0x05 and the time bytes 0x13 0x07 0x09.
  if (year < 0 || year > 9999) return false;
  date[0] = bcd(year / 100);
  date[1] = bcd(year % 100);
  date[2] = bcd(tm.tm_mon + 1);
  date[3] = bcd(tm.tm_mday);
  tim[0] = bcd(tm.tm_hour);
  tim[1] = bcd(tm.tm_min);
  tim[2] = bcd(tm.tm_sec);
  return true;
}

int Ind_AreaC_LogBook_Add_LogList_Date(zb410q_rog_ctrl_tbl* c, uint8_t time_format,
                                       const LogBook_Clock& clk) {
  // Only EndDate is stamped, in both the edit and the list record; StartDate is left as it is.
  if (!should_fill(c, RF_DATE, all_zero(c->stEdit.EndDate, 4))) return 0;
  uint8_t d[4], t[3];
  if (!LogBook_StampBCD(clk, time_format, d, t)) return 1;
  memcpy(c->stEdit.EndDate, d, 4);
  if (zb410q_rog_record* r = current(c)) memcpy(r->EndDate, d, 4);
  return 0;
}

int Ind_AreaC_LogBook_Add_LogList_Time(zb410q_rog_ctrl_tbl* c, uint8_t time_format,
                                       const LogBook_Clock& clk) {
  if (!should_fill(c, RF_TIME, all_zero(c->stEdit.EndTime, 3))) return 0;
  uint8_t d[4], t[3];
  if (!LogBook_StampBCD(clk, time_format, d, t)) return 1;
  memcpy(c->stEdit.EndTime, t, 3);
  // The list record gets the same time as both start and end, while the edit record holds only its
  // end time.
  if (zb410q_rog_record* r = current(c)) {
    memcpy(r->StartTime, t, 3);
    memcpy(r->EndTime, t, 3);
  }
  return 0;
}

int LogBook_ChooseVfo(const LogBook_RadioView& r) {
  uint8_t a = r.vfo[0].ucRxTxStat, b = r.vfo[1].ucRxTxStat;
  // Order of preference: B with state 2, then A with state 2, then B with state 3, otherwise A.
  if (b == 2) return 1;
  if (a == 2) return 0;
  if (b == 3) return 1;
  return 0;
}

void LogBook_FreqText(const uint8_t bcd4[4], char out[6]) {
  // Only the top four of the eight BCD digits are read (10 MHz, 1 MHz, 100 kHz, 10 kHz). 14 025
  // 000 Hz is stored as 0x14 0x02 0x50 0x00, giving digits 1, 4, 0, 2, n = 1402 and the text
  // 14.02.
  int d[4] = {bcd4[0] >> 4, bcd4[0] & 15, bcd4[1] >> 4, bcd4[1] & 15};
  for (int x : d)
    if (x > 9) {  // not a frequency: leave the text empty
      memset(out, 0, 6);
      return;
    }
  int n = d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
  char buf[16];
  snprintf(buf, sizeof buf, "%d.%02d", n / 100, n % 100);
  sidecar::copy_field(out, 6, buf);
}

const char* LogBook_ModeName(uint8_t code) { return code < kModeCount ? kModes[code].name : nullptr; }
uint32_t LogBook_DefaultReport(uint8_t code) { return code < kModeCount ? kModes[code].report : 0; }

int Ind_AreaC_LogBook_Add_LogList_Band(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r) {
  if (!should_fill(c, RF_BAND, c->stEdit.Band[0] == 0)) return 0;
  char text[6];
  LogBook_FreqText(r.vfo[LogBook_ChooseVfo(r)].ucVfo, text);
  if (!text[0]) return 1;
  memcpy(c->stEdit.Band, text, 6);
  if (zb410q_rog_record* rec = current(c)) {
    // The same text serves as both band and frequency in the list record; the edit record keeps
    // only the band.
    memcpy(rec->Band, text, 6);
    memcpy(rec->Freq, text, 6);
  }
  return 0;
}

int Ind_AreaC_LogBook_Add_LogList_MODE(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r) {
  if (!should_fill(c, RF_MODE, c->stEdit.Mode[0] == 0)) return 0;
  const char* name = LogBook_ModeName(r.vfo[LogBook_ChooseVfo(r)].ucVfoMode);
  // An unknown mode code leaves the mode unchanged and still returns success.
  if (!name) return 0;
  sidecar::copy_field(c->stEdit.Mode, sizeof c->stEdit.Mode, name);
  if (zb410q_rog_record* rec = current(c)) memcpy(rec->Mode, c->stEdit.Mode, sizeof rec->Mode);
  return 0;
}

namespace {
// received = true: SelfRST (report received), else OtherRST (report sent).
int fill_report(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r, bool received) {
  uint32_t& edit = received ? c->stEdit.SelfRST : c->stEdit.OtherRST;
  if (!should_fill(c, received ? RF_RST_R : RF_RST_S, edit == 0)) return 0;
  const zb410q_rogbook_config_setup* u = LogBook_SelectedUser(c);
  uint32_t v;
  // A setup flagged for the selected user overrides the mode default; values above 999 do not fit
  // a three-digit report and fail the fill.
  if (u && u->stRstSetup.ucRST_SetupFlag == 1) {
    v = received ? u->stRstSetup.ulMyRstInit : u->stRstSetup.ulYourRstInit;
    if (v > 999) return 1;
  } else {
    v = LogBook_DefaultReport(r.vfo[LogBook_ChooseVfo(r)].ucVfoMode);
    if (v == 0) return 0;  // unknown mode: report unchanged
  }
  edit = v;
  if (zb410q_rog_record* rec = current(c)) (received ? rec->SelfRST : rec->OtherRST) = v;
  return 0;
}
}  // namespace

int Ind_AreaC_LogBook_Add_LogList_RST_r(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r) {
  return fill_report(c, r, true);
}
int Ind_AreaC_LogBook_Add_LogList_RST_s(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r) {
  return fill_report(c, r, false);
}
// Each of these reports success and changes nothing.
int Ind_AreaC_LogBook_Add_LogList_Number(zb410q_rog_ctrl_tbl*) { return 0; }
int Ind_AreaC_LogBook_Add_LogList_Prefix(zb410q_rog_ctrl_tbl*) { return 0; }
int Ind_AreaC_LogBook_Add_LogList_REM(zb410q_rog_ctrl_tbl*) { return 0; }

int GetNumber(zb410q_rog_ctrl_tbl* c, char* text) {
  // The text is emptied first, so the early return when no user setup exists leaves an empty
  // string.
  text[0] = 0;
  const zb410q_rogbook_config_setup* u = LogBook_SelectedUser(c);
  if (!u) return 1;
  const auto& ns = u->stNumberSetup;
  char fix[6];
  sidecar::copy_field(fix, sizeof fix, ns.cFixString);
  // Numbers in use, gathered once so the search stays linear in the log.
  std::unordered_set<std::string_view> used;
  const auto& l = c->stList;
  uint32_t n_rec = l.ulCount < ROG_LIST_MAX ? l.ulCount : ROG_LIST_MAX;
  used.reserve(n_rec);
  for (uint32_t i = 0; i < n_rec; ++i) {
    const char* s = l.stRecord[i].LogNumCount;
    // Each view points into a list record and is read at most to the field's size, so a full field
    // with no terminator stays inside its record.
    used.insert(std::string_view(s, strnlen(s, sizeof l.stRecord[i].LogNumCount)));
  }
  uint32_t last = ns.ulLastNumber;
  char buf[32] = "";
  for (int tries = 0; tries < 9999; ++tries) {
    uint32_t n;
    // With a start value set, numbering continues after the last number and restarts at the start
    // value when the last is 0 or 9999; without one it counts up from the last and wraps 9999 to
    // 0. Example: start 100, last 0 tries 100, then 101 if 100 is taken.
    if (ns.ulNuberInit != 0)
      n = (last != 0 && last != 9999) ? last + 1 : ns.ulNuberInit;
    else
      n = last == 9999 ? 0 : last + 1;
    if (ns.ucFixStringFlag == 1)
      snprintf(buf, sizeof buf, "%s%lu", fix, static_cast<unsigned long>(n));
    else
      snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(n));
    buf[10] = 0;  // the field holds 10 characters
    // Stops at the first number not yet in the log; a taken number becomes the new last, so the
    // next try moves one on.
    if (!used.count(std::string_view(buf))) break;
    last = n;
  }
  sidecar::copy_field(c->stEdit.LogNumCount, sizeof c->stEdit.LogNumCount, buf);
  // Copies the whole field, so text must be at least the field's size.
  memcpy(text, c->stEdit.LogNumCount, sizeof c->stEdit.LogNumCount);
  return 0;
}
