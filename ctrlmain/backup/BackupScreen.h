// What the menu-backup and memory-channel screens share on the display
// manager's side (the key actions, the radio's blocks, the answers sent to
// the radio) and on the drawing side (the file list panel).  The flow runs
// on IndMain's thread; the drawing threads read a copy of its view.
#pragma once
#include <cstdint>
#include <mutex>

#include "ctrlmain/backup/BackupFlow.h"
#include "ctrlmain/display/ScreenModule.h"

// The key actions of one screen's matrix.
struct BackupActs {
  BkKind kind;
  uint32_t screen;  // SCR_MENU or SCR_MEMCH
  ScrAction list, load_page, save_page, up, down, load, save, file, display_key;
};

// The view the drawing threads read; seq counts the changes.
struct BackupShared {
  std::mutex mu;
  BkView view;
  char tags[9][BK_TAG_CHARS]{};  // memory channels: the tags of the nine rows
  uint32_t seq = 0;
};

struct IndTask;
class CardVolume;

// IndMain's side of a screen: created on first use in *slot.
struct BackupInd;
BackupInd* Backup_Ind(IndTask* t, void** slot, BkKind kind);
BackupFlow& Backup_Flow(BackupInd* b);
// Carries out a key effect of the screen; true when taken.
// After a change the screen's area is asked to redraw (area: AREA_B and
// AREA_C, or AREA_BC).
bool Backup_Effect(IndTask* t, void** slot, const BackupActs& a, const Effect& e, BackupShared* sh);
void Backup_Publish(BackupInd* b, BackupShared* sh);
void Backup_Term(void** slot);

// Drawing state of one area thread: the text font (loaded on first use).
XFontStruct* Backup_Font(void** st, Display* dpy);
void Backup_AreaTerm(void** st, Display* dpy);
// Text with its top at y.
void Backup_Text(const ScreenAreaCtx& c, XFontStruct* f, int x, int y, const char* s);

// Drawing: the page label at y and the message row (transfer note,
// question or error) at msg_y; the file list (number, name, date; the
// new-name slot in save mode) from y down.
void Backup_DrawHead(const ScreenAreaCtx& c, XFontStruct* f, const BkView& v, int y, int msg_y);
void Backup_DrawList(const ScreenAreaCtx& c, XFontStruct* f, const BkView& v, int y);
