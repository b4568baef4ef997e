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

void status(IndTask* t, const uint8_t*) { start_open(t); }

bool effect(IndTask* t, const Effect& e) {
  if (e.kind == EFF_REINIT && (e.arg & REINIT_LOGBOOK)) {
    ensure_open(t);
    LogScreenShared& sh = LogScreen_Shared();
    std::lock_guard<std::mutex> g(sh.session.mu);
    Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, &sh.session.st->ctrl.stList);
    LogScreen_ResetEntry(sh.session.st.get());
    return false;
  }
  if (e.kind != EFF_ACTION || Screen_No(t->scr.bScreenMode) != SCR_LOGBOOK) return false;
  ensure_open(t);
  LogScreenShared& sh = LogScreen_Shared();
  std::lock_guard<std::mutex> g(sh.session.mu);
  LogSession& ss = sh.session;
  if (!ss.open) return false;
  LogScreenState* s = ss.st.get();
  const uint32_t sub = LogScreen_Sub(t->scr.bScreenMode);
  bool write = false;
  switch (e.act) {
    case A_Ind_Dips_Method_LogBook_Cursor_Down:
      if (sub == LSUB_USER) sh.user_cursor = sh.user_cursor < 4 ? sh.user_cursor + 1 : 4;
      else if (sub == LSUB_SUMMARY) ++sh.sum_cursor;
      else LogScreen_CursorDown(s);
      break;
    case A_Ind_Dips_Method_LogBook_Cursor_Up:
      if (sub == LSUB_USER) sh.user_cursor -= sh.user_cursor > 0;
      else if (sub == LSUB_SUMMARY) sh.sum_cursor -= sh.sum_cursor > 0;
      else LogScreen_CursorUp(s);
      break;
    case A_Ind_Dips_Method_LogBook_Cursor_Left: sh.sum_focus = 0; break;
    case A_Ind_Dips_Method_LogBook_Cursor_Right: sh.sum_focus = 1; break;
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
      if (s->view == LV_PREFIX_SEL) Ind_LogBook_PrefixListCreateBreakFlag_Break(&s->ctrl);
      LogFileUi_Close(&sh.file);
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
      s->msg[0] = 0;
      break;
    case A_Ind_Dips_Method_LogBook_Record:
      // The user settings: stored and written only when they changed.
      if (sub == LSUB_CONFIG) {
        const uint8_t id = s->cfg.ucSelectUserID < 5 ? s->cfg.ucSelectUserID : 0;
        if (LogConfig_Store(sh.cfg_form, &s->cfg.stRogBookConfigSetup[id])) {
          Rog_Config_Put(s->cfg, t->settings.user_sys.Logbook_Config_Setup_Info);
          snprintf(s->msg, sizeof s->msg, "%s",
                   User_System_Info_Put(t->cwd, &t->settings.user_sys) ? "SETTINGS NOT WRITTEN" : "STORED");
        }
        LogConfig_Load(&sh.cfg_form, s->cfg.stRogBookConfigSetup[id]);
      }
      break;
    case A_Ind_Dips_Method_LogBook_UserSel:
      // The highlighted user becomes the selected one; the user settings
      // file keeps the choice.
      if (sh.user_cursor < 5 && s->cfg.ucSelectUserID != sh.user_cursor) {
        s->cfg.ucSelectUserID = uint8_t(sh.user_cursor);
        Rog_Config_Put(s->cfg, t->settings.user_sys.Logbook_Config_Setup_Info);
        if (User_System_Info_Put(t->cwd, &t->settings.user_sys) != 0)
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

void ind_term(IndTask*) {
  LogScreenShared& sh = LogScreen_Shared();
  if (sh.opener.joinable()) sh.opener.join();
  std::lock_guard<std::mutex> g(sh.session.mu);
  LogFileUi_Close(&sh.file);
  LogSession_Close(&sh.session);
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
void take_focus(const ScreenAreaCtx& c) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(c.dpy, &focus, &revert);
  if (focus == c.win) return;
  XWindowAttributes wa;
  if (XGetWindowAttributes(c.dpy, c.win, &wa) && wa.map_state == IsViewable)
    XSetInputFocus(c.dpy, c.win, RevertToParent, CurrentTime);
}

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
