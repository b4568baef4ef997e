#include "ctrlmain/backup/BackupScreen.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/Log.h"
#include "ctrlmain/display/IndMain_Task.h"
#include "ctrlmain/screens/ScreenMatrix.h"
#include "platform/CardVolume.h"
#include "platform/PlatformConf.h"

struct BackupInd {
  PlatformConf conf;
  std::unique_ptr<CardVolume> card;
  BackupFlow flow;
  bool ok = false;
};

BackupInd* Backup_Ind(IndTask* t, void** slot, BkKind kind) {
  if (*slot) return static_cast<BackupInd*>(*slot);
  auto* b = new BackupInd;
  b->conf.Load(t->cwd);
  b->card = std::make_unique<CardVolume>(b->conf);
  b->ok = b->flow.Init(kind, t->cwd, b->card.get()) == 0;
  if (!b->ok) Log_Sw(TID_IND, 0x5A, 0x01, uint8_t(kind), LOG_ID_FOLLOW, "backup init");
  if (kind == BK_MEMCH) {
    // The tags kept in the user settings; anything unfit is dropped.
    Bk_TagsFromFile(t->settings.user_sys.stMemChTagData, sizeof t->settings.user_sys.stMemChTagData,
                    b->flow.tags());
  }
  *slot = b;
  return b;
}

BackupFlow& Backup_Flow(BackupInd* b) { return b->flow; }

void Backup_Publish(BackupInd* b, BackupShared* sh) {
  std::lock_guard<std::mutex> g(sh->mu);
  b->flow.View(&sh->view);
  ++sh->seq;
}

namespace {

int send(IndTask* t, const BkBytes& body) {
  if (body.empty()) return 0;
  return IndMain_Send_Radio(t, body.data(), int(body.size()));
}

}  // namespace

bool Backup_Effect(IndTask* t, void** slot, const BackupActs& a, const Effect& e, BackupShared* sh) {
  const bool block = e.kind == EFF_STORE_BLOCK && e.arg == (a.kind == BK_MENU ? BK_MENU_SAVE : BK_MEM_SAVE);
  const bool entry = e.kind == EFF_AFTERCARE && Screen_No(e.mode) == a.screen;
  const bool leave = e.kind == EFF_SCREEN_LEAVE && Screen_No(e.mode) == a.screen;
  if (!block && !entry && !leave && e.kind != EFF_ACTION) return false;
  if (e.kind == EFF_ACTION && e.act != a.list && e.act != a.load_page && e.act != a.save_page &&
      e.act != a.up && e.act != a.down && e.act != a.load && e.act != a.save && e.act != a.file &&
      e.act != a.display_key)
    return false;
  BackupInd* b = Backup_Ind(t, slot, a.kind);
  BackupFlow& f = b->flow;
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
  } else if (e.act == a.load) {
    const BkBytes body = f.Load();
    if (a.kind == BK_MEMCH) {
      static_assert(sizeof t->settings.user_sys.stMemChTagData == sizeof(char[BK_CHANNELS][BK_TAG_CHARS]));
      memcpy(t->settings.user_sys.stMemChTagData, f.tags(), BK_TAG_FILE);
    }
    send(t, body);
  } else if (e.act == a.save) {
    send(t, f.Save());
  }
  Backup_Publish(b, sh);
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

void Backup_Term(void** slot) {
  delete static_cast<BackupInd*>(*slot);
  *slot = nullptr;
}

namespace {
struct BackupArea {
  XFontStruct* font = nullptr;
};
}  // namespace

XFontStruct* Backup_Font(void** st, Display* dpy) {
  auto* a = static_cast<BackupArea*>(*st);
  if (!a) {
    a = new BackupArea;
    *st = a;
  }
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

void Backup_DrawHead(const ScreenAreaCtx& c, XFontStruct* font, const BkView& v, int y, int msg_y) {
  XSetForeground(c.dpy, c.gc, c.fg);
  static const char* kPage[3] = {"MANUAL", "MEM CARD   LOAD", "MEM CARD   SAVE"};
  Backup_Text(c, font, 20, y, kPage[v.page < 3 ? v.page : 0]);
  XSetForeground(c.dpy, c.gc, c.trace);
  // One message row: the transfer note, else the question, else the error.
  const char* m = v.transfer ? "DATA TRANSFER TO EEPROM. PLEASE WAIT." : v.question[0] ? v.question : v.msg;
  if (v.page != 0 && m[0]) Backup_Text(c, font, 20, msg_y, m);
}

void Backup_DrawList(const ScreenAreaCtx& c, XFontStruct* font, const BkView& v, int y) {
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
    Backup_Text(c, font, 90, y, slot ? v.new_name : v.names[r]);
    if (!slot) Backup_Text(c, font, 420, y, v.dates[r]);
    y += row;
  }
  if (v.n == 0 && v.page == 1) {
    XSetForeground(c.dpy, c.gc, c.fg);
    Backup_Text(c, font, 24, y, "NO FILES ON THE CARD");
  }
}
