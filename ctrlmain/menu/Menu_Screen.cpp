// The radio's menu list and its backup to the card: the save and load pages
// (file list in Area B), the radio's menu blocks stored in card files and
// sent back, and the answers to the radio (ctrlmain/backup).
#include "ctrlmain/backup/BackupScreen.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/ScreenModule.h"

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

ScreenDraw draw(void**, const ScreenAreaCtx& c, const IndPicture&, uint8_t) {
  if (c.area != AREA_B) return SCREEN_DRAW_PLAIN;
  BkView v;
  {
    std::lock_guard<std::mutex> g(g_view.mu);
    v = g_view.view;
  }
  Screen_PaintTitle(c, "MENU BACKUP");
  Backup_DrawFiles(c, v, 36);
  return SCREEN_DRAW_COPY;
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
    .effect = effect,
    .ind_term = ind_term,
};
