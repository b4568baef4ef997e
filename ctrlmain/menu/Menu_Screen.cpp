// The radio's menu list and its backup to the card: the save and load pages
// (file list in Area B), the radio's menu blocks stored in card files and
// sent back, and the answers to the radio (ctrlmain/backup).
#include "ctrlmain/backup/BackupScreen.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/input/CharacterInput.h"

extern const ScreenModule kScreen_Menu;

namespace {

const uint8_t kCmds[] = {0x30};

BackupShared g_view;

const BackupActs kActs = {
    BK_MENU,
    SCR_MENU,
    A_Ind_Dips_Method_Menu_List_ModeMove,
    A_Ind_Dips_Method_Menu_Load_ModeMove,
    A_Ind_Dips_Method_Menu_Save_ModeMove,
    A_Ind_Dips_Method_Menu_FileSelCurUp,
    A_Ind_Dips_Method_Menu_FileSelCurDuwn,
    A_Ind_Dips_Method_Menu_Load,
    A_Ind_Dips_Method_Menu_Save,
    A_Ind_Dips_Method_Menu_File,
    A_Ind_Dips_Method_Menu_DisplayKey,
};

void** slot(IndTask* t) { return &t->screen_state[ScreenRegistry_Index(&kScreen_Menu)]; }

bool effect(IndTask* t, const Effect& e) { return Backup_Effect(t, slot(t), kActs, e, &g_view); }

void ind_term(IndTask* t) { Backup_Term(slot(t)); }

void status(IndTask* t, const uint8_t*) { Backup_Status(t, slot(t), kActs, &g_view); }

// Area B: the mode (manual, card load, card save) and the message row;
// Area C: the files on the card.
ScreenDraw draw(void** st, const ScreenAreaCtx& c, const IndPicture&, uint8_t eid) {
  if (c.area != AREA_B && c.area != AREA_C) return SCREEN_DRAW_PLAIN;
  XFontStruct* font = Backup_Font(st, c.dpy);
  BkView v;
  char name[INPUT_TEXT_MAX] = {};
  int cursor = -1;
  {
    std::lock_guard<std::mutex> g(g_view.mu);
    v = g_view.view;
    if (g_view.name_open) Backup_FieldText(g_view.name_form, 0, name, &cursor);
  }
  const bool blink = c.area == AREA_B && Backup_BlinkPhase(st, eid, v.transfer);
  if (Backup_KeepsPanel(st, v)) {
    // The radio's exchange frame during a transfer: the notice only.
    if (c.area == AREA_B) Backup_DrawMsgRow(c, font, v, 58, blink);
    return SCREEN_DRAW_COPY;
  }
  Backup_PanelDrawn(st, true);
  if (c.area == AREA_B) {
    Screen_PaintTitle(c, "MENU BACKUP");
    Backup_DrawHead(c, font, v, 30, 58, blink);
  } else {
    Screen_PaintTitle(c, v.page == 0 ? "MENU" : "FILES ON THE CARD");
    Backup_DrawList(c, font, v, 36, name, cursor);
    // A new name is typed on this panel.
    if (v.page == 2) Backup_TakeFocus(c);
  }
  return SCREEN_DRAW_COPY;
}

// Keyboard keys: the new file name on the save page.
uint8_t key(void**, const ScreenAreaCtx&, const XKeyEvent& ev, const IndPicture&) {
  XKeyEvent copy = ev;
  const InputKey k = Input_Key_From(&copy);
  std::lock_guard<std::mutex> g(g_view.mu);
  return Backup_NameKey(&g_view, k) ? SCREEN_AREA_C : 0;
}

}  // namespace

const ScreenModule kScreen_Menu = {
    .name = "menu",
    .title = "MENU",
    .screen_no = SCR_MENU,
    .areas = nullptr,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
    .draw = draw,
    .leave = Backup_AreaLeave,
    .area_term = Backup_AreaTerm,
    .key = key,
    .status = status,
    .effect = effect,
    .ind_term = ind_term,
};
