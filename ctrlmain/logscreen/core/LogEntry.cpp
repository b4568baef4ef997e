/*
 * Runs the logbook entry screen, in which LogScreen_Key takes a QSO through the call, prefix,
 * station, sent report, received report, band, mode and remark steps. Each confirmed value goes
 * into the control table's edit record (stEdit) and, when one exists, into the list's current
 * record, so the two stay in step. Entry type 0 skips the prefix, station and band steps. The
 * edit, duplicate and prefix selection views take keys before the step switch, and prefix lookups
 * go through env.prefix_search with a stop hook that reads ucPrefixListBreak. A check list gathers
 * earlier QSOs with the same call, from this list and from records passed to
 * LogScreen_CheckAddLog, and copies a chosen column or a whole record into the entry.
 */
#include "ctrlmain/logscreen/core/LogEntry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ctrlmain/logscreen/core/LogSummary.h"

namespace {

// kCall is kText without Attr_SignGroup(4); kBand takes Attr_SignGroup(5) and no ATTR_LOGSAFE.
constexpr uint32_t kText = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(4) | ATTR_LOGSAFE | ATTR_NOUPDOWN;
constexpr uint32_t kCall = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | ATTR_LOGSAFE | ATTR_NOUPDOWN;
constexpr uint32_t kDigits = ATTR_DIGIT | ATTR_NOUPDOWN;
constexpr uint32_t kBand = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(5) | ATTR_NOUPDOWN;
constexpr uint32_t kMode = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | ATTR_LOGSAFE | Attr_SignGroup(4) | ATTR_NOUPDOWN;

// Declares one field and raises ucArrowNum and ucFieldNum to cover the highest row and column
// used, so a form's fields may be declared in any order. A positive limit turns on the maximum
// comparison, e.g. 99 for the zone fields; 0 leaves the field unchecked.
void field(input_screen_info* f, int row, int col, uint8_t max, uint32_t attr, double limit = 0) {
  if (f->ucArrowNum < row + 1) f->ucArrowNum = uint8_t(row + 1);
  input_arrow_info& a = f->arrow[row];
  if (a.ucFieldNum < col + 1) a.ucFieldNum = uint8_t(col + 1);
  input_field& x = a.field[col];
  x.ucMaxChars = max;
  x.ulFieldAttr = attr;
  if (limit > 0) {
    x.judge.ucInputJudgmentFlag = 0;
    x.judge.ucComparisonFlag = 1;
    x.judge.dMaximumValue = limit;
  }
}

// Starts from an empty form, so a single-field form never keeps settings from an earlier use.
void one(input_screen_info* f, uint8_t max, uint32_t attr, double limit = 0) {
  *f = input_screen_info{};
  field(f, 0, 0, max, attr, limit);
}

char* text(input_screen_info& f, int row = 0, int col = 0) { return f.arrow[row].field[col].pcEditString; }
// Copies up to the first NUL within n, cut to INPUT_TEXT_MAX - 1 characters, and always terminates
// the field text.
void set_text(input_screen_info& f, const char* s, size_t n, int row = 0, int col = 0) {
  char* d = text(f, row, col);
  size_t m = strnlen(s, n);
  if (m > INPUT_TEXT_MAX - 1) m = INPUT_TEXT_MAX - 1;
  memcpy(d, s, m);
  d[m] = 0;
}
// Zero is shown as an empty field, not as "0".
void set_num(input_screen_info& f, uint32_t v, int row = 0, int col = 0) {
  char b[16] = "";
  if (v) snprintf(b, sizeof b, "%u", v);
  set_text(f, b, sizeof b, row, col);
}
// Empties only the declared fields, then resets the input state (cursor and focus) through
// CharacterInputReset.
void clear_form(input_screen_info& f) {
  for (int r = 0; r < f.ucArrowNum; ++r)
    for (int c = 0; c < f.arrow[r].ucFieldNum; ++c) f.arrow[r].field[c].pcEditString[0] = 0;
  CharacterInputReset(&f);
}
// Empty or non-digit text gives 0, and a value above 32 bits also gives 0 rather than being cut.
uint32_t num(const char* s) {
  unsigned long v = strtoul(s, nullptr, 10);
  return v > 0xFFFFFFFFul ? 0 : uint32_t(v);
}
void upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = char(*s - 32);
}

// In the station form, row 0 holds own CQ, own ITU, other CQ and other ITU zones (each at most 99,
// per station_to_record), and row 1 holds entity, QRA, country and city.
void init_forms(LogScreenState* s) {
  one(&s->f_call, 10, kCall);
  one(&s->f_prefix, 4, kCall);
  s->f_station = input_screen_info{};
  field(&s->f_station, 0, 0, 2, kDigits, 99);
  field(&s->f_station, 0, 1, 2, kDigits, 99);
  field(&s->f_station, 0, 2, 2, kDigits, 99);
  field(&s->f_station, 0, 3, 2, kDigits, 99);
  field(&s->f_station, 1, 0, 30, kText);
  field(&s->f_station, 1, 1, 20, kText);
  field(&s->f_station, 1, 2, 30, kText);
  field(&s->f_station, 1, 3, 20, kText);
  one(&s->f_rst_s, 3, kDigits, 999);
  one(&s->f_rst_r, 3, kDigits, 999);
  one(&s->f_band, 5, kBand);
  one(&s->f_mode, 6, kMode);
  one(&s->f_rem, 12, kText);
}

// Type 1 only when a user is selected and its ucRoggingTypeFlag is 1; no user or any other value
// gives type 0.
uint8_t entry_type(const LogScreenState* s) {
  const zb410q_rogbook_config_setup* u = LogBook_SelectedUser(&s->ctrl);
  return u && u->ucRoggingTypeFlag == 1 ? 1 : 0;
}

// The list record's values shown in the entry's fields.
void show_record(LogScreenState* s) {
  // Without a current list record the fields keep their text.
  const zb410q_rog_record* r = LogBook_CurrentRecord(&s->ctrl);
  if (!r) return;
  set_num(s->f_rst_s, r->OtherRST);
  set_num(s->f_rst_r, r->SelfRST);
  set_text(s->f_band, r->Band, sizeof r->Band);
  set_text(s->f_mode, r->Mode, sizeof r->Mode);
  set_text(s->f_rem, r->REM, sizeof r->REM);
  // The cursor after the filled text: Backspace corrects it.
  for (input_screen_info* f : {&s->f_rst_s, &s->f_rst_r, &s->f_band, &s->f_mode, &s->f_rem})
    f->setup.ucCursorPos = uint8_t(strlen(text(*f)));
}

void fill_reports(LogScreenState* s, const LogEnv& env) {
  Ind_AreaC_LogBook_Add_LogList_RST_s(&s->ctrl, env.radio);
  Ind_AreaC_LogBook_Add_LogList_RST_r(&s->ctrl, env.radio);
  show_record(s);
}

// The time format comes from the selected user, or 0 without one; the logbook fills date, time,
// band and mode into the current record, and these are then shown.
void stamp(LogScreenState* s, const LogEnv& env) {
  const zb410q_rogbook_config_setup* u = LogBook_SelectedUser(&s->ctrl);
  const uint8_t tf = u ? u->ucTimeFormatFlag : 0;
  Ind_AreaC_LogBook_Add_LogList_Date(&s->ctrl, tf, env.clock);
  Ind_AreaC_LogBook_Add_LogList_Time(&s->ctrl, tf, env.clock);
  Ind_AreaC_LogBook_Add_LogList_Band(&s->ctrl, env.radio);
  Ind_AreaC_LogBook_Add_LogList_MODE(&s->ctrl, env.radio);
  show_record(s);
}

// Marks the given items ROG_REFRESH_FILL, the opposite of the KEEP set by LogScreen_CheckItemSel,
// so they are filled again after the operator steps back past them.
void refresh(LogScreenState* s, std::initializer_list<int> flags) {
  for (int f : flags) s->ctrl.ucRefresh[f] = ROG_REFRESH_FILL;
}

// The prefix and station fields of the form from a record.
void show_station(LogScreenState* s, const zb410q_rog_record& e) {
  set_text(s->f_prefix, e.Prefix, sizeof e.Prefix);
  set_num(s->f_station, e.SelfCQZoneNo, 0, 0);
  set_num(s->f_station, e.SelfITUZ, 0, 1);
  set_num(s->f_station, e.OtherCQZoneNo, 0, 2);
  set_num(s->f_station, e.OtherITUZ, 0, 3);
  set_text(s->f_station, e.Entity, sizeof e.Entity, 1, 0);
  set_text(s->f_station, e.QRA, sizeof e.QRA, 1, 1);
  set_text(s->f_station, e.OtherCountry, sizeof e.OtherCountry, 1, 2);
  set_text(s->f_station, e.OtherCity, sizeof e.OtherCity, 1, 3);
}

// Takes a prefix hit into the entry: the other station's data (zones of the
// other station, not the own).
void take_hit(LogScreenState* s, const zb410q_prefix_sel_rec& h) {
  // Only stEdit is changed here; the list record gets these values when station_to_record runs.
  zb410q_rog_record& e = s->ctrl.stEdit;
  sidecar::copy_field(e.Prefix, sizeof e.Prefix, h.ucPrefix);
  sidecar::copy_field(e.Entity, sizeof e.Entity, h.ucEntity);
  // A zone of zero or below is stored as 0 and so shows as an empty field.
  e.OtherCQZoneNo = h.iCQZ > 0 ? uint32_t(h.iCQZ) : 0;
  e.OtherITUZ = h.iITUZ > 0 ? uint32_t(h.iITUZ) : 0;
  sidecar::copy_field(e.OtherGL, sizeof e.OtherGL, h.ucGL);
  sidecar::copy_field(e.OtherCountry, sizeof e.OtherCountry, h.ucCountry);
  sidecar::copy_field(e.OtherCity, sizeof e.OtherCity, h.ucCity);
  show_station(s, e);
  s->hit_cursor = 0;
}

// The station data typed in step 5 into the edit record and the list record.
void station_to_record(LogScreenState* s) {
  // Form text goes into stEdit first, then the whole fields are copied to the current list record.
  // SelfGL and OtherGL are not in the form: they come from stEdit as set by take_hit, so a grid
  // from a prefix hit is kept.
  zb410q_rog_record& e = s->ctrl.stEdit;
  sidecar::copy_field(e.Prefix, sizeof e.Prefix, text(s->f_prefix));
  e.SelfCQZoneNo = num(text(s->f_station, 0, 0));
  e.SelfITUZ = num(text(s->f_station, 0, 1));
  e.OtherCQZoneNo = num(text(s->f_station, 0, 2));
  e.OtherITUZ = num(text(s->f_station, 0, 3));
  sidecar::copy_field(e.Entity, sizeof e.Entity, text(s->f_station, 1, 0));
  sidecar::copy_field(e.QRA, sizeof e.QRA, text(s->f_station, 1, 1));
  sidecar::copy_field(e.OtherCountry, sizeof e.OtherCountry, text(s->f_station, 1, 2));
  sidecar::copy_field(e.OtherCity, sizeof e.OtherCity, text(s->f_station, 1, 3));
  if (zb410q_rog_record* r = LogBook_CurrentRecord(&s->ctrl)) {
    memcpy(r->Prefix, e.Prefix, sizeof r->Prefix);
    r->SelfCQZoneNo = e.SelfCQZoneNo;
    r->SelfITUZ = e.SelfITUZ;
    r->OtherCQZoneNo = e.OtherCQZoneNo;
    r->OtherITUZ = e.OtherITUZ;
    memcpy(r->SelfGL, e.SelfGL, sizeof r->SelfGL);
    memcpy(r->OtherGL, e.OtherGL, sizeof r->OtherGL);
    memcpy(r->Entity, e.Entity, sizeof r->Entity);
    memcpy(r->QRA, e.QRA, sizeof r->QRA);
    memcpy(r->OtherCountry, e.OtherCountry, sizeof r->OtherCountry);
    memcpy(r->OtherCity, e.OtherCity, sizeof r->OtherCity);
  }
}

void take_report(LogScreenState* s, bool sent) {
  uint32_t v = num(text(sent ? s->f_rst_s : s->f_rst_r));
  // A value above 999 is dropped and both records keep the earlier report; empty text stores 0.
  if (v > 999) return;
  (sent ? s->ctrl.stEdit.OtherRST : s->ctrl.stEdit.SelfRST) = v;
  if (zb410q_rog_record* r = LogBook_CurrentRecord(&s->ctrl)) (sent ? r->OtherRST : r->SelfRST) = v;
}
// The form text goes into the stEdit field, and the same bytes go to the same offset in the list
// record. TAKE supplies the size and offsetof from one field name, so both copies always address
// the same member.
void take_text(LogScreenState* s, input_screen_info& f, char* edit, size_t en, size_t rec_off) {
  sidecar::copy_field(edit, en, text(f));
  if (zb410q_rog_record* r = LogBook_CurrentRecord(&s->ctrl))
    memcpy(reinterpret_cast<char*>(r) + rec_off, edit, en);
}
#define TAKE(s, form, fld) \
  take_text(s, form, s->ctrl.stEdit.fld, sizeof s->ctrl.stEdit.fld, offsetof(zb410q_rog_record, fld))

// Also clears the duplicate and proposal flags, so the next call starts its checks afresh.
void clear_entry_fields(LogScreenState* s) {
  for (input_screen_info* f : {&s->f_call, &s->f_prefix, &s->f_station, &s->f_rst_s, &s->f_rst_r, &s->f_band,
                               &s->f_mode, &s->f_rem})
    clear_form(*f);
  s->dupl_passed = false;
  s->dupl_live = false;
  s->proposal = false;
}

// Live duplicate flag for the call being typed: same band and mode as the
// radio is on now.
void update_live_dup(LogScreenState* s, const LogEnv& env) {
  // Band and mode come from the VFO the radio chooses now, not from the record. b adds a
  // terminator after the 6 band bytes.
  const int v = LogBook_ChooseVfo(env.radio);
  char band[6];
  LogBook_FreqText(env.radio.vfo[v].ucVfo, band);
  const char* mode = LogBook_ModeName(env.radio.vfo[v].ucVfoMode);
  char b[7] = {};
  memcpy(b, band, 6);
  // The record being appended is excluded from its own duplicate check; -1 excludes none.
  const int64_t skip = s->ctrl.ucRecordState == ROG_STATE_APPENDED ? int64_t(s->ctrl.ulCurrentIndex) : -1;
  s->dupl_live = mode && LogSum_DupSameBandMode(text(s->f_call), b, mode, s->ctrl.stList, skip);
}

void confirm_call(LogScreenState* s, const LogEnv& env) {
  zb410q_rog_ctrl_tbl& c = s->ctrl;
  // A full list stops only a new entry; after stepping back to the call of an appended record the
  // list does not grow.
  if (c.stList.ulCount >= ROG_LIST_MAX && c.ucRecordState != ROG_STATE_APPENDED) {
    snprintf(s->msg, sizeof s->msg, "LOG FULL");
    clear_form(s->f_call);
    return;
  }
  char* call = text(s->f_call);
  if (!call[0]) return;
  upper(call);
  // The duplicate list is built once per typed call. Typing clears dupl_passed, so a second Return
  // after the duplicate view has been shown goes on with the entry.
  if (!s->dupl_passed) {
    const int64_t skip = c.ucRecordState == ROG_STATE_APPENDED ? int64_t(c.ulCurrentIndex) : -1;
    s->dupl = Ind_AreaC_LogBook_LogDuplCheck_ListCreate(call, c.stList, skip);
    s->dupl_cursor = 0;
    s->dupl_passed = true;
    if (!s->dupl.empty()) {
      s->view = LV_DUPL;
      return;
    }
  }
  s->view = LV_LIST;
  sidecar::copy_field(c.stEdit.OtherCallSign, sizeof c.stEdit.OtherCallSign, call);
  if (c.ucRecordState != ROG_STATE_APPENDED) {
    char num_text[12];
    GetNumber(&c, num_text);
  }
  const uint8_t type = entry_type(s);
  // Proposal from the call sign while no prefix is set: shown, taken only
  // when the operator confirms the prefix step (or edits it).
  s->proposal = false;
  // The proposal is looked up only while stEdit has no prefix and the lookup returns 0. A match
  // text starting with '=' offers an empty prefix.
  if (!c.stEdit.Prefix[0] && env.call_lookup && env.call_lookup(env.ctx, call, &s->prop) == 0) {
    s->proposal = true;
    if (type == 1 && !text(s->f_prefix)[0]) {
      // Offered in the prefix field: Return takes it, typing replaces it.
      char p[5];
      sidecar::copy_field(p, sizeof p, s->prop.cMatch[0] == '=' ? "" : s->prop.cMatch);
      set_text(s->f_prefix, p, sizeof p);
      CharacterInputReset(&s->f_prefix);
      s->f_prefix.setup.ucCursorPos = uint8_t(strlen(p));
    }
  }
  c.ucEntryStep = type == 0 ? STEP_RST_S : STEP_PREFIX;
  if (Ind_AreaC_LogBook_Add_LogList(&c) != 0) {
    snprintf(s->msg, sizeof s->msg, "LOG FULL");
    return;
  }
  s->msg[0] = 0;
  // The list cursor follows the record just appended.
  s->cursor = c.ulCurrentIndex;
  if (type == 0) {
    fill_reports(s, env);
    // Entry type 0 has no station step: a proposal is stored as it stands.
    if (s->proposal) {
      zb410q_prefix_sel_rec h{};
      sidecar::copy_field(h.ucPrefix, sizeof h.ucPrefix, s->prop.cMatch[0] == '=' ? "" : s->prop.cMatch);
      sidecar::copy_field(h.ucEntity, sizeof h.ucEntity, s->prop.cEntity);
      h.iCQZ = s->prop.iCQZ;
      h.iITUZ = s->prop.iITUZ;
      sidecar::copy_field(h.ucGL, sizeof h.ucGL, s->prop.cGL);
      sidecar::copy_field(h.ucCountry, sizeof h.ucCountry, s->prop.cCountry);
      sidecar::copy_field(h.ucCity, sizeof h.ucCity, s->prop.cCity);
      take_hit(s, h);
      station_to_record(s);
    }
  }
}

struct BreakCtx {
  LogScreenState* s;
};
// stop_hook lets a running search end once ucPrefixListBreak is set, as LogScreen_PrefixListClose
// does; second_hook switches to the selection view when the search calls it.
bool stop_hook(void* ctx) { return static_cast<BreakCtx*>(ctx)->s->ctrl.ucPrefixListBreak != 0; }
void second_hook(void* ctx) { static_cast<BreakCtx*>(ctx)->s->view = LV_PREFIX_SEL; }

// An empty prefix, no search function or a failed allocation all move on to the station step with
// the typed prefix alone. One hit is taken at once, and several wait in LV_PREFIX_SEL for the
// operator's choice.
void prefix_step(LogScreenState* s, const LogEnv& env) {
  char* p = text(s->f_prefix);
  upper(p);
  if (!p[0] || !env.prefix_search) {
    s->ctrl.ucEntryStep = STEP_STATION;
    return;
  }
  // The hit list is allocated once and reused by later searches.
  if (!s->hits) s->hits.reset(new (std::nothrow) zb410q_prefix_sel_list);
  if (!s->hits) {
    s->ctrl.ucEntryStep = STEP_STATION;
    return;
  }
  s->hits->uiNum = 0;
  s->hit_cursor = 0;
  // The break flag is cleared first, or a close from an earlier list would stop this search at
  // once.
  Ind_LogBook_PrefixListCreateBreakFlag_UnBreak(&s->ctrl);
  BreakCtx bc{s};
  PrefixSearchHooks hooks{stop_hook, second_hook, &bc};
  int rc = env.prefix_search(env.ctx, p, s->hits.get(), &hooks);
  // A failed search counts as no hits even if it filled some entries.
  uint32_t n = rc == 0 ? s->hits->uiNum : 0;
  if (n == 0) {
    s->view = LV_LIST;
    s->ctrl.ucEntryStep = STEP_STATION;
  } else if (n == 1) {
    take_hit(s, s->hits->stHit[0]);
    s->view = LV_LIST;
    s->ctrl.ucEntryStep = STEP_STATION;
  } else {
    s->view = LV_PREFIX_SEL;  // waits for the selection
  }
}

// The remark is stored before LogBook_Complete_Entry; then the screen returns to the call step
// with empty forms, and write_ini asks the caller to save.
void complete(LogScreenState* s, LogKeyResult* res) {
  TAKE(s, s->f_rem, REM);
  LogBook_Complete_Entry(&s->ctrl, text(s->f_rem));
  s->ctrl.ucEntryStep = STEP_CALL;
  clear_entry_fields(s);
  s->view = LV_LIST;
  res->write_ini = true;
}

}  // namespace

// Indexed by the EF_ values.
const char* const kEditFieldName[EF_COUNT] = {
    "YEAR", "MON", "DAY", "HOUR", "MIN", "SEC", "PFX", "CALL", "BAND", "MODE", "RST S",
    "RST R", "CQ MY", "CQ", "REM", "ITU MY", "ITU", "ENTITY", "QRA", "CITY", "COUNTRY"};

// Returns null when allocation fails. The control table is initialised with the copy of cfg held
// in the state, so that copy lives exactly as long as the state.
std::unique_ptr<LogScreenState> LogScreen_New(const zb410q_config_info& cfg) {
  std::unique_ptr<LogScreenState> s(new (std::nothrow) LogScreenState);
  if (!s) return s;
  s->cfg = cfg;
  Ind_AreaC_LogBook_Init_RogCtrlTbl(&s->ctrl, &s->cfg);
  Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, &s->ctrl.stList);
  init_forms(s.get());
  return s;
}

void LogScreen_ResetEntry(LogScreenState* s) {
  Ind_LogBook_Reset_Logging(&s->ctrl);
  clear_entry_fields(s);
  s->view = LV_LIST;
  uint32_t n = s->ctrl.stList.ulCount;
  // The cursor goes to the last record, or 0 on an empty list.
  s->cursor = n ? n - 1 : 0;
}

uint8_t LogScreen_EntryType(const LogScreenState* s) { return entry_type(s); }

const char* LogScreen_FieldText(const input_screen_info& f, int row, int field) {
  // A row or field out of range gives an empty string instead of indexing past the arrays.
  if (row < 0 || row >= INPUT_ROWS_MAX || field < 0 || field >= INPUT_FIELDS_MAX) return "";
  return f.arrow[row].field[field].pcEditString;
}

// The cursor moves in whichever list the view shows and stops at the last item; the main list
// cursor stays put while ucLogListSelOp is set.
void LogScreen_CursorDown(LogScreenState* s) {
  if (s->view == LV_DUPL) {
    if (s->dupl_cursor + 1 < s->dupl.size()) ++s->dupl_cursor;
  } else if (s->view == LV_PREFIX_SEL) {
    if (s->hits && s->hit_cursor + 1 < s->hits->uiNum) ++s->hit_cursor;
  } else if (!s->ctrl.ucLogListSelOp && s->cursor + 1 < s->ctrl.stList.ulCount) {
    ++s->cursor;
  }
}
void LogScreen_CursorUp(LogScreenState* s) {
  if (s->view == LV_DUPL) {
    if (s->dupl_cursor > 0) --s->dupl_cursor;
  } else if (s->view == LV_PREFIX_SEL) {
    if (s->hit_cursor > 0) --s->hit_cursor;
  } else if (!s->ctrl.ucLogListSelOp && s->cursor > 0) {
    --s->cursor;
  }
}

// redraw is always set. In the edit view a pending delete question takes the next key: Return
// deletes and any other key drops the question. Ctrl+Delete asks, Return records, Escape cancels
// and other keys edit the form.
LogKeyResult LogScreen_Key(LogScreenState* s, const InputKey& k, bool ctrl, const LogEnv& env) {
  LogKeyResult res;
  res.redraw = true;
  if (s->view == LV_EDIT) {
    if (s->edit_delete_ask) {
      if (k.keysym == KS_RETURN) res.write_ini = LogScreen_EditDelete(s);
      else s->edit_delete_ask = false;
      s->msg[0] = 0;
      return res;
    }
    if (ctrl && k.keysym == KS_DELETE) {
      s->edit_delete_ask = true;
      snprintf(s->msg, sizeof s->msg, "DELETE QSO? RETURN: YES");
      return res;
    }
    if (k.keysym == KS_RETURN) {
      res.write_ini = LogScreen_EditRecord(s);
      return res;
    }
    if (k.keysym == KS_ESCAPE) {
      LogScreen_EditCancel(s);
      return res;
    }
    KeyEventAnl(&s->f_edit, k);
    return res;
  }
  zb410q_rog_ctrl_tbl& c = s->ctrl;
  // Return takes the highlighted hit. A search started by the prefix step (hits_by_key false), or
  // any selection made during the prefix step, moves on to the station step; a list opened by key
  // at another step writes straight into the QSO being appended.
  if (s->view == LV_PREFIX_SEL) {
    if (k.keysym == KS_DOWN) LogScreen_CursorDown(s);
    else if (k.keysym == KS_UP) LogScreen_CursorUp(s);
    else if (k.keysym == KS_RETURN && s->hits && s->hit_cursor < s->hits->uiNum) {
      take_hit(s, s->hits->stHit[s->hit_cursor]);
      s->view = LV_LIST;
      if (!s->hits_by_key || c.ucEntryStep == STEP_PREFIX) c.ucEntryStep = STEP_STATION;
      // Taken outside the prefix step: into the QSO being made at once.
      else if (c.ucRecordState == ROG_STATE_APPENDED) station_to_record(s);
      s->hits_by_key = false;
    } else if (k.keysym == KS_ESCAPE) {
      s->view = LV_LIST;
      // Escape from a prefix-step search also drops the prefix and moves on; a list opened by key
      // just closes.
      if (!s->hits_by_key) {
        clear_form(s->f_prefix);
        c.ucEntryStep = STEP_STATION;
      }
      s->hits_by_key = false;
    }
    return res;
  }
  // Within each step Return confirms and moves on, Up stores the value where the step has one and
  // goes back, and other keys go to that step's form.
  switch (c.ucEntryStep) {
    case STEP_CALL:
      if (k.keysym == KS_RETURN) {
        confirm_call(s, env);
      } else if (k.keysym == KS_ESCAPE) {
        s->view = LV_LIST;
        clear_form(s->f_call);
        // Escape abandons an appended record and puts the cursor on the last record.
        if (c.ucRecordState == ROG_STATE_APPENDED) Ind_LogBook_Loggging_Esc(&c);
        clear_entry_fields(s);
        uint32_t n = c.stList.ulCount;
        s->cursor = n ? n - 1 : 0;
      } else if (s->view == LV_DUPL && (k.keysym == KS_UP || k.keysym == KS_DOWN)) {
        k.keysym == KS_UP ? LogScreen_CursorUp(s) : LogScreen_CursorDown(s);
      } else {
        KeyEventAnl(&s->f_call, k);
        // Any edit of the call undoes the duplicate check, leaves the duplicate view and
        // recomputes the live duplicate flag.
        s->dupl_passed = false;
        if (s->view == LV_DUPL) s->view = LV_LIST;
        update_live_dup(s, env);
      }
      break;
    case STEP_PREFIX:
      if (k.keysym == KS_RETURN) prefix_step(s, env);
      else if (k.keysym == KS_UP) c.ucEntryStep = STEP_CALL;
      else if (k.keysym == KS_ESCAPE) {
        clear_form(s->f_prefix);
        // Escape skips the prefix: the prefix is cleared and the entry goes to the station step.
        c.ucEntryStep = STEP_STATION;
      } else KeyEventAnl(&s->f_prefix, k);
      break;
    case STEP_STATION:
      if (k.keysym == KS_RETURN) {
        station_to_record(s);
        fill_reports(s, env);
        CharacterInputReset(&s->f_station);
        c.ucEntryStep = STEP_RST_S;
      } else if (k.keysym == KS_UP && !ctrl) {
        c.ucEntryStep = STEP_PREFIX;
      } else if (k.keysym == KS_TAB || k.keysym == KS_DOWN) {
        input_screen_info& f = s->f_station;
        // At column 3, the last, Tab or Down switches between the two rows and keeps column 3
        // focused, e.g. row 0 column 3 goes to row 1 column 3 with the cursor at 0. Elsewhere Down
        // acts as Tab.
        if (f.arrow[f.ucArrowPos].ucFocusFieldPos == 3) {
          f.ucArrowPos = uint8_t(1 - f.ucArrowPos);
          f.arrow[f.ucArrowPos].ucFocusFieldPos = 3;
          f.setup.ucCursorPos = 0;
        } else {
          InputKey t = k;
          t.keysym = KS_TAB;
          KeyEventAnl(&f, t);
        }
      } else {
        KeyEventAnl(&s->f_station, k);
      }
      break;
    case STEP_RST_S:
      if (k.keysym == KS_RETURN) {
        take_report(s, true);
        c.ucEntryStep = STEP_RST_R;
      } else if (k.keysym == KS_UP) {
        take_report(s, true);
        // Type 0 has no station step, so Up goes back to the call; the reports are marked to be
        // filled again.
        c.ucEntryStep = entry_type(s) == 0 ? STEP_CALL : STEP_STATION;
        refresh(s, {RF_RST_S, RF_RST_R});
      } else KeyEventAnl(&s->f_rst_s, k);
      break;
    case STEP_RST_R:
      if (k.keysym == KS_RETURN) {
        take_report(s, false);
        // The date, time, band and mode are stamped here from the clock and radio; type 0 skips
        // the band step.
        stamp(s, env);
        c.ucEntryStep = entry_type(s) == 0 ? STEP_MODE : STEP_BAND;
      } else if (k.keysym == KS_UP) {
        c.ucEntryStep = STEP_RST_S;
      } else KeyEventAnl(&s->f_rst_r, k);
      break;
    case STEP_BAND:
      if (k.keysym == KS_RETURN || k.keysym == KS_UP) {
        TAKE(s, s->f_band, Band);
        // Up also marks date, time, band and mode to be filled again, because Return at the
        // received report stamps them anew.
        c.ucEntryStep = k.keysym == KS_RETURN ? STEP_MODE : STEP_RST_R;
        if (k.keysym == KS_UP) refresh(s, {RF_DATE, RF_TIME, RF_BAND, RF_MODE});
      } else KeyEventAnl(&s->f_band, k);
      break;
    case STEP_MODE:
      if (k.keysym == KS_RETURN) {
        TAKE(s, s->f_mode, Mode);
        c.ucEntryStep = STEP_REM;
      } else if (k.keysym == KS_UP) {
        TAKE(s, s->f_mode, Mode);
        // Type 0 has no band step, so Up goes back to the received report.
        if (entry_type(s) == 0) {
          c.ucEntryStep = STEP_RST_R;
          refresh(s, {RF_DATE, RF_TIME, RF_BAND, RF_MODE});
        } else {
          c.ucEntryStep = STEP_BAND;
        }
      } else KeyEventAnl(&s->f_mode, k);
      break;
    case STEP_REM:
      if (k.keysym == KS_RETURN) complete(s, &res);
      else if (k.keysym == KS_UP) {
        TAKE(s, s->f_rem, REM);
        c.ucEntryStep = STEP_MODE;
      } else KeyEventAnl(&s->f_rem, k);
      break;
    default:
      // An unknown step falls back to the call step.
      c.ucEntryStep = STEP_CALL;
      break;
  }
  return res;
}

// The prefix comes from the typed field, else from the appended record, else from the highlighted
// list record, cut to 4 characters. Returns the number of hits, or 0 with a message in s->msg when
// nothing can be searched or found.
uint32_t LogScreen_PrefixListOpen(LogScreenState* s, const LogEnv& env) {
  char p[8] = "";
  const zb410q_rog_ctrl_tbl& c = s->ctrl;
  if (text(s->f_prefix)[0]) sidecar::copy_field(p, 5, text(s->f_prefix));
  else if (c.ucRecordState == ROG_STATE_APPENDED) sidecar::copy_field(p, 5, c.stEdit.Prefix);
  else if (s->cursor < c.stList.ulCount) sidecar::copy_field(p, 5, c.stList.stRecord[s->cursor].Prefix);
  upper(p);
  if (!p[0]) {
    snprintf(s->msg, sizeof s->msg, "TYPE A PREFIX FIRST");
    return 0;
  }
  if (!env.prefix_search) return 0;
  if (!s->hits) s->hits.reset(new (std::nothrow) zb410q_prefix_sel_list);
  if (!s->hits) return 0;
  s->hits->uiNum = 0;
  s->hit_cursor = 0;
  Ind_LogBook_PrefixListCreateBreakFlag_UnBreak(&s->ctrl);
  BreakCtx bc{s};
  // No second hook: the view changes only after the search returns hits.
  PrefixSearchHooks hooks{stop_hook, nullptr, &bc};
  const uint32_t n = env.prefix_search(env.ctx, p, s->hits.get(), &hooks) == 0 ? s->hits->uiNum : 0;
  if (n == 0) {
    snprintf(s->msg, sizeof s->msg, "NO PREFIX %s", p);
    return 0;
  }
  s->msg[0] = 0;
  s->view = LV_PREFIX_SEL;
  s->hits_by_key = true;
  return n;
}

void LogScreen_PrefixListClose(LogScreenState* s) {
  if (s->view != LV_PREFIX_SEL) return;
  // Sets the break flag, so stop_hook ends a search that is still running.
  Ind_LogBook_PrefixListCreateBreakFlag_Break(&s->ctrl);
  s->view = LV_LIST;
  s->hits_by_key = false;
}

// Indexed by check_col, in the same order as the cases of LogScreen_CheckItemSel: 0 date through 7
// remark.
const char* const kCheckColumnName[CHECK_COLUMNS] = {"DATE", "TIME", "CALL", "SENT", "RCVD", "BAND", "MODE", "REMARK"};

namespace {
bool same_qso(const zb410q_rog_record& a, const zb410q_rog_record& b) {
  // Two QSOs match on date, the first two time bytes (hour and minute, so seconds are ignored),
  // call, band and mode.
  return memcmp(a.EndDate, b.EndDate, 4) == 0 && memcmp(a.EndTime, b.EndTime, 2) == 0 &&
         strncmp(a.OtherCallSign, b.OtherCallSign, sizeof a.OtherCallSign) == 0 &&
         strncmp(a.Band, b.Band, sizeof a.Band) == 0 && strncmp(a.Mode, b.Mode, sizeof a.Mode) == 0;
}
// The entry's record in the list while it is being completed.
template <class F>
void both(LogScreenState* s, F f) {
  // Applies f to stEdit and to the current list record when there is one, keeping both copies
  // alike.
  f(s->ctrl.stEdit);
  if (zb410q_rog_record* r = LogBook_CurrentRecord(&s->ctrl)) f(*r);
}
}  // namespace

// The call comes from the typed field, else from stEdit, and is uppercased and cut to 10
// characters. check_call keeps it for LogScreen_CheckAddLog, the column starts at 3 (SENT), and a
// record being appended is left out of its own list.
void LogScreen_CheckOpen(LogScreenState* s) {
  s->check.clear();
  s->check_cursor = 0;
  s->check_col = 3;
  const char* typed = text(s->f_call);
  char call[11];
  sidecar::copy_field(call, sizeof call, typed[0] ? typed : s->ctrl.stEdit.OtherCallSign);
  upper(call);
  memcpy(s->check_call, call, sizeof call);
  if (!call[0]) return;
  const int64_t skip = s->ctrl.ucRecordState == ROG_STATE_APPENDED ? int64_t(s->ctrl.ulCurrentIndex) : -1;
  for (uint32_t i : Ind_AreaC_LogBook_LogDuplCheck_ListCreate(call, s->ctrl.stList, skip))
    s->check.push_back(s->ctrl.stList.stRecord[i]);
}

void LogScreen_CheckAddLog(LogScreenState* s, const zb410q_rog_record* recs, uint32_t n) {
  // Does nothing until LogScreen_CheckOpen has found a call.
  if (!s->check_call[0]) return;
  // Adds only records whose call equals check_call exactly and which same_qso finds in no entry
  // already listed; the list stops at ROG_LIST_MAX entries.
  for (uint32_t i = 0; i < n && s->check.size() < ROG_LIST_MAX; ++i) {
    const zb410q_rog_record& r = recs[i];
    if (strncmp(r.OtherCallSign, s->check_call, sizeof r.OtherCallSign) != 0) continue;
    bool seen = false;
    for (size_t k = 0; k < s->check.size() && !seen; ++k) seen = same_qso(s->check[k], r);
    if (!seen) s->check.push_back(r);
  }
}

void LogScreen_CheckCursor(LogScreenState* s, int drow, int dcol) {
  const int64_t n = int64_t(s->check.size());
  int64_t r = int64_t(s->check_cursor) + drow;
  // Both cursors are clamped: with 3 entries, cursor 2 and drow +5 give 2; an empty list gives 0.
  s->check_cursor = uint32_t(r < 0 ? 0 : r >= n ? (n ? n - 1 : 0) : r);
  int c = s->check_col + dcol;
  s->check_col = c < 0 ? 0 : c >= CHECK_COLUMNS ? CHECK_COLUMNS - 1 : c;
}

// Copies one column of the highlighted entry into both records and into its form field. The time
// column also sets the list record's StartTime, and the band column its Freq.
bool LogScreen_CheckItemSel(LogScreenState* s) {
  if (s->check_cursor >= s->check.size()) return false;
  const zb410q_rog_record src = s->check[s->check_cursor];
  switch (s->check_col) {
    case 0: both(s, [&](zb410q_rog_record& r) { memcpy(r.EndDate, src.EndDate, 4); }); break;
    case 1:
      both(s, [&](zb410q_rog_record& r) { memcpy(r.EndTime, src.EndTime, 3); });
      if (zb410q_rog_record* r = LogBook_CurrentRecord(&s->ctrl)) memcpy(r->StartTime, src.EndTime, 3);
      break;
    case 2:
      both(s, [&](zb410q_rog_record& r) { memcpy(r.OtherCallSign, src.OtherCallSign, sizeof r.OtherCallSign); });
      set_text(s->f_call, src.OtherCallSign, sizeof src.OtherCallSign);
      break;
    case 3:
      both(s, [&](zb410q_rog_record& r) { r.OtherRST = src.OtherRST; });
      set_num(s->f_rst_s, src.OtherRST);
      break;
    case 4:
      both(s, [&](zb410q_rog_record& r) { r.SelfRST = src.SelfRST; });
      set_num(s->f_rst_r, src.SelfRST);
      break;
    case 5:
      both(s, [&](zb410q_rog_record& r) { memcpy(r.Band, src.Band, sizeof r.Band); });
      if (zb410q_rog_record* r = LogBook_CurrentRecord(&s->ctrl)) memcpy(r->Freq, src.Band, sizeof r->Freq);
      set_text(s->f_band, src.Band, sizeof src.Band);
      break;
    case 6:
      both(s, [&](zb410q_rog_record& r) { memcpy(r.Mode, src.Mode, sizeof r.Mode); });
      set_text(s->f_mode, src.Mode, sizeof src.Mode);
      break;
    default:
      both(s, [&](zb410q_rog_record& r) { memcpy(r.REM, src.REM, sizeof r.REM); });
      set_text(s->f_rem, src.REM, sizeof src.REM);
      break;
  }
  // What was copied is kept: the next stamping does not overwrite it.
  if (s->check_col <= 1) s->ctrl.ucRefresh[s->check_col == 0 ? RF_DATE : RF_TIME] = ROG_REFRESH_KEEP;
  return true;
}

// Copies the other station's data: call, remark, prefix, grids, zones, entity, country and city,
// but not date, time, reports, band or mode. The forms are refilled from stEdit, and any call-sign
// proposal is dropped.
bool LogScreen_CheckRecordSel(LogScreenState* s) {
  if (s->check_cursor >= s->check.size()) return false;
  const zb410q_rog_record src = s->check[s->check_cursor];
  both(s, [&](zb410q_rog_record& r) {
    memcpy(r.OtherCallSign, src.OtherCallSign, sizeof r.OtherCallSign);
    memcpy(r.REM, src.REM, sizeof r.REM);
    memcpy(r.Prefix, src.Prefix, sizeof r.Prefix);
    memcpy(r.QRA, src.QRA, sizeof r.QRA);
    memcpy(r.OtherCity, src.OtherCity, sizeof r.OtherCity);
    memcpy(r.Entity, src.Entity, sizeof r.Entity);
    memcpy(r.OtherCountry, src.OtherCountry, sizeof r.OtherCountry);
    memcpy(r.SelfGL, src.SelfGL, sizeof r.SelfGL);
    memcpy(r.OtherGL, src.OtherGL, sizeof r.OtherGL);
    r.SelfCQZoneNo = src.SelfCQZoneNo;
    r.SelfITUZ = src.SelfITUZ;
    r.OtherCQZoneNo = src.OtherCQZoneNo;
    r.OtherITUZ = src.OtherITUZ;
  });
  const zb410q_rog_record& e = s->ctrl.stEdit;
  set_text(s->f_call, e.OtherCallSign, sizeof e.OtherCallSign);
  set_text(s->f_rem, e.REM, sizeof e.REM);
  show_station(s, e);
  s->proposal = false;
  return true;
}
