// Memory channels (Area BC): the radio's nine channel rows with the tags the
// unit keeps for them, and the save and load pages of the channel backups
// (card files of the channels and their tags, ctrlmain/backup).
#include <cstdio>
#include <cstring>

#include "ctrlmain/backup/BackupScreen.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/input/CharacterInput.h"

extern const ScreenModule kScreen_MemCh;

namespace {

const uint8_t kCmds[] = {0x38};

BackupShared g_view;

const BackupActs kActs = {
    BK_MEMCH,
    SCR_MEMCH,
    A_Ind_Dips_Method_MemCh_List_ModeMove,
    A_Ind_Dips_Method_MemCh_Load_ModeMove,
    A_Ind_Dips_Method_MemCh_Save_ModeMove,
    A_Ind_Dips_Method_MemCh_FileSelCurUp,
    A_Ind_Dips_Method_MemCh_FileSelCurDuwn,
    A_Ind_Dips_Method_MemCh_Load,
    A_Ind_Dips_Method_MemCh_Save,
    A_Ind_Dips_Method_MemCh_File,
    A_Ind_Dips_Method_MemCh_DisplayKey,
};

uint8_t areas(uint32_t) { return SCREEN_AREAS_WIDE; }

void** slot(IndTask* t) { return &t->screen_state[ScreenRegistry_Index(&kScreen_MemCh)]; }

// The tags of the nine rows follow the channel of the first row.
void publish_tags(IndTask* t, BackupInd* b) {
  Backup_TagsPull(t, b, &g_view);
  const uint8_t* m = t->work.dec.ucMem1;
  int first = Bk_ChannelIndex(reinterpret_cast<const char*>(m + 1), 4);
  if (first < 0) first = 0;
  int idx[9];
  Bk_VisibleTags(first, idx);
  std::lock_guard<std::mutex> g(g_view.mu);
  if (memcmp(idx, g_view.tag_idx, sizeof idx) != 0) g_view.tag_row = -1;  // other channels: the form anew
  memcpy(g_view.tag_idx, idx, sizeof idx);
  ++g_view.seq;
}

bool effect(IndTask* t, const Effect& e) {
  const bool r = Backup_Effect(t, slot(t), kActs, e, &g_view);
  if (e.kind == EFF_ACTION && *slot(t)) publish_tags(t, static_cast<BackupInd*>(*slot(t)));
  return r;
}

void frame(IndTask* t, const uint8_t*, int) { publish_tags(t, Backup_Ind(t, slot(t), BK_MEMCH, &g_view)); }

// The row of the radio's channel cursor, -1 when none.
int cursor_row(const IndPicture& p) {
  for (int r = 0; r < 9; ++r)
    if (Bk_LineDecode(p.dec.ucMem1 + r * BK_LINE_BYTES).cursor) return r;
  return -1;
}

// Keyboard keys: the tag of the cursor row on the channel list, the new
// file name on the save page.
uint8_t key(void**, const ScreenAreaCtx&, const XKeyEvent& ev, const IndPicture& p) {
  XKeyEvent copy = ev;
  const InputKey k = Input_Key_From(&copy);
  std::lock_guard<std::mutex> g(g_view.mu);
  const bool taken = Backup_NameKey(&g_view, k) || Backup_TagKey(&g_view, cursor_row(p), k);
  return taken ? SCREEN_AREA_BC : 0;
}

void ind_term(IndTask* t) { Backup_Term(slot(t)); }

void status(IndTask* t, const uint8_t*) { Backup_Status(t, slot(t), kActs, &g_view); }

ScreenDraw draw(void** st, const ScreenAreaCtx& c, const IndPicture& p, uint8_t eid) {
  if (c.area != AREA_BC) return SCREEN_DRAW_PLAIN;
  XFontStruct* font = Backup_Font(st, c.dpy);
  BkView v;
  char tags[9][BK_TAG_CHARS];
  char name[INPUT_TEXT_MAX] = {};
  int cursor = -1, tag_row = -1, tag_cursor = -1;
  {
    std::lock_guard<std::mutex> g(g_view.mu);
    v = g_view.view;
    for (int r = 0; r < 9; ++r) memcpy(tags[r], g_view.all_tags[g_view.tag_idx[r]], BK_TAG_CHARS);
    if (g_view.name_open) Backup_FieldText(g_view.name_form, 0, name, &cursor);
    if (g_view.tag_row >= 0) {
      tag_row = g_view.tag_row;
      tag_cursor = g_view.tag_form.setup.ucCursorPos;
    }
  }
  const bool blink = Backup_BlinkPhase(st, eid, v.transfer);
  if (Backup_KeepsPanel(st, v)) {
    // The radio's exchange frame during a transfer: the notice only.
    Backup_DrawMsgRow(c, font, v, c.h - 40, blink);
    return SCREEN_DRAW_COPY;
  }
  Backup_PanelDrawn(st, true);
  Screen_PaintTitle(c, "MEMORY CHANNELS");
  Backup_TakeFocus(c);  // tags and names are typed here
  if (v.page != 0) {
    Backup_DrawHead(c, font, v, 34, c.h - 40, blink);
    Backup_DrawList(c, font, v, 66, name, cursor);
    return SCREEN_DRAW_COPY;
  }
  const int row = 30, y0 = 44;
  XSetForeground(c.dpy, c.gc, c.accent);
  Backup_Text(c, font, 20, y0 - 4, "CH");
  Backup_Text(c, font, 110, y0 - 4, "FREQUENCY");
  Backup_Text(c, font, 290, y0 - 4, "MODE");
  Backup_Text(c, font, 400, y0 - 4, "RPT / TONE");
  Backup_Text(c, font, 600, y0 - 4, "TAG");
  for (int r = 0; r < 9; ++r) {
    const BkLine l = Bk_LineDecode(p.dec.ucMem1 + r * BK_LINE_BYTES);
    const int y = y0 + 20 + r * row;
    if (l.cursor) {
      XSetForeground(c.dpy, c.gc, c.accent);
      XFillRectangle(c.dpy, c.pix, c.gc, 12, y - 4, unsigned(c.w - 32), unsigned(row - 4));
      XSetForeground(c.dpy, c.gc, c.bg);
    } else {
      XSetForeground(c.dpy, c.gc, l.masked ? c.trace : c.fg);
    }
    char rt[24];
    snprintf(rt, sizeof rt, "%s %s %s", l.rpt, l.tone, l.tone_freq);
    Backup_Text(c, font, 20, y, l.no);
    Backup_Text(c, font, 110, y, l.freq.c_str());
    Backup_Text(c, font, 290, y, l.mode);
    Backup_Text(c, font, 400, y, rt);
    Backup_Text(c, font, 600, y, tags[r]);
    if (l.cursor && r == tag_row && font && tag_cursor >= 0) {
      // The typing cursor of the tag being edited.
      const int len = int(strnlen(tags[r], BK_TAG_CHARS));
      const int cur = tag_cursor < len ? tag_cursor : len;
      const int x = 600 + XTextWidth(font, tags[r], cur);
      const int w = cur < len ? XTextWidth(font, tags[r] + cur, 1) : XTextWidth(font, "M", 1);
      XFillRectangle(c.dpy, c.pix, c.gc, x, y + font->ascent + 2, unsigned(w), 2);
    }
  }
  return SCREEN_DRAW_COPY;
}

}  // namespace

const ScreenModule kScreen_MemCh = {
    .name = "memch",
    .title = "MEMORY CHANNELS",
    .screen_no = SCR_MEMCH,
    .areas = areas,
    .cmds = kCmds,
    .n_cmds = int(sizeof kCmds),
    .draw = draw,
    .leave = Backup_AreaLeave,
    .area_term = Backup_AreaTerm,
    .key = key,
    .status = status,
    .frame = frame,
    .effect = effect,
    .ind_term = ind_term,
};
