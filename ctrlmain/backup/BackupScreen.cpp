#include "ctrlmain/backup/BackupScreen.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/ClientEvent.h"
#include "common/Log.h"
#include "common/TimerProto.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/input/CharacterInput.h"
#include "ctrlmain/screens/ScreenMatrix.h"
#include "platform/CardVolume.h"
#include "platform/PlatformConf.h"

struct BackupInd {
  PlatformConf conf;
  std::unique_ptr<CardVolume> card;
  BackupFlow flow;
  bool ok = false;
  bool blinking = false;  // the blink timer is set at the timer service
};

namespace {

void push_tags(BackupInd* b, BackupShared* sh) {
  std::lock_guard<std::mutex> g(sh->mu);
  memcpy(sh->all_tags, b->flow.tags(), sizeof sh->all_tags);
  sh->tags_changed = false;
  sh->tag_row = -1;  // the form is filled again at the next key
}

}  // namespace

BackupInd* Backup_Ind(IndTask* t, void** slot, BkKind kind, BackupShared* sh) {
  if (*slot) return static_cast<BackupInd*>(*slot);
  auto* b = new BackupInd;
  b->conf.Load(t->cwd);
  b->card = std::make_unique<CardVolume>(b->conf);
  // The model the radio's status frames announced decides the folders, once.
  b->ok = b->flow.Init(kind, t->cwd, b->card.get(), t->work.dec.ucRadioVariant) == 0;
  if (!b->ok) Log_Sw(TID_IND, 0x5A, 0x01, uint8_t(kind), LOG_ID_FOLLOW, "backup init");
  if (kind == BK_MEMCH) {
    // The tags kept in the user settings; anything unfit is dropped.
    static_assert(sizeof t->settings.user_sys.stMemChTagData == sizeof(char[BK_CHANNELS][BK_TAG_CHARS]));
    Bk_TagsFromFile(t->settings.user_sys.stMemChTagData, sizeof t->settings.user_sys.stMemChTagData,
                    b->flow.tags());
    push_tags(b, sh);
  }
  *slot = b;
  return b;
}

void Backup_TagsPull(IndTask* t, BackupInd* b, BackupShared* sh) {
  std::lock_guard<std::mutex> g(sh->mu);
  if (!sh->tags_changed) return;
  // Each tag was checked as it was typed; checked again on the way in.
  for (int i = 0; i < BK_CHANNELS; ++i)
    if (Bk_TagValid(sh->all_tags[i])) memcpy(b->flow.tags()[i], sh->all_tags[i], BK_TAG_CHARS);
  memcpy(t->settings.user_sys.stMemChTagData, b->flow.tags(), BK_TAG_FILE);
  sh->tags_changed = false;
}

BackupFlow& Backup_Flow(BackupInd* b) { return b->flow; }

namespace {

void name_form_open(input_screen_info* f, const std::string& text) {
  *f = input_screen_info{};
  f->ucArrowNum = 1;
  input_field& fl = f->arrow[0].field[0];
  f->arrow[0].ucFieldNum = 1;
  fl.ucMaxChars = uint8_t(BK_NAME_CHARS);
  fl.ulFieldAttr = BK_FIELD_ATTR;
  snprintf(fl.pcEditString, sizeof fl.pcEditString, "%.*s", BK_NAME_CHARS, text.c_str());
  f->setup.ucCursorPos = uint8_t(strlen(fl.pcEditString));
}

}  // namespace

void Backup_Publish(BackupInd* b, BackupShared* sh, uint8_t cmd) {
  std::lock_guard<std::mutex> g(sh->mu);
  b->flow.View(&sh->view);
  sh->view.cmd = cmd;
  // The name field opens on the empty slot with the proposed name.
  if (sh->view.name_entry && !sh->name_open) {
    name_form_open(&sh->name_form, b->flow.DefaultName());
    sh->name_open = true;
  } else if (!sh->view.name_entry) {
    sh->name_open = false;
  }
  ++sh->seq;
}

bool Backup_NameKey(BackupShared* sh, const InputKey& k) {
  if (!sh->view.name_entry || !sh->name_open) return false;
  if (k.keysym == KS_UP || k.keysym == KS_DOWN || k.keysym == KS_TAB || k.keysym == KS_LEFT_TAB ||
      k.keysym == KS_RETURN)
    return false;
  KeyEventAnl(&sh->name_form, k);
  return true;
}

bool Backup_TagKey(BackupShared* sh, int row, const InputKey& k) {
  if (sh->view.page != 0 || row < 0 || row > 8) return false;
  if (k.keysym == KS_UP || k.keysym == KS_DOWN || k.keysym == KS_TAB || k.keysym == KS_LEFT_TAB ||
      k.keysym == KS_RETURN)
    return false;
  input_screen_info& f = sh->tag_form;
  if (sh->tag_row != row) {
    // The nine rows' tags into the form, the radio's cursor row focused.
    f = input_screen_info{};
    f.ucArrowNum = 9;
    for (int r = 0; r < 9; ++r) {
      f.arrow[r].ucFieldNum = 1;
      input_field& fl = f.arrow[r].field[0];
      fl.ucMaxChars = uint8_t(BK_TAG_MAX);
      fl.ulFieldAttr = BK_FIELD_ATTR;
    }
    f.ucArrowPos = uint8_t(row);
    sh->tag_row = row;
    f.setup.ucCursorPos = uint8_t(strnlen(sh->all_tags[sh->tag_idx[row]], BK_TAG_CHARS));
  }
  for (int r = 0; r < 9; ++r)
    snprintf(f.arrow[r].field[0].pcEditString, INPUT_TEXT_MAX, "%.*s", BK_TAG_MAX, sh->all_tags[sh->tag_idx[r]]);
  KeyEventAnl(&f, k);
  for (int r = 0; r < 9; ++r) {
    char* tag = sh->all_tags[sh->tag_idx[r]];
    const char* text = f.arrow[r].field[0].pcEditString;
    if (strncmp(tag, text, BK_TAG_CHARS) == 0) continue;
    if (Bk_TagSet(tag, text)) sh->tags_changed = true;
  }
  return true;
}

void Backup_FieldText(const input_screen_info& f, int row, char out[INPUT_TEXT_MAX], int* cursor) {
  snprintf(out, INPUT_TEXT_MAX, "%s", f.arrow[row].field[0].pcEditString);
  *cursor = f.ucArrowPos == row ? f.setup.ucCursorPos : -1;
}

namespace {

int send(IndTask* t, const BkBytes& body) {
  if (body.empty()) return 0;
  return IndMain_Send_Radio(t, body.data(), int(body.size()));
}

// The blink timer follows the transfer: set while a load runs on the
// screen shown, cancelled when it ends (radio left card mode, or failed).
void blink_follow(IndTask* t, BackupInd* b, const BackupActs& a) {
  const bool want = b->flow.transfer() && Screen_No(t->scr.bScreenMode) == a.screen;
  if (want == b->blinking) return;
  const int area = a.kind == BK_MENU ? AREA_B : AREA_BC;
  const uint8_t id = a.kind == BK_MENU ? BK_BLINK_TIMER_MENU : BK_BLINK_TIMER_MEMCH;
  const unsigned long tw = t->shm ? WinTbl_Window(t->shm, WIN_SLOT_TIMER) : 0;
  uint8_t dat[EVENT_PAYLOAD], seq = 0;
  Timer_Payload(dat, uint32_t(g_ind.win[area].load()), BK_BLINK_US, TID_IND, id, TIMER_REPEAT_FOREVER);
  const uint8_t eid = want ? EV_TIMER_SET_REQ : EV_TIMER_CANCEL_REQ;
  if (!tw || ApiClient_Event_Send(t->dpy, tw, eid, &seq, TID_TIMER, TID_IND, dat)) {
    Log_Sw(TID_IND, 0x5A, 0x02, eid, LOG_ID_XLIB, "blink timer");
    if (want) return;  // tried again with the next change
  }
  b->blinking = want;
}

// A transfer that ends without the radio leaving card mode on this screen:
// the flag, the notice's timer, and a last picture without the notice when
// the screen is shown.
void end_transfer(IndTask* t, BackupInd* b, const BackupActs& a, BackupShared* sh) {
  b->flow.LeaveCardMode();
  blink_follow(t, b, a);
  Backup_Publish(b, sh);
  if (Screen_No(t->scr.bScreenMode) != a.screen) return;
  if (a.kind == BK_MENU) {
    IndMain_To_Area(t, AREA_B, RD_ALL);
  } else {
    IndMain_To_Area(t, AREA_BC, RD_ALL);
  }
}

}  // namespace

bool Backup_Effect(IndTask* t, void** slot, const BackupActs& a, const Effect& e, BackupShared* sh) {
  const bool block = e.kind == EFF_STORE_BLOCK && e.arg == (a.kind == BK_MENU ? BK_MENU_SAVE : BK_MEM_SAVE);
  const bool entry = e.kind == EFF_AFTERCARE && Screen_No(e.mode) == a.screen;
  const bool leave = e.kind == EFF_SCREEN_LEAVE && Screen_No(e.mode) == a.screen;
  if (e.kind == EFF_SUSPEND_SCREENS) {
    // The radio went off: a load it was taking is over, and so is the
    // notice's timer (nothing would cancel it after the resume).
    auto* b = static_cast<BackupInd*>(*slot);
    if (b && (b->flow.transfer() || b->blinking)) end_transfer(t, b, a, sh);
    return false;
  }
  if (!block && !entry && !leave && e.kind != EFF_ACTION) return false;
  if (e.kind == EFF_ACTION && e.act != a.list && e.act != a.load_page && e.act != a.save_page &&
      e.act != a.up && e.act != a.down && e.act != a.load && e.act != a.save && e.act != a.file &&
      e.act != a.display_key)
    return false;
  BackupInd* b = Backup_Ind(t, slot, a.kind, sh);
  BackupFlow& f = b->flow;
  if (a.kind == BK_MEMCH) Backup_TagsPull(t, b, sh);
  // A screen entered without after-care (the unit synchronised on it) gets
  // its page here, before the radio's block is kept.
  const uint32_t mode = t->scr.bScreenMode;
  if (!entry && !leave && Screen_No(mode) == a.screen && f.page() != Mode_Page(mode)) {
    f.EnterPage(uint8_t(Mode_Page(mode)));
  }
  if (block) {
    f.StoreBlock(t->frame, size_t(t->frame_len));
  } else if (entry) {
    f.EnterPage(uint8_t(Mode_Page(e.mode)));
  } else if (leave) {
    f.LeaveCardMode();
    f.EnterPage(0);
  } else if (e.act == a.list) {
    f.LeaveCardMode();
    f.EnterPage(0);
  } else if (e.act == a.load_page) {
    f.EnterPage(1);
  } else if (e.act == a.save_page) {
    f.EnterPage(2);
  } else if (e.act == a.up) {
    f.Cursor(0);
  } else if (e.act == a.down) {
    f.Cursor(1);
  } else if (e.act == a.file) {
    f.FileKey();
  } else if (e.act == a.load) {
    const BkBytes body = f.Load();
    if (a.kind == BK_MEMCH) {
      memcpy(t->settings.user_sys.stMemChTagData, f.tags(), BK_TAG_FILE);
      push_tags(b, sh);
    }
    send(t, body);
  } else if (e.act == a.save) {
    {
      std::lock_guard<std::mutex> g(sh->mu);
      f.SetNewName(sh->name_open ? sh->name_form.arrow[0].field[0].pcEditString : "");
    }
    send(t, f.Save());
  }
  blink_follow(t, b, a);
  // A frame's picture remembers the frame (the radio's exchange frames do
  // not wipe the panel during a transfer); a key's does not.
  Backup_Publish(b, sh, e.kind == EFF_ACTION || block ? t->memch_menu_cmd : 0);
  // The picture follows the flow (the dispatch's own redraw may have gone
  // out before this effect ran).
  if (Screen_No(t->scr.bScreenMode) == a.screen) {
    if (a.kind == BK_MENU) {
      IndMain_To_Area(t, AREA_B, RD_ALL);
      IndMain_To_Area(t, AREA_C, RD_ALL);
    } else {
      IndMain_To_Area(t, AREA_BC, RD_ALL);
    }
  }
  return false;  // the display manager still runs its own part (redraws)
}

void Backup_Status(IndTask* t, void** slot, const BackupActs& a, BackupShared* sh) {
  auto* b = static_cast<BackupInd*>(*slot);
  if (!b || (!b->flow.transfer() && !b->blinking)) return;
  if (Screen_No(t->scr.bScreenMode) == a.screen) return;
  end_transfer(t, b, a, sh);
}

void Backup_Term(void** slot) {
  // No timer to cancel: the timer service is stopped before the display
  // manager ends.
  delete static_cast<BackupInd*>(*slot);
  *slot = nullptr;
}

namespace {
struct BackupArea {
  XFontStruct* font = nullptr;
  bool blink = true;
  bool drawn = false;  // the pixmap holds this screen's last full picture
};

BackupArea* area_state(void** st) {
  if (!*st) *st = new BackupArea;
  return static_cast<BackupArea*>(*st);
}
}  // namespace

bool Backup_BlinkPhase(void** st, uint8_t eid, bool transfer) {
  BackupArea* a = area_state(st);
  if (!transfer) a->blink = true;  // the next transfer starts with the notice shown
  else if (eid == EV_TIMEOUT) a->blink = !a->blink;
  return transfer && a->blink;
}

bool Backup_KeepsPanel(void** st, const BkView& v) {
  const BackupArea* a = area_state(st);
  return a->drawn && v.transfer && v.page != 0 && (v.cmd == BK_MEM_SAVE || v.cmd == BK_MEM_LOAD);
}

void Backup_PanelDrawn(void** st, bool full) { area_state(st)->drawn = full; }

void Backup_AreaLeave(void* st, const ScreenAreaCtx&) {
  if (st) static_cast<BackupArea*>(st)->drawn = false;
}

void Backup_TakeFocus(const ScreenAreaCtx& c) { Input_TakeFocus(c.dpy, c.win); }

XFontStruct* Backup_Font(void** st, Display* dpy) {
  BackupArea* a = area_state(st);
  if (!a->font) {
    a->font = XLoadQueryFont(dpy, Ind_FontName[FONT_HELV_B_18]);
    if (!a->font) a->font = XLoadQueryFont(dpy, "-*-helvetica-bold-r-normal--18-*-*-*-*-*-iso8859-1");
    if (!a->font) a->font = XLoadQueryFont(dpy, "fixed");
  }
  return a->font;
}

void Backup_AreaTerm(void** st, Display* dpy) {
  auto* a = static_cast<BackupArea*>(*st);
  if (!a) return;
  if (a->font) XFreeFont(dpy, a->font);
  delete a;
  *st = nullptr;
}

void Backup_Text(const ScreenAreaCtx& c, XFontStruct* f, int x, int y, const char* s) {
  if (!f || !s) return;
  XSetFont(c.dpy, c.gc, f->fid);
  XDrawString(c.dpy, c.pix, c.gc, x, y + f->ascent, s, int(strlen(s)));
}

void Backup_DrawHead(const ScreenAreaCtx& c, XFontStruct* font, const BkView& v, int y, int msg_y, bool blink) {
  XSetForeground(c.dpy, c.gc, c.fg);
  static const char* kPage[3] = {"MANUAL", "MEM CARD   LOAD", "MEM CARD   SAVE"};
  Backup_Text(c, font, 20, y, kPage[v.page < 3 ? v.page : 0]);
  Backup_DrawMsgRow(c, font, v, msg_y, blink);
}

void Backup_DrawMsgRow(const ScreenAreaCtx& c, XFontStruct* font, const BkView& v, int msg_y, bool blink) {
  if (v.page == 0) return;
  // The row's band first: the notice's "off" phase leaves it empty.
  const int h = font ? font->ascent + font->descent + 2 : 20;
  XSetForeground(c.dpy, c.gc, c.bg);
  XFillRectangle(c.dpy, c.pix, c.gc, 14, msg_y - 1, unsigned(c.w - 36), unsigned(h));
  XSetForeground(c.dpy, c.gc, c.trace);
  // One message row: the transfer note (blinking), else the question, else
  // the error.
  const char* m = v.transfer ? (blink ? "DATA TRANSFER TO EEPROM. PLAESE WAIT." : "")
                  : v.question[0] ? v.question
                                  : v.msg;
  if (m[0]) Backup_Text(c, font, 20, msg_y, m);
}

void Backup_DrawList(const ScreenAreaCtx& c, XFontStruct* font, const BkView& v, int y, const char* name,
                     int cursor) {
  if (v.page == 0) return;
  const int row = 26;
  const uint32_t shown = v.n > v.first ? v.n - v.first : 0;
  for (int r = 0; r < BkView::ROWS; ++r) {
    const uint32_t idx = v.first + uint32_t(r);
    const bool slot = v.page == 2 && idx == v.n;
    if (uint32_t(r) >= shown && !slot) break;
    if (idx == v.pos) {
      XSetForeground(c.dpy, c.gc, c.accent);
      XFillRectangle(c.dpy, c.pix, c.gc, 14, y - 3, unsigned(c.w - 36), unsigned(row - 2));
      XSetForeground(c.dpy, c.gc, c.bg);
    } else {
      XSetForeground(c.dpy, c.gc, c.fg);
    }
    char num[8];
    snprintf(num, sizeof num, "%u", unsigned(idx + 1));
    Backup_Text(c, font, 24, y, slot ? "NEW" : num);
    const char* shown = slot && v.name_entry && name ? name : slot ? v.new_name : v.names[r];
    Backup_Text(c, font, 90, y, shown);
    if (slot && v.name_entry && name && font && cursor >= 0) {
      // The typing cursor under the character it stands before.
      const int len = int(strlen(name));
      const int x = 90 + XTextWidth(font, name, cursor < len ? cursor : len);
      const int w = cursor < len ? XTextWidth(font, name + cursor, 1) : XTextWidth(font, "M", 1);
      XFillRectangle(c.dpy, c.pix, c.gc, x, y + font->ascent + 2, unsigned(w), 2);
      if (v.file_key) Backup_Text(c, font, 420, y, "TYPING");
    }
    if (!slot) Backup_Text(c, font, 420, y, v.dates[r]);
    y += row;
  }
  if (v.n == 0 && v.page == 1) {
    XSetForeground(c.dpy, c.gc, c.fg);
    Backup_Text(c, font, 24, y, "NO FILES ON THE CARD");
  }
}
