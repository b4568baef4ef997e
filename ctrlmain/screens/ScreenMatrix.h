// The screen mode word, the table of screens and every screen's state/event
// matrix as data.
//
// Mode word bScreenMode (32 bits, bit 31 always 0):
//   bits 16..30 screen number, bits 8..15 sub-screen, bits 0..7 key page.
// Screens are compared after masking with 0x7FFFFF00 (number + sub-screen).
#pragma once
#include <cstdint>

#include "common/StateTable.h"
#include "ctrlmain/screens/FuncKeyTbl.h"
#include "ctrlmain/screens/ScreenMode.h"
#include "ctrlmain/screens/ScreenActions.h"

// Screen numbers the display tables do not name.
enum : uint32_t {
  SCR_MAINRX = 0x0065,
  SCR_SUBRX = 0x00C9,
  SCR_MAINDSP = 0x012D,
  SCR_SUBDSP = 0x0191,
  SCR_SENDOP = 0x044D,
  SCR_IBP = 0x04B1,
  SCR_MEMCARD = 0x0515,
  SCR_REMOTE = 0x0579,
};

inline constexpr uint32_t Mode_Make(uint32_t screen, uint32_t sub, uint32_t page) {
  return ((screen & 0x7FFF) << 16) | ((sub & 0xFF) << 8) | (page & 0xFF);
}
inline constexpr uint32_t Mode_Page(uint32_t mode) { return mode & 0xFF; }
inline constexpr uint32_t Mode_Masked(uint32_t mode) { return mode & SCREEN_MASK; }
inline constexpr bool Mode_SameScreen(uint32_t a, uint32_t b) {
  return (a & 0x7FFF0000u) == (b & 0x7FFF0000u);
}
// Band-scope views: sub-screen 0/1 single, 2/3 dual, 4/5 window (odd = sub rx).
inline constexpr bool Mode_IsScope(uint32_t m) { return Screen_No(m) == SCR_SCOPE; }
inline constexpr bool Mode_IsDual(uint32_t m) {
  return Mode_IsScope(m) && (Screen_Sub(m) == 2 || Screen_Sub(m) == 3);
}
inline constexpr bool Mode_IsSingle(uint32_t m) { return Mode_IsScope(m) && Screen_Sub(m) <= 1; }
inline constexpr bool Mode_IsWindow(uint32_t m) {
  return Mode_IsScope(m) && (Screen_Sub(m) == 4 || Screen_Sub(m) == 5);
}

// Events of the screen matrices.
enum : int16_t {
  SEV_KEY1 = 0, SEV_KEY7 = 6, SEV_CHANGE = 7, SEV_REFRESH = 8, SEV_KEY9 = 9, SEV_KEY10 = 10,
  SEV_MAX = 11,
};
constexpr int16_t SUBST_DERIVE = 99;  // next sub-state: derive it from the new mode word
constexpr int16_t SUBST_KEEP = -1;    // cells not listed keep the sub-state

// A matrix cell as the dispatch sees it: the table's {action, next} with the
// mode word it stands for (ScreenMatrix.cpp resolves it from the rows).
struct ScrCell {
  int32_t mode;    // mode word the cell sets when its action changes the mode
  ScrAction act;
  int16_t next;    // next sub-state, SUBST_DERIVE or SUBST_KEEP
};

// Beside each matrix, one entry per sub-state (row): its mode word, and the
// mode word the screen-change key (event 7) falls back to when the frame's
// command names no screen.
struct ScrRow {
  uint32_t mode;
  uint32_t change;
};

// What a screen action works on while its cell runs (ScreenDispatch.h).
struct ScrStep;
// The work of each kind of action (ScreenDispatch.cpp); every named action
// of the tables runs the one of its kind.  0 done, 1 refused (logged).
int Scr_Kind_REJECT(ScrStep* s);
int Scr_Kind_DISPKEY(ScrStep* s);
int Scr_Kind_MODE(ScrStep* s);
int Scr_Kind_REFRESH(ScrStep* s);
int Scr_Kind_INPLACE(ScrStep* s);

// One screen of the table.
enum ScrAreas : uint8_t { AREAS_NONE, AREAS_B_C, AREAS_BC, AREAS_FULL };

struct ScreenCtl;
struct ScrFrame;
struct EffectList;

// What a screen's own command hook answers (ScreenRules::command).
enum : int { SCR_CMD_EVENT = 0, SCR_CMD_NONE = 1, SCR_CMD_REFUSED = -1, SCR_CMD_NOT_MINE = -2 };

// A screen's own rules, asked by the shared dispatch; each may be null (or
// false), which means the common rule.  Defined beside the screen's matrix.
struct ScreenRules {
  // The sub-state belonging to a mode word of the screen (the rule behind
  // next sub-state 99); null: 0.
  int16_t (*derive_state)(uint32_t mode);
  // Panels a mode word of the screen draws in; null: the screen's `areas`.
  ScrAreas (*areas)(uint32_t mode);
  // The mode word the screen shows for a frame (a sub-screen picked from
  // the frame's data), applied to every mode word the screen is set to.
  uint32_t (*mode_for_frame)(uint32_t mode, const ScrFrame& f);
  // True when synchronising to this mode word raises and draws no panels.
  bool (*sync_quiet)(uint32_t mode);
  // True when key 7 with its alternative bit (bit 3) is event 9 here.
  bool (*key7_alt)(uint32_t mode);
  // Commands of the screen's own views, taken whatever screen is shown:
  // SCR_CMD_EVENT (event in *event), SCR_CMD_NONE, SCR_CMD_REFUSED (the
  // caller logs it) or SCR_CMD_NOT_MINE.
  int (*command)(ScreenCtl* c, const ScrFrame& f, bool shown, int16_t* event);
  // Mode word such a command leads to; 0: not one of the screen's commands.
  uint32_t (*command_mode)(const ScreenCtl* c, uint8_t cmd, uint8_t mode0);
  // The key page a mode word of the screen is entered on.
  uint32_t (*entry_page)(uint32_t mode);
  // After every frame the screen logic ran (old and new mode words): the
  // screen's own panel locks and raises.
  void (*after_frame)(ScreenCtl* c, uint32_t old_mode, uint32_t new_mode, EffectList* fx);
  // While the logbook's selection or input runs (bLogBookBusy), the screen
  // keeps its row.
  bool busy_keeps_row;
  // The screen may use the world map (bRotatorMapUse): the radio's map
  // request counts only from it, and the map command is then its key 1.
  bool map_user;
  // The screen's own function-key pages: page n (1..sub_key_pages) shows
  // sub_keys[n - 1]; page 0 takes the common table.
  const FKeyRow* sub_keys;
  uint8_t sub_key_pages;
  // The screen has the reference key (key 7 on pages 6 and 7), shown after
  // its after-care until the radio's frames hide it.
  bool ref_key;
  // The radio's commands of the screen's transfer pages (0: none): a block
  // for the save page (page 2) and the acknowledgement of a load (page 1).
  uint8_t block_cmd, load_ack_cmd;
  // Panels the status strip's second tick goes to on a mode word of the
  // screen (SCR_TICK_* bits); null: none.
  unsigned (*tick_panels)(uint32_t mode);
  // Panels told when the status strip's timer function fires (SCR_TICK_*
  // bits); null: none.
  unsigned (*timer_panels)(uint32_t mode);
};
enum : unsigned { SCR_TICK_B = 1, SCR_TICK_C = 2, SCR_TICK_BC = 4 };
struct ScreenInfo {
  uint32_t screen;                  // screen number
  const char* matrix_name;
  const st_table<ScrStep>* table;   // rows x events; null: no matrix (logo)
  const ScrRow* row_modes;          // one per row
  int16_t rows, events;
  ScrAreas areas;                   // panels the screen normally uses
  // The command that changes to the screen (0: none, or the screen's own
  // choice, as the band scope's views); commands change_cmd ..
  // change_cmd + change_pages - 1 pick key page 0, 1, ...
  uint8_t change_cmd, change_pages;
  // The radio's screen number S1 (low nibble of ucDinfo[0]) announcing the
  // screen, 0 none; and the sub-screen shown when synchronising to it.
  uint8_t s1, sync_sub;
  const ScreenRules* rules;         // the screen's own rules; null: none
};
extern const ScreenInfo kScreens[];
extern const int kScreenCount;

// Screen of a screen number; null when unknown.
const ScreenInfo* Screen_Find(uint32_t screen);
// The screen a change command leads to, and the key page it picks (*page);
// null when the command names no screen of the table.
const ScreenInfo* Screen_ForChangeCmd(uint8_t cmd, uint32_t* page);
// The screen the radio announces with S1 (1..9); null for any other value.
const ScreenInfo* Screen_ForS1(uint8_t s1);
// The cell for (screen, sub-state, event), its mode word resolved.  Returns
// false, with a reject cell that keeps the sub-state in *out, when the screen
// has no matrix or an index is out of range.
bool Screen_Cell(uint32_t screen, int sub_state, int event, ScrCell* out);

// The sub-state that belongs to a mode word (the rule behind next sub-state
// 99), from the screen's rules: scope view v -> 2v (2v+1 on its marker page),
// logbook page p -> p, world map sub-screen s -> s, menu/memory/rotator page
// p -> p; 0 for every other screen and for values outside a matrix.
int16_t Screen_Derive_State(uint32_t mode);
// Panels a mode word draws in (rotator sub-screen 1 uses BC, the dual views
// and memory channels too).
ScrAreas Screen_Areas(uint32_t mode);
// The rules of the screen a mode word shows; null when it has none.
const ScreenRules* Screen_Rules(uint32_t mode);
// The screen whose transfer pages take a radio command (block or load
// acknowledgement); null for none.
const ScreenInfo* Screen_ForTransferCmd(uint8_t cmd);
// The screen of a mode word has the reference key.
inline bool Screen_HasRefKey(uint32_t mode) {
  const ScreenRules* r = Screen_Rules(mode);
  return r && r->ref_key;
}
