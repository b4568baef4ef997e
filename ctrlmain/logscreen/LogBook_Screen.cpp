// Logbook screens: entry with the log list, duplicate and prefix lists, edit
// mode, the file screen and the summary (the records are in
// ctrlmain/logbook, the key logic in core/).  The working log is read when
// the display manager first hears from the radio or takes a key, written
// after every completed QSO, edit, delete and load, and at the end.
#include "ctrlmain/logscreen/LogBook_Screen.h"

#include <X11/Xutil.h>

#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include <chrono>

#include "common/Log.h"
#include "common/Packed.h"
#include "common/System_File.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/input/CharacterInput.h"

namespace {

// Starts reading the working log and the tables on a thread of its own, so
// that the display manager keeps fetching radio frames meanwhile.
void start_open(IndTask* t) {
  LogScreenShared& sh = LogScreen_Shared();
  if (sh.opening.exchange(true)) return;
  zb410q_config_info cfg{};
  Rog_Config_Get(t->settings.user_sys.Logbook_Config_Setup_Info, &cfg);
  std::string dir = t->cwd;
  try {
    sh.opener = std::thread([cfg, dir] {
      LogScreenShared& s = LogScreen_Shared();
      {
        std::lock_guard<std::mutex> g(s.session.mu);
        LogSession_Open(&s.session, dir.c_str(), cfg);
        s.open_done = true;
      }
      s.open_cv.notify_all();
    });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> g(sh.session.mu);  // no thread: read here
    LogSession_Open(&sh.session, dir.c_str(), cfg);
    sh.open_done = true;
  }
}

// The session open before a key action works on it (waits for the opener).
void ensure_open(IndTask* t) {
  start_open(t);
  LogScreenShared& sh = LogScreen_Shared();
  if (sh.opener.joinable()) sh.opener.join();
}

// The logbook settings of the session into the settings table and its file
// (the display manager's thread: it owns the table).  Caller holds the lock.
void write_settings(IndTask* t, LogScreenState* s) {
  Rog_Config_Put(s->cfg, t->settings.user_sys.Logbook_Config_Setup_Info);
  if (Settings_User_Sys_Commit(&t->settings, t->cwd) != 0) snprintf(s->msg, sizeof s->msg, "SETTINGS NOT WRITTEN");
}

// Settings changed on a panel's thread (a user name typed) are written here.
void flush_settings(IndTask* t) {
  LogScreenShared& sh = LogScreen_Shared();
  if (!sh.cfg_pending.load()) return;
  std::lock_guard<std::mutex> g(sh.session.mu);
  if (sh.session.open && sh.cfg_pending.exchange(false)) write_settings(t, sh.session.st.get());
}

void status(IndTask* t, const uint8_t*) {
  start_open(t);
  flush_settings(t);
}

// Actions that keep the user settings screen shown.
bool config_action(ScrAction a) {
  return a == A_Ind_Dips_Method_LogBook_Record || a == A_Ind_Disp_Method_LogBook_Config_UnRecord ||
         a == A_Ind_Dips_Method_LogBook_Scope || a == A_Ind_Dips_Method_LogBook_ConfigSet_ModeMove;
}

// The prefix of the row or entry a map-list addition takes.
void add_to_map_list(LogScreenShared& sh, uint32_t sub) {
  LogSession& ss = sh.session;
  LogScreenState* s = ss.st.get();
  if (!sh.db.loaded) LogDb_Load(&sh.db, ss.dir.c_str());
  char p[8] = "";
  if (sub == LSUB_MAP) {
    if (sh.db.cursor < sh.db.list.size()) sidecar::copy_field(p, 5, sh.db.list[sh.db.cursor].stPrefix.ucPrefixString);
  } else if (s->cursor < s->ctrl.stList.ulCount) {
    sidecar::copy_field(p, sizeof p, s->ctrl.stList.stRecord[s->cursor].Prefix);
  }
  static const char* const kSays[] = {"ADDED TO THE MAP LIST", "ALREADY IN THE MAP LIST", "PREFIX NOT IN THE DATABASE",
                                      "MAP LIST FULL"};
  const int rc = LogMapSel_Add(&sh.mapsel, p, sh.db.list);
  snprintf(s->msg, sizeof s->msg, "%s %s", p, kSays[rc >= 0 && rc <= 3 ? rc : 2]);
}

bool effect(IndTask* t, const Effect& e) {
  if (e.kind == EFF_REINIT && (e.arg & REINIT_LOGBOOK)) {
    ensure_open(t);
    LogScreenShared& sh = LogScreen_Shared();
    std::lock_guard<std::mutex> g(sh.session.mu);
    Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, &sh.session.st->ctrl.stList);
    LogScreen_ResetEntry(sh.session.st.get());
    return false;
  }
  if (e.kind != EFF_ACTION) return false;
  LogScreenShared& sh = LogScreen_Shared();
  flush_settings(t);
  // Leaving the user settings screen (by any key) applies "clear the log".
  if (sh.in_config && !config_action(e.act)) {
    std::lock_guard<std::mutex> g(sh.session.mu);
    sh.in_config = false;
    if (LogSession_ClearIfAsked(&sh.session)) write_settings(t, sh.session.st.get());
  }
  if (Screen_No(t->scr.bScreenMode) != SCR_LOGBOOK) return false;
  ensure_open(t);
  std::lock_guard<std::mutex> g(sh.session.mu);
  LogSession& ss = sh.session;
  if (!ss.open) return false;
  LogScreenState* s = ss.st.get();
  const uint32_t sub = LogScreen_Sub(t->scr.bScreenMode);
  const bool db_screen = sub == LSUB_MAP || sub == LSUB_DBEDIT;
  bool write = false;
  switch (e.act) {
    case A_Ind_Dips_Method_LogBook_Cursor_Down:
      if (sub == LSUB_USER) {
        if (!sh.name_editing) sh.user_cursor = sh.user_cursor < 4 ? sh.user_cursor + 1 : 4;
      } else if (sub == LSUB_SUMMARY) {
        ++sh.sum_cursor;
      } else if (sub == LSUB_CHECK) {
        LogScreen_CheckCursor(s, 1, 0);
      } else if (db_screen) {
        if (sh.db.form_mode == DB_FORM_NONE) LogDb_CursorDown(&sh.db);
      } else if (sub == LSUB_MAPSEL) {
        if (sh.mapsel.cursor + 1 < sh.mapsel.e.size()) ++sh.mapsel.cursor;
      } else {
        LogScreen_CursorDown(s);
      }
      break;
    case A_Ind_Dips_Method_LogBook_Cursor_Up:
      if (sub == LSUB_USER) {
        if (!sh.name_editing) sh.user_cursor -= sh.user_cursor > 0;
      } else if (sub == LSUB_SUMMARY) {
        sh.sum_cursor -= sh.sum_cursor > 0;
      } else if (sub == LSUB_CHECK) {
        LogScreen_CheckCursor(s, -1, 0);
      } else if (db_screen) {
        if (sh.db.form_mode == DB_FORM_NONE) LogDb_CursorUp(&sh.db);
      } else if (sub == LSUB_MAPSEL) {
        sh.mapsel.cursor -= sh.mapsel.cursor > 0;
      } else {
        LogScreen_CursorUp(s);
      }
      break;
    case A_Ind_Dips_Method_LogBook_Cursor_Left:
      if (sub == LSUB_CHECK) LogScreen_CheckCursor(s, 0, -1);
      else sh.sum_focus = 0;
      break;
    case A_Ind_Dips_Method_LogBook_Cursor_Right:
      if (sub == LSUB_CHECK) LogScreen_CheckCursor(s, 0, 1);
      else sh.sum_focus = 1;
      break;
    case A_Ind_Dips_Method_LogBook_Check_ModeMove: LogScreen_RunCheck(sh); break;
    case A_Ind_Dips_Method_LogBook_ItemSel:
      write = LogScreen_CheckItemSel(s) && s->ctrl.ucRecordState == ROG_STATE_APPENDED;
      break;
    case A_Ind_Dips_Method_LogBook_RecordSel:
      write = LogScreen_CheckRecordSel(s) && s->ctrl.ucRecordState == ROG_STATE_APPENDED;
      break;
    case A_Ind_Dips_Method_LogBook_PrefixSel_ModeMove:
      LogScreen_PrefixListOpen(s, LogSession_Env(&ss, LogScreen_Radio(t->work), {time(nullptr), 0}));
      break;
    case A_Ind_Dips_Method_LogBook_Enter_MapSelList: add_to_map_list(sh, sub); break;
    case A_Ind_Dips_Method_LogBook_DataBaseEdit_ModeMove:
    case A_Ind_Dips_Method_LogBook_MapSel_ModeMove:
    case A_Ind_Dips_Method_LogBook_Map_ModeMove:
      if (!sh.db.loaded) LogDb_Load(&sh.db, ss.dir.c_str());
      LogDb_FormCancel(&sh.db);
      if (sh.db.dirty) snprintf(sh.db.msg, sizeof sh.db.msg, "CHANGES NOT SAVED YET");
      break;
    case A_Ind_Dips_Method_LogBook_DataBaseAdd:
      if (sh.db.loaded) LogDb_FormNew(&sh.db);
      break;
    case A_Ind_Dips_Method_LogBook_DataBaseOverWrite:
      if (sh.db.loaded) LogDb_FormOverwrite(&sh.db);
      break;
    case A_Ind_Dips_Method_LogBook_DataBaseDEF: break;
    case A_Ind_Dips_Method_LogBook_MarkingSel: LogMapSel_Mark(&sh.mapsel); break;
    case A_Ind_Dips_Method_LogBook_UserNameEdit:
      // First press: the highlighted user's name in a field; second: stored.
      if (!sh.name_editing) {
        LogConfig_NameLoad(&sh.name_form, s->cfg.stRogBookConfigSetup[sh.user_cursor % 5]);
        sh.name_editing = true;
      } else {
        sh.name_editing = false;
        if (LogConfig_NameStore(sh.name_form, &s->cfg.stRogBookConfigSetup[sh.user_cursor % 5]))
          write_settings(t, s);
      }
      break;
    case A_Ind_Dips_Method_LogBook_Edit_ModeMove: LogScreen_EditOpen(s); break;
    case A_Ind_Dips_Method_LogBook_Edit_Record: write = LogScreen_EditRecord(s); break;
    case A_Ind_Dips_Method_LogBook_Edit_UnRecord: LogScreen_EditCancel(s); break;
    case A_Ind_Dips_Method_LogBook_DuplCheck_ModeMove: {
      const char* call = LogScreen_FieldText(s->f_call);
      s->dupl = Ind_AreaC_LogBook_LogDuplCheck_ListCreate(
          call, s->ctrl.stList, s->ctrl.ucRecordState == ROG_STATE_APPENDED ? int64_t(s->ctrl.ulCurrentIndex) : -1);
      s->dupl_cursor = 0;
      s->view = LV_DUPL;
      break;
    }
    case A_Ind_Dips_Method_LogBook_Func1_ModeMove:
    case A_Ind_Dips_Method_LogBook_Func2_ModeMove:
      if (s->view == LV_DUPL || s->view == LV_EDIT) s->view = LV_LIST;
      LogScreen_PrefixListClose(s);
      LogFileUi_Close(&sh.file);
      sh.name_editing = false;
      break;
    case A_Ind_Dips_Method_LogBook_PrefixSel:
      if (s->view == LV_PREFIX_SEL) {
        InputKey k;
        k.keysym = KS_RETURN;
        k.synthetic = true;
        LogScreen_Key(s, k, false, LogSession_Env(&ss, LogScreen_Radio(t->work), {time(nullptr), 0}));
      }
      break;
    case A_Ind_Dips_Method_LogBook_File_ModeMove:
      if (LogFileUi_Open(&sh.file, ss.dir.c_str()) != 0)
        Log_Sw(TID_IND, 0x5B, 0x01, 0x00, LOG_ID_ALLOC, "file screen");
      break;
    case A_Ind_Dips_Method_LogBook_FileSelCurDuwn: LogFileUi_Down(&sh.file); break;
    case A_Ind_Dips_Method_LogBook_FileSelCurUp: LogFileUi_Up(&sh.file); break;
    case A_Ind_Dips_Method_LogBook_File: LogFileUi_NameKey(&sh.file); break;
    case A_Ind_Dips_Method_LogBook_LogFileExchangeLoadSave: LogFileUi_Toggle(&sh.file); break;
    case A_Ind_Dips_Method_LogBook_LogFileActSaveLoad:
      write = LogFileUi_Execute(&sh.file, s, &ss.ini, time(nullptr));
      break;
    case A_Ind_Dips_Method_LogBook_SummaryRun: LogScreen_RunSummary(sh); break;
    case A_Ind_Dips_Method_LogBook_ConfigUser_FromFunc2_ModeMove:
      sh.user_cursor = s->cfg.ucSelectUserID < 5 ? s->cfg.ucSelectUserID : 0;
      break;
    case A_Ind_Dips_Method_LogBook_ConfigSet_ModeMove:
    case A_Ind_Disp_Method_LogBook_Config_UnRecord:
      LogConfig_Load(&sh.cfg_form, *LogBook_SelectedUser(&s->ctrl));
      sh.in_config = true;
      sh.name_editing = false;
      s->msg[0] = 0;
      break;
    case A_Ind_Dips_Method_LogBook_Record:
      // The prefix database: the open form taken, then the tables written.
      if (sub == LSUB_DBEDIT && sh.db.loaded) {
        if (sh.db.form_mode == DB_FORM_NONE || LogDb_FormApply(&sh.db)) {
          if (LogDb_Save(&sh.db, ss.dir.c_str()) == 0 && ss.calls)
            RefCallDb_Load(ss.dir.c_str(), ss.calls.get());  // the call lookup follows
        }
      }
      // The user settings: stored and written only when they changed.
      if (sub == LSUB_CONFIG) {
        const uint8_t id = s->cfg.ucSelectUserID < 5 ? s->cfg.ucSelectUserID : 0;
        if (LogConfig_Store(sh.cfg_form, &s->cfg.stRogBookConfigSetup[id])) {
          Rog_Config_Put(s->cfg, t->settings.user_sys.Logbook_Config_Setup_Info);
          snprintf(s->msg, sizeof s->msg, "%s",
                   Settings_User_Sys_Commit(&t->settings, t->cwd) ? "SETTINGS NOT WRITTEN" : "STORED");
        }
        LogConfig_Load(&sh.cfg_form, s->cfg.stRogBookConfigSetup[id]);
      }
      break;
    case A_Ind_Dips_Method_LogBook_UserSel:
      // A name being typed is kept first.
      if (sh.name_editing) {
        sh.name_editing = false;
        if (LogConfig_NameStore(sh.name_form, &s->cfg.stRogBookConfigSetup[sh.user_cursor % 5]))
          write_settings(t, s);
      }
      // The highlighted user becomes the selected one; the user settings
      // file keeps the choice.
      if (sh.user_cursor < 5 && s->cfg.ucSelectUserID != sh.user_cursor) {
        s->cfg.ucSelectUserID = uint8_t(sh.user_cursor);
        Rog_Config_Put(s->cfg, t->settings.user_sys.Logbook_Config_Setup_Info);
        if (Settings_User_Sys_Commit(&t->settings, t->cwd) != 0)
          snprintf(s->msg, sizeof s->msg, "SETTINGS NOT WRITTEN");
      }
      break;
    default: return false;
  }
  if (write) LogSession_Save(&ss);
  // The panels draw the new state: B and C (the key bar follows the mode word).
  IndMain_To_Area(t, AREA_B, RD_ALL);
  IndMain_To_Area(t, AREA_C, RD_ALL);
  return false;  // the dispatch's own redraws and the action's trace go on
}

void ind_term(IndTask* t) {
  LogScreenShared& sh = LogScreen_Shared();
  if (sh.opener.joinable()) sh.opener.join();
  // A user name typed on a panel still waiting for the display manager.
  if (t) flush_settings(t);
  std::lock_guard<std::mutex> g(sh.session.mu);
  LogFileUi_Close(&sh.file);
  LogSession_Close(&sh.session);
  // The display manager may start again in this process (a restart of the
  // unit): the log is read afresh on its next entry and the panels start
  // from their first state, as after a start of the program.
  sh.file = LogFileUi{};
  sh.summary = LogSummary{};
  sh.sum_filter = 0;
  sh.sum_source = 0;
  sh.sum_focus = 0;
  sh.sum_cursor = 0;
  sh.sum_done = false;
  sh.user_cursor = 0;
  sh.cfg_form = input_screen_info{};
  sh.name_form = input_screen_info{};
  sh.name_editing = false;
  sh.in_config = false;
  sh.db = LogDbEdit{};
  sh.mapsel = LogMapSel{};
  sh.open_done = false;
  sh.opening.store(false);
}

// Keyboard keys typed into the panels.
uint8_t key(void**, const ScreenAreaCtx&, const XKeyEvent& ev, const IndPicture& p) {
  LogScreenShared& sh = LogScreen_Shared();
  std::lock_guard<std::mutex> g(sh.session.mu);
  LogSession& ss = sh.session;
  if (!ss.open) return 0;
  XKeyEvent copy = ev;
  const InputKey k = Input_Key_From(&copy);
  const bool ctrl = (ev.state & ControlMask) != 0;
  const uint32_t sub = LogScreen_Sub(p.bScreenMode);
  LogScreenState* s = ss.st.get();
  if (sub == LSUB_FILE) {
    // Typing on the new-name slot of SAVE starts the name.
    if (sh.file.ready && sh.file.fs.save && !sh.file.fs.name_entry && k.ch > ' ' &&
        sh.file.fs.cursor >= sh.file.fs.list->ulFileListNum)
      LogFileUi_NameKey(&sh.file);
    if (sh.file.ready && sh.file.fs.name_entry) {
      if (k.keysym == KS_RETURN) LogFileUi_NameKey(&sh.file);
      else KeyEventAnl(&sh.file.f_name, k);
    } else if (k.keysym == KS_DOWN) {
      LogFileUi_Down(&sh.file);
    } else if (k.keysym == KS_UP) {
      LogFileUi_Up(&sh.file);
    } else if (k.keysym == KS_RETURN) {
      LogFileUi_Execute(&sh.file, s, &ss.ini, time(nullptr));
    }
    return SCREEN_AREA_B | SCREEN_AREA_C;
  }
  if (sub == LSUB_CONFIG) {
    KeyEventAnl(&sh.cfg_form, k);
    return SCREEN_AREA_C;
  }
  if (sub == LSUB_USER) {
    if (!sh.name_editing) return 0;
    if (k.keysym == KS_ESCAPE) {
      sh.name_editing = false;
    } else if (k.keysym == KS_RETURN) {
      // Stored here; the display manager writes the settings file.
      sh.name_editing = false;
      if (LogConfig_NameStore(sh.name_form, &s->cfg.stRogBookConfigSetup[sh.user_cursor % 5]))
        sh.cfg_pending.store(true);
    } else {
      KeyEventAnl(&sh.name_form, k);
    }
    return SCREEN_AREA_C;
  }
  if (sub == LSUB_DBEDIT && sh.db.form_mode != DB_FORM_NONE) {
    if (k.keysym == KS_ESCAPE) LogDb_FormCancel(&sh.db);
    else if (k.keysym == KS_RETURN) LogDb_FormApply(&sh.db);
    else KeyEventAnl(&sh.db.form, k);
    return SCREEN_AREA_B | SCREEN_AREA_C;
  }
  if (sub == LSUB_MAP || sub == LSUB_DBEDIT || sub == LSUB_MAPSEL || sub == LSUB_CHECK) {
    // The lists also follow the keyboard's cursor keys.
    const int d = k.keysym == KS_DOWN ? 1 : k.keysym == KS_UP ? -1 : 0;
    if (sub == LSUB_CHECK) {
      LogScreen_CheckCursor(s, d, k.keysym == KS_RIGHT ? 1 : k.keysym == KS_LEFT ? -1 : 0);
    } else if (sub == LSUB_MAPSEL) {
      if (d > 0 && sh.mapsel.cursor + 1 < sh.mapsel.e.size()) ++sh.mapsel.cursor;
      if (d < 0 && sh.mapsel.cursor > 0) --sh.mapsel.cursor;
    } else if (d) {
      d > 0 ? LogDb_CursorDown(&sh.db) : LogDb_CursorUp(&sh.db);
    }
    return SCREEN_AREA_B | SCREEN_AREA_C;
  }
  // Control+P on the entry opens the prefix selection list.
  if (ctrl && (k.ch == 'p' || k.ch == 'P' || k.keysym == 'p' || k.keysym == 'P' || k.keysym == 0x10) &&
      (sub == LSUB_LIST1 || sub == LSUB_LIST2)) {
    LogScreen_PrefixListOpen(s, LogSession_Env(&ss, LogScreen_Radio(p), {time(nullptr), 0}));
    return SCREEN_AREA_B | SCREEN_AREA_C;
  }
  if (sub == LSUB_SUMMARY) {
    if (k.keysym == KS_LEFT || k.keysym == KS_RIGHT) {
      const int d = k.keysym == KS_RIGHT ? 1 : -1;
      if (sh.sum_focus == 0) sh.sum_filter = (sh.sum_filter + 9 + d) % 9;
      else sh.sum_source = 1 - sh.sum_source;
    } else if (k.keysym == KS_RETURN) {
      LogScreen_RunSummary(sh);
    } else if (k.keysym == KS_DOWN) {
      ++sh.sum_cursor;
    } else if (k.keysym == KS_UP) {
      sh.sum_cursor -= sh.sum_cursor > 0;
    } else if (k.keysym == KS_TAB) {
      sh.sum_focus = 1 - sh.sum_focus;
    }
    return SCREEN_AREA_B | SCREEN_AREA_C;
  }
  const LogBook_Clock clk{time(nullptr), 0};
  const LogKeyResult r = LogScreen_Key(s, k, ctrl, LogSession_Env(&ss, LogScreen_Radio(p), clk));
  if (r.write_ini && LogSession_Save(&ss) != 0) snprintf(s->msg, sizeof s->msg, "LOG NOT WRITTEN");
  return r.redraw ? uint8_t(SCREEN_AREA_B | SCREEN_AREA_C) : 0;
}

// Keys reach the panel that has the input focus: area C takes it while the
// logbook is shown.
void take_focus(const ScreenAreaCtx& c) { Input_TakeFocus(c.dpy, c.win); }

ScreenDraw draw(void**, const ScreenAreaCtx& c, const IndPicture& p, uint8_t) {
  LogScreenShared& sh = LogScreen_Shared();
  std::unique_lock<std::mutex> g(sh.session.mu);
  // The log is being read: the panels wait for it (bounded), so that they
  // always show the log and never a title in its place for a moment.
  if (sh.opening.load() && !sh.open_done)
    sh.open_cv.wait_for(g, std::chrono::seconds(3), [&] { return sh.open_done; });
  if (!sh.session.open) return SCREEN_DRAW_PLAIN;
  if (c.area == AREA_B) {
    LogScreen_DrawB(c, p, sh);
  } else if (c.area == AREA_C) {
    LogScreen_DrawC(c, p, sh);
    take_focus(c);
  } else {
    return SCREEN_DRAW_PLAIN;
  }
  return SCREEN_DRAW_COPY;
}

}  // namespace

LogScreenShared& LogScreen_Shared() {
  static LogScreenShared sh;
  return sh;
}

LogBook_RadioView LogScreen_Radio(const IndPicture& p) {
  LogBook_RadioView r{};
  for (int i = 0; i < 2; ++i) {
    const scope_data_tbl& d = p.dat.stDatTbl_DistancBand[i];
    r.vfo[i].ucVfoMode = d.ucVfoMode;
    memcpy(r.vfo[i].ucVfo, d.ucVfo, 4);
    r.vfo[i].ucRxTxStat = d.ucRxTxStat;
  }
  return r;
}

extern const ScreenModule kScreen_LogBook;
const ScreenModule kScreen_LogBook = {
    .name = "logscreen",
    .title = "LOGBOOK",
    .screen_no = SCR_LOGBOOK,
    .areas = nullptr,
    .draw = draw,
    .key = key,
    .status = status,
    .effect = effect,
    .ind_term = ind_term,
};
