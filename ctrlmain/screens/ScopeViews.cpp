// The band scope's own rules: its views (single, dual, window) chosen by the
// radio's scope data commands and ucMode[0], the marker pages, the reference
// key page on entry and the Area C lock a dual view holds.
#include "ctrlmain/screens/ScreenDispatch.h"

namespace {

// View group of a scope data command: 0 single, 1 dual, 2 window, -1 none.
int scope_group(uint8_t cmd) {
  switch (cmd) {
    case 0x03: case 0x07: case 0x0A: return 0;
    case 0x05: case 0x08: case 0x0B: return 1;
    case 0x06: case 0x09: case 0x0C: return 2;
    default: return -1;
  }
}

// View group chosen by the top bits of ucMode[0]: 000 single, 001/010 dual,
// 100/101/110 window, -1 for 011 and 111.
int mode0_group(uint8_t mode0) {
  switch (mode0 >> 5) {
    case 0: return 0;
    case 1: case 2: return 1;
    case 4: case 5: case 6: return 2;
    default: return -1;
  }
}

// Scope mode word of a view group and receiver, with the group's own page
// (single 0, dual 2, window 4).
uint32_t scope_mode(int group, uint32_t rx) {
  const uint32_t sub = uint32_t(2 * group) + (rx & 1);
  return Mode_Make(SCR_SCOPE, sub, uint32_t(2 * group));
}

// The view of a scope group is shown on one of its data pages.
bool scope_view_shown(uint32_t mode, int group) {
  if (!Mode_IsScope(mode) || int(Screen_Sub(mode) / 2) != group) return false;
  const uint32_t page = Mode_Page(mode);
  switch (group) {
    case 0: return page == 0x00 || page == 0x06;
    case 1: return page == 0x02 || page == 0x07;
    default: return page == 0x04;
  }
}

int16_t derive_state(uint32_t mode) {
  const uint32_t sub = Screen_Sub(mode), page = Mode_Page(mode);
  if (sub > 5) return 0;
  const int16_t base = int16_t(2 * sub);
  return page == 2 * (sub / 2) + 1 ? int16_t(base + 1) : base;  // marker page 1, 3 or 5
}

ScrAreas areas(uint32_t mode) { return Mode_IsDual(mode) ? AREAS_BC : AREAS_B_C; }

int command(ScreenCtl* c, const ScrFrame& f, bool shown, int16_t* event) {
  const uint8_t e = f.eff_cmd;
  const bool subst = f.Substituted();
  const uint32_t mode = c->bScreenMode;
  const int g = scope_group(e);
  if (g >= 0) {
    c->ucScopeRx[g] = (f.mode0 >> 4) & 1;
    if (subst) return *event = SEV_CHANGE, SCR_CMD_EVENT;
    if (scope_view_shown(mode, g)) return *event = SEV_REFRESH, SCR_CMD_EVENT;
    return SCR_CMD_NONE;
  }
  if (e != 0x04) return SCR_CMD_NOT_MINE;
  // Direct choice of the view from ucMode[0].
  const int vg = mode0_group(f.mode0);
  if (vg < 0) return SCR_CMD_REFUSED;
  const int16_t target = int16_t(4 * vg + 2 * ((f.mode0 >> 4) & 1));
  c->ucScopeRx[vg] = (f.mode0 >> 4) & 1;
  if (!shown) return *event = SEV_CHANGE, SCR_CMD_EVENT;
  // A status frame's marker-view request: event 0 on the view's row leads
  // into its marker row (target + 1), unless that is shown.
  if (subst && c->bScreenState != target + 1 && target < 8) {
    c->bScreenState = target;
    return *event = SEV_KEY1, SCR_CMD_EVENT;
  }
  if (c->bScreenState / 2 == target / 2) return *event = SEV_REFRESH, SCR_CMD_EVENT;
  c->bScreenState = target;
  return *event = SEV_KEY1, SCR_CMD_EVENT;
}

uint32_t command_mode(const ScreenCtl* c, uint8_t cmd, uint8_t mode0) {
  const int g = scope_group(cmd);
  if (g >= 0) return scope_mode(g, c->ucScopeRx[g]);
  if (cmd != 0x04) return 0;
  const int vg = mode0_group(mode0);
  return vg < 0 ? 0 : scope_mode(vg, (mode0 >> 4) & 1);
}

// After the action: the Area C lock taken for a dual view is held only while
// a dual view is shown.
void after_frame(ScreenCtl* c, uint32_t old, uint32_t now, EffectList* fx) {
  if (!Mode_IsDual(now) && c->bAreaCLocked) {
    c->bAreaCLocked = false;
    fx->Simple(EFF_UNLOCK_C);
  }
  if (Mode_IsDual(old) && Mode_Masked(old) != Mode_Masked(now)) fx->Raise(SA_C);
  if (Mode_IsScope(now) && Mode_Masked(old) != Mode_Masked(now)) {
    if (Mode_IsDual(now)) {
      fx->Raise(SA_BC);
      if (!c->bAreaCLocked) {
        c->bAreaCLocked = true;
        fx->Simple(EFF_LOCK_C);
      }
    } else {
      fx->Raise(SA_C);
    }
    fx->Simple(EFF_CLEAR_MARKERS, uint16_t(Screen_Sub(now)));
  }
}

}  // namespace

uint32_t Scope_Page_RefKey(uint32_t mode) {
  if (Mode_IsSingle(mode) && Mode_Page(mode) == 0) return (mode & ~0xFFu) | 0x06;
  if (Mode_IsDual(mode) && (Mode_Page(mode) == 0 || Mode_Page(mode) == 2)) return (mode & ~0xFFu) | 0x07;
  return mode;
}

extern const ScreenRules kScopeRules;
const ScreenRules kScopeRules = {
    .derive_state = derive_state,
    .areas = areas,
    .mode_for_frame = nullptr,
    .sync_quiet = nullptr,
    .key7_alt = nullptr,
    .command = command,
    .command_mode = command_mode,
    .entry_page = Scope_Page_RefKey,
    .after_frame = after_frame,
    .busy_keeps_row = false,
    .map_user = false,
    .sub_keys = stFunc_SpAn_SubKey_Tbl,
    .sub_key_pages = 7,
    .ref_key = true,
    .block_cmd = 0,
    .load_ack_cmd = 0,
    .tick_panels = nullptr,
    .timer_panels = nullptr,
};
