// The logbook's entry flow: one keyboard key at a time, the step of the
// entry decides what it does (call sign, prefix, station data, reports, band,
// mode, remark), with the automatic fills, the prefix selection list, the
// duplicate list, the call-sign proposal and edit mode.  Pure: the radio
// data, the clock, the prefix search and the call lookup come in through
// LogEnv, and the caller writes LogBookInit.ini when a key asks for it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ctrlmain/input/core/CharInput.h"
#include "ctrlmain/logbook/LogBook.h"
#include "ctrlmain/refdb/CallLookup.h"
#include "ctrlmain/refdb/PrefixDb.h"

// Entry steps (the entry-step byte of the control table).
enum : uint8_t {
  STEP_RST_R = 0, STEP_RST_S = 1, STEP_MODE = 2, STEP_REM = 3, STEP_CALL = 4,
  STEP_STATION = 5, STEP_PREFIX = 6, STEP_BAND = 8,
};
// What the panels show over the log list (the sub-state of the mode word
// decides the rest).
enum LogView : uint8_t { LV_LIST = 0, LV_DUPL, LV_PREFIX_SEL, LV_EDIT };

struct LogEnv {
  LogBook_RadioView radio{};
  LogBook_Clock clock{};
  // Prefix search (the hooks carry the break flag); 0 done, 1 stopped.
  int (*prefix_search)(void* ctx, const char* prefix, zb410q_prefix_sel_list* list,
                       const PrefixSearchHooks* hooks) = nullptr;
  // Call-sign lookup: 0 and out filled when the call resolves.
  int (*call_lookup)(void* ctx, const char* call, RefCallInfo* out) = nullptr;
  void* ctx = nullptr;
};

// Edit-mode field order (first group, then the texts).
enum EditField : int {
  EF_YEAR, EF_MONTH, EF_DAY, EF_HOUR, EF_MIN, EF_SEC, EF_PREFIX, EF_CALL, EF_BAND, EF_MODE,
  EF_RST_S, EF_RST_R, EF_SELF_CQ, EF_OTHER_CQ, EF_REM, EF_SELF_ITU, EF_OTHER_ITU,
  EF_ENTITY, EF_QRA, EF_CITY, EF_COUNTRY, EF_COUNT
};
extern const char* const kEditFieldName[EF_COUNT];

struct LogScreenState {
  zb410q_rog_ctrl_tbl ctrl;
  zb410q_config_info cfg;
  LogView view = LV_LIST;
  uint32_t cursor = 0;  // current row of the log list
  // Entry fields (one form per step; the station form has two rows).
  input_screen_info f_call, f_prefix, f_station, f_rst_s, f_rst_r, f_band, f_mode, f_rem;
  bool dupl_passed = false;       // Return on the duplicate list confirms anyway
  bool dupl_live = false;         // the typed call is in the log on this band and mode
  std::vector<uint32_t> dupl;     // duplicate list (log indices)
  uint32_t dupl_cursor = 0;
  std::unique_ptr<zb410q_prefix_sel_list> hits;  // prefix selection list
  uint32_t hit_cursor = 0;
  bool hits_by_key = false;       // opened by the prefix-list key, not by the prefix step
  bool proposal = false;          // proposal of the call lookup shown
  RefCallInfo prop{};
  // Edit mode.
  uint32_t edit_index = 0;
  zb410q_rog_record edit_orig{};
  input_screen_info f_edit;       // two rows: EF_YEAR..EF_OTHER_ITU, EF_ENTITY..EF_COUNTRY
  char edit_shown[EF_COUNT][32]{};  // texts as first shown
  bool edit_delete_ask = false;   // "DELETE QSO?" waits for Return
  char msg[40] = "";              // message line ("LOG FULL", ...)
  // Check screen: earlier QSOs with the call of the entry (working log and
  // card logs), the highlighted row and column.
  std::vector<zb410q_rog_record> check;
  uint32_t check_cursor = 0;
  int check_col = 3;
  char check_call[11] = "";
};

// A fresh state (heap: the log is 1.1 MB); cfg: the logbook settings.
std::unique_ptr<LogScreenState> LogScreen_New(const zb410q_config_info& cfg);
// The entry and its fields back to the resting step (after a load or reset).
void LogScreen_ResetEntry(LogScreenState* s);

struct LogKeyResult {
  bool write_ini = false;   // the working log changed: write LogBookInit.ini
  bool redraw = false;
};
// Keyboard keys (ctrl: the Control key is held).
LogKeyResult LogScreen_Key(LogScreenState* s, const InputKey& k, bool ctrl, const LogEnv& env);

// Function keys of the log list.
void LogScreen_CursorDown(LogScreenState* s);
void LogScreen_CursorUp(LogScreenState* s);
// Edit mode of the current row; false (nothing opened) during an entry or
// on an empty log.
bool LogScreen_EditOpen(LogScreenState* s);
// Record: only the fields the operator changed are stored.  true: stored.
bool LogScreen_EditRecord(LogScreenState* s);
void LogScreen_EditCancel(LogScreenState* s);
// Deletes the record being edited (after the confirmation).
bool LogScreen_EditDelete(LogScreenState* s);

// The prefix selection list opened by its key: the hits of the typed
// prefix (the entry's prefix, or the prefix of the highlighted QSO when no
// entry is being made).  Returns the number of hits; with none the list
// stays closed and the message line says so.
uint32_t LogScreen_PrefixListOpen(LogScreenState* s, const LogEnv& env);
// Leaves the prefix selection list without taking a hit (a running search
// is told to stop).
void LogScreen_PrefixListClose(LogScreenState* s);

// Check screen.  Columns: 0 date, 1 time, 2 call, 3 report sent, 4 report
// received, 5 band, 6 mode, 7 remark.
enum : int { CHECK_COLUMNS = 8 };
extern const char* const kCheckColumnName[CHECK_COLUMNS];
// Starts the check list for the call of the entry (typed or confirmed):
// the working log's records with that call (not the entry being made).
void LogScreen_CheckOpen(LogScreenState* s);
// Adds the records of a card log with that call; a QSO already listed
// (the same date, time, call, band and mode) is not listed twice.
void LogScreen_CheckAddLog(LogScreenState* s, const zb410q_rog_record* recs, uint32_t n);
void LogScreen_CheckCursor(LogScreenState* s, int drow, int dcol);
// Select item: the highlighted column of the highlighted record into the
// entry.  Select record: its station data (call, remark, prefix, QRA, city,
// entity, country, both locators, the four zones).  false on an empty list.
bool LogScreen_CheckItemSel(LogScreenState* s);
bool LogScreen_CheckRecordSel(LogScreenState* s);

// Texts of the entry (for drawing and tests).
const char* LogScreen_FieldText(const input_screen_info& f, int row = 0, int field = 0);
uint8_t LogScreen_EntryType(const LogScreenState* s);
