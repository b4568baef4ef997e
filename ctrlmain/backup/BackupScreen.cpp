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
  return false;  // the display manager still runs its own part (redraws)
}

void Backup_Term(void** slot) {
  delete static_cast<BackupInd*>(*slot);
  *slot = nullptr;
}

void Backup_DrawFiles(const ScreenAreaCtx& c, const BkView& v, int y0) {
  const int row = 20;
  XSetForeground(c.dpy, c.gc, c.fg);
  static const char* kPage[3] = {"MANUAL", "MEM CARD  LOAD", "MEM CARD  SAVE"};
  CmnResDrawLabel(c.dpy, c.pix, c.gc, 16, y0, kPage[v.page < 3 ? v.page : 0]);
  if (v.page == 0) return;
  int y = y0 + row + 4;
  const uint32_t shown = v.n > v.first ? v.n - v.first : 0;
  const int rows = BkView::ROWS;
  for (int r = 0; r <= rows; ++r) {
    const uint32_t idx = v.first + uint32_t(r);
    const bool slot = v.page == 2 && idx == v.n;
    if (uint32_t(r) >= shown && !slot) break;
    if (r == rows) break;
    const bool cur = idx == v.pos;
    if (cur) {
      XSetForeground(c.dpy, c.gc, c.accent);
      XFillRectangle(c.dpy, c.pix, c.gc, 12, y - 2, unsigned(c.w - 32), unsigned(row));
      XSetForeground(c.dpy, c.gc, c.bg);
    } else {
      XSetForeground(c.dpy, c.gc, c.fg);
    }
    char line[64];
    if (slot) snprintf(line, sizeof line, "NEW  %s", v.new_name);
    else snprintf(line, sizeof line, "%3u  %s", unsigned(idx + 1), v.names[r]);
    CmnResDrawLabel(c.dpy, c.pix, c.gc, 20, y, line);
    y += row;
  }
  XSetForeground(c.dpy, c.gc, c.trace);
  const int bottom = c.h - 2 * row - 6;
  if (v.question[0]) CmnResDrawLabel(c.dpy, c.pix, c.gc, 16, bottom, v.question);
  if (v.msg[0]) CmnResDrawLabel(c.dpy, c.pix, c.gc, 16, bottom + row, v.msg);
  if (v.transfer) CmnResDrawLabel(c.dpy, c.pix, c.gc, 16, bottom + row, "DATA TRANSFER TO EEPROM. PLEASE WAIT.");
}
