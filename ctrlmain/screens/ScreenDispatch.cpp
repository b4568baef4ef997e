// Key dispatch and screen change (see ScreenDispatch.h).
#include "ctrlmain/screens/ScreenDispatch.h"

#include <cstdio>

#include "common/Event.h"
#include "common/Log.h"

namespace {

// Error-log position bytes of this module: 0x50 (display manager), 0x60.
int report(ScreenCtl* c, uint8_t pos2, const char* fmt, unsigned a, unsigned b = 0) {
  char m[12];
  snprintf(m, sizeof m, fmt, a, b);
  ++c->uErrors;
  Log_Sw(TID_IND, 0x50, 0x60, pos2, LOG_ID_RANGE, m);
  return 1;
}

int refuse(ScreenCtl* c, uint8_t pos2, const char* fmt, unsigned a) {
  report(c, pos2, fmt, a);
  return -1;
}

uint8_t main_area(uint32_t mode) { return Screen_Areas(mode) == AREAS_BC ? SA_BC : SA_C; }

void add_action(const ScreenCtl* c, ScrAction act, int16_t event, EffectList* fx) {
  Effect x{EFF_ACTION};
  x.act = act;
  x.mode = c->bScreenMode;
  x.state = c->bScreenState;
  x.event = event;
  fx->Add(x);
}

void add_mode(EffKind k, uint32_t mode, EffectList* fx) {
  Effect x{k};
  x.mode = mode;
  fx->Add(x);
}

// A screen without a matrix (the start-up logo) takes no keys or frames.
bool has_matrix(uint32_t mode) {
  const ScreenInfo* s = Screen_Find(Screen_No(mode));
  return s && s->table;
}
bool logo_shown(const ScreenCtl* c) {
  const ScreenInfo* s = Screen_Find(Screen_No(c->bScreenMode));
  return s && !s->table;
}

// The mode word a screen shows for the frame (a sub-screen of its own).
uint32_t for_frame(uint32_t mode, const ScrFrame& f) {
  const ScreenRules* r = Screen_Rules(mode);
  return r && r->mode_for_frame ? r->mode_for_frame(mode, f) : mode;
}

}  // namespace

void IndMain_FKeyCtrlTbl_Init(ScreenCtl* c) { c->stFKeyCtrlTbl = FKeyCtrl{}; }

void IndMain_FuncDispCtrlTbl_Init(ScreenCtl* c) {
  c->ucFuncDispFlag = 1;
  c->ucFuncDispFlagSent = 0xFF;
}

void Scr_Sync_Panels(uint32_t mode, uint8_t eid, EffectList* fx) {
  const ScreenRules* r = Screen_Rules(mode);
  if (r && r->sync_quiet && r->sync_quiet(mode)) return;
  switch (Screen_Areas(mode)) {
    case AREAS_BC: fx->Raise(SA_BC); break;
    case AREAS_B_C: fx->Raise(SA_B); fx->Raise(SA_C); break;
    default: break;
  }
  Scr_Redraw_Panels(mode, eid, fx);
}

void Scr_Redraw_Panels(uint32_t mode, uint8_t eid, EffectList* fx) {
  switch (Screen_Areas(mode)) {
    case AREAS_BC: fx->Redraw(SA_BC, eid); break;
    case AREAS_B_C:
      fx->Redraw(SA_B, eid);
      fx->Redraw(SA_C, eid);
      break;
    default: break;
  }
}

// ---- function keys ----
//
// Key byte ucFKey: low 3 bits the key (1..6 function keys 1..6, 7 key 7),
// bit 3 the alternative of key 7, high nibble a press counter the radio
// advances on every press of the same key.
int Ind_Disp_ScopeFKey_Anl_Routine(ScreenCtl* c, uint8_t fkey, uint32_t mode) {
  FKeyCtrl& k = c->stFKeyCtrlTbl;
  if (mode != k.mode_at_key) {
    // A new screen or page: the byte the radio still reports belongs to the
    // old one.  Take it whole as the last key, so that no old key is replayed
    // whatever its counter (bytes of 16 and more included).
    k.mode_at_key = mode;
    k.last_key = fkey;
  }
  if (fkey == k.last_key) {
    k.active = 1;
    k.count = 0;
    return 0;
  }
  const int key = fkey & 7;
  if (key == 0) {
    k.active = 0;
    k.count = 0;
    k.last_key = fkey;
    return report(c, 0x01, "%02x", fkey);
  }
  int count = 1;
  if ((fkey & 7) == (k.last_key & 7)) {
    count = (fkey >> 4) - ((k.last_key >> 4) & 0x0F);
    if (count < 0) count += 16;
  }
  k.last_key = fkey;
  k.count = int16_t(count);
  k.active = 1;
  if (key <= 6) {
    k.event = int16_t(key - 1);
  } else {
    const ScreenRules* r = Screen_Rules(mode);
    const bool alt = r && r->key7_alt && r->key7_alt(mode);
    k.event = (alt && (fkey & 0x08)) ? SEV_KEY9 : SEV_KEY7;
  }
  return 0;
}

// ---- per-command screen logic ----
int Ind_Disp_Ev_Set_Screen(ScreenCtl* c, const ScrFrame& f, EffectList* fx) {
  const uint8_t e = f.eff_cmd;
  if (logo_shown(c)) return refuse(c, 0x02, "logo %02x", e);
  const uint32_t mode = c->bScreenMode;
  const uint32_t scr = Screen_No(mode);
  const bool subst = f.Substituted();
  auto set = [&](int16_t ev) {
    c->bScreenEvent = ev;
    return 0;
  };
  if (e == 0x02) {
    if (Ind_Disp_ScopeFKey_Anl_Routine(c, f.fkey, mode)) return -1;
    return 0;
  }
  // The screen the command belongs to is shown (its own data or page).
  uint32_t own_page = 0;
  const ScreenInfo* own_scr = Screen_ForChangeCmd(e, &own_page);
  const bool own = own_scr && own_scr->screen == scr;
  // Commands of a screen's own views (the band scope's), whatever is shown.
  for (int i = 0; i < kScreenCount; ++i) {
    const ScreenRules* r = kScreens[i].rules;
    if (!r || !r->command) continue;
    int16_t ev = 0;
    const int rc = r->command(c, f, kScreens[i].screen == scr, &ev);
    if (rc == SCR_CMD_NOT_MINE) continue;
    if (rc == SCR_CMD_REFUSED) return refuse(c, 0x03, "m0 %02x", f.mode0);
    if (rc == SCR_CMD_EVENT) return set(ev);
    return 1;
  }
  const ScreenInfo* shown_scr = Screen_Find(scr);
  switch (e) {
    case 0x10:
      if (own) {
        const int ev = f.af_event;
        if (ev == 1 || ev == 2 || ev == 3 || ev == 5 || ev == 6) return set(int16_t(ev));
        if (!subst) return set(SEV_REFRESH);
        return 1;
      }
      if (subst) {
        fx->Simple(EFF_AF_START);
        return set(SEV_CHANGE);
      }
      return 1;
    case 0x18:
      if (own) return set(SEV_REFRESH);
      return subst ? set(SEV_CHANGE) : 1;
    case 0x20:
      if (own) return set(SEV_KEY1);
      return subst ? set(SEV_CHANGE) : 1;
    case 0x28:
      // A screen using the world map takes the map command as its key 1.
      if (shown_scr && shown_scr->rules && shown_scr->rules->map_user && c->bRotatorMapUse)
        return set(SEV_KEY1);
      if (own) return set(SEV_REFRESH);
      return subst ? set(SEV_CHANGE) : 1;
    case 0x30: case 0x31: case 0x32:
    case 0x38: case 0x39: case 0x3A: {
      const bool menu = e < 0x38;
      const int page = int(own_page);
      if (!subst) {
        if (page == 0 && own) return set(SEV_REFRESH);
        return 1;
      }
      if (own) {
        if (page == 0) {  // back to the list page
          if (c->bScreenState == 0) return set(SEV_REFRESH);
          return set(1);
        }
        c->bScreenState = 0;
        return set(int16_t(page));  // 1 load page, 2 save page
      }
      add_action(c, menu ? A_Ind_Dips_Method_Menu_DisplayKey : A_Ind_Dips_Method_MemCh_DisplayKey,
                 SEV_CHANGE, fx);
      return set(SEV_CHANGE);
    }
    case 0x34: case 0x3C: {  // a block from the radio for the save page
      const ScreenInfo* to = Screen_ForTransferCmd(e);
      if (!to || mode != Mode_Make(to->screen, 0, 2)) return refuse(c, 0x04, "blk %02x", e);
      fx->Simple(EFF_STORE_BLOCK, e);
      c->bScreenState = 2;
      return set(2);
    }
    case 0x35: case 0x3D: {  // load acknowledged
      const ScreenInfo* to = Screen_ForTransferCmd(e);
      if (!to || mode != Mode_Make(to->screen, 0, 1)) return refuse(c, 0x05, "ack %02x", e);
      c->bScreenState = 1;
      return set(2);
    }
    case 0x40: case 0x41: case 0x42:
      if (own) {
        const int want = f.rot_rotator_mode >= 1 && f.rot_rotator_mode <= 3 ? f.rot_rotator_mode - 1
                                                                             : int(Mode_Page(mode));
        if (want != int(Mode_Page(mode))) {
          // Mode_Move from the row before the wanted page: 2 -> 0, 0 -> 1, 1 -> 2.
          static const int16_t kFrom[3] = {2, 0, 1};
          c->bScreenState = kFrom[want];
          return set(3);
        }
        return set(1);
      }
      return subst ? set(SEV_CHANGE) : 1;
    case 0x50:
      if (own) return set(SEV_REFRESH);
      if (subst) {
        add_action(c, A_Ind_Dips_Method_CWT_DisplayKey, SEV_CHANGE, fx);
        return set(SEV_CHANGE);
      }
      return 1;
    case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0xAE: case 0xAF: case 0xB0: case 0xB1:
      if (Ind_Disp_Next_bScreenMode_Get_FKEY_F8(c, e, f.mode0) == Mode_Masked(mode))
        return set(SEV_REFRESH);
      return subst ? set(SEV_CHANGE) : 1;
    default:
      return refuse(c, 0x06, "cmd %02x", e);
  }
}

// ---- next sub-state ----
int Ind_Disp_St_Set(ScreenCtl* c, const ScrCell& cell, bool cell_ok) {
  const uint32_t mode = c->bScreenMode;
  if (!cell_ok) {
    c->bScreenState = Screen_Derive_State(mode);
    return 1;
  }
  const ScreenRules* r = Screen_Rules(mode);
  if (c->bLogBookBusy && r && r->busy_keeps_row && Mode_SameScreen(c->bTempBackUpScreenMode, mode))
    return 0;  // the logbook's selection or input keeps its row
  int16_t next = cell.next;
  if (next == SUBST_KEEP) return 0;
  if (next == SUBST_DERIVE) next = Screen_Derive_State(mode);
  const ScreenInfo* s = Screen_Find(Screen_No(mode));
  const int rows = s ? s->rows : 0;
  if (next < 0 || next >= (rows > 0 ? rows : 1)) {
    report(c, 0x07, "st %d", unsigned(next));
    next = Screen_Derive_State(mode);
  }
  c->bScreenState = next;
  return 0;
}

// ---- screen change ----
uint32_t Ind_Disp_Next_bScreenMode_Get_FKEY_F8(const ScreenCtl* c, uint8_t e, uint8_t mode0) {
  for (int i = 0; i < kScreenCount; ++i) {
    const ScreenRules* r = kScreens[i].rules;
    if (!r || !r->command_mode) continue;
    if (const uint32_t m = r->command_mode(c, e, mode0)) return m;
  }
  uint32_t page = 0;
  const ScreenInfo* s = Screen_ForChangeCmd(e, &page);
  return s ? Mode_Make(s->screen, 0, page) : 0;
}

uint32_t Ind_Disp_Next_bScreenMode_Get(const ScreenCtl* c, int16_t event, const ScrFrame& f,
                                       const ScrCell& cell) {
  uint32_t m = 0;
  if (event == SEV_CHANGE) m = Ind_Disp_Next_bScreenMode_Get_FKEY_F8(c, f.eff_cmd, f.mode0);
  if (m == 0) m = uint32_t(cell.mode) & 0x7FFFFFFFu;
  m = for_frame(m, f);
  const ScreenRules* r = Screen_Rules(m);
  return r && r->entry_page ? r->entry_page(m) : m;
}

bool ScreenTransitionFunction(const ScreenCtl* c, uint8_t cmd, uint8_t eff_cmd, uint32_t mode,
                              uint8_t mode0) {
  if (cmd == eff_cmd) return false;
  const uint32_t target = Ind_Disp_Next_bScreenMode_Get_FKEY_F8(c, eff_cmd, mode0);
  return target != 0 && Mode_Masked(target) != Mode_Masked(mode);
}

int Ind_Disp_Method_Display_Key(ScreenCtl* c, const ScrFrame& f, const ScrCell& cell,
                                EffectList* fx) {
  const uint32_t old = c->bScreenMode;
  const uint32_t next = Ind_Disp_Next_bScreenMode_Get(c, c->bScreenEvent, f, cell);
  if (!has_matrix(next))
    return report(c, 0x08, "nm %04x", Screen_No(next));
  const bool aftercare = ScreenTransitionFunction(c, f.cmd, f.eff_cmd, old, f.mode0);
  add_mode(EFF_SCREEN_LEAVE, old, fx);
  c->bScreenMode = next;
  add_action(c, A_Ind_Disp_Method_Display_Key, c->bScreenEvent, fx);
  if (aftercare) add_mode(EFF_AFTERCARE, next, fx);
  fx->Redraw(SA_A, RD_ALL);
  Scr_Redraw_Panels(next, RD_ALL, fx);
  fx->Redraw(SA_D, RD_ALL);
  return 0;
}

// ---- the work of each kind of action ----
int Scr_Kind_REJECT(ScrStep* s) {
  s->fx->Redraw(SA_A, RD_ALL);
  return 0;
}

int Scr_Kind_DISPKEY(ScrStep* s) { return Ind_Disp_Method_Display_Key(s->c, *s->f, s->cell, s->fx); }

int Scr_Kind_MODE(ScrStep* s) {
  ScreenCtl* c = s->c;
  const uint32_t before = c->bScreenMode;
  c->bScreenMode = for_frame(uint32_t(s->cell.mode) & 0x7FFFFFFFu, *s->f);
  add_action(c, s->cell.act, s->event, s->fx);
  if (c->bScreenMode != before) {
    Scr_Redraw_Panels(c->bScreenMode, RD_ALL, s->fx);
    s->fx->Redraw(SA_D, RD_ALL);
  } else {
    s->fx->Redraw(main_area(c->bScreenMode), RD_ALL);
  }
  return 0;
}

int Scr_Kind_REFRESH(ScrStep* s) {
  add_action(s->c, s->cell.act, s->event, s->fx);
  s->fx->Redraw(main_area(s->c->bScreenMode), RD_DATA);
  return 0;
}

int Scr_Kind_INPLACE(ScrStep* s) {
  add_action(s->c, s->cell.act, s->event, s->fx);
  s->fx->Redraw(main_area(s->c->bScreenMode), RD_ALL);
  return 0;
}

// ---- running a cell ----
int Ind_Disp_Run_Event(ScreenCtl* c, const ScrFrame& f, int16_t event, EffectList* fx) {
  c->bTempBackUpScreenMode = c->bScreenMode & 0x7FFF0000u;
  c->bScreenEvent = event;
  const ScreenInfo* s = Screen_Find(Screen_No(c->bScreenMode));
  ScrCell cell;
  const bool ok = Screen_Cell(Screen_No(c->bScreenMode), c->bScreenState, event, &cell);
  if (!ok) {
    report(c, 0x09, "cell %d/%d", unsigned(c->bScreenState), unsigned(event));
    Ind_Disp_St_Set(c, cell, false);
    return 1;
  }
  // The screen's table runs the cell's action; the next sub-state is then
  // set here, as it may belong to another screen (a screen change, a cross
  // move) or be derived from the new mode word.
  ScrStep step{c, &f, event, cell, fx};
  int16_t sub = c->bScreenState;
  int rc = 0;
  s->table->Step(&step, &sub, event, &rc);
  if (rc) {
    // The screen could not change: the sub-state stays valid for the old one.
    c->bScreenState = Screen_Derive_State(c->bScreenMode);
    return rc;
  }
  Ind_Disp_St_Set(c, cell, true);
  return 0;
}

int Ind_Disp_AreaD_S1_Anl_Routine(ScreenCtl* c, uint8_t dinfo0, uint8_t ch00, EffectList* fx) {
  uint8_t flag;
  if (dinfo0 & 0x80) flag = 0;
  else flag = (ch00 & 0x80) ? 2 : 1;
  c->ucFuncDispFlag = flag;
  if (flag != c->ucFuncDispFlagSent) {
    c->ucFuncDispFlagSent = flag;
    fx->Redraw(SA_D, RD_ALL);
  }
  return 0;
}

int IndMain_Data_Anl_Screen(ScreenCtl* c, const ScrFrame& f, EffectList* fx) {
  c->bDispChengeScreenMode = c->bScreenMode;
  const int rc = Ind_Disp_Ev_Set_Screen(c, f, fx);
  if (rc < 0) {
    c->stFKeyCtrlTbl.active = 0;
    return 1;
  }
  if (rc == 0) {
    FKeyCtrl& k = c->stFKeyCtrlTbl;
    if (f.eff_cmd == 0x02 && k.active) {
      for (int i = 0; i < k.count; ++i) Ind_Disp_Run_Event(c, f, k.event, fx);
      Ind_Disp_Run_Event(c, f, SEV_REFRESH, fx);
      k.active = 0;
      k.count = 0;
    } else {
      Ind_Disp_Run_Event(c, f, c->bScreenEvent, fx);
    }
    // After the action: the screens' own panel locks and raises.
    const uint32_t old = c->bDispChengeScreenMode, now = c->bScreenMode;
    for (int i = 0; i < kScreenCount; ++i)
      if (kScreens[i].rules && kScreens[i].rules->after_frame)
        kScreens[i].rules->after_frame(c, old, now, fx);
  }
  if (f.cmd == 0x02) Ind_Disp_AreaD_S1_Anl_Routine(c, f.dinfo0, f.ch00, fx);
  return 0;
}
