// What the menu-backup and memory-channel screens share on the display
// manager's side (the key actions, the radio's blocks, the answers sent to
// the radio) and on the drawing side (the file list panel).  The flow runs
// on IndMain's thread; the drawing threads read a copy of its view.
#pragma once
#include <cstdint>
#include <mutex>

#include "ctrlmain/backup/BackupFlow.h"
#include "ctrlmain/display/ScreenModule.h"
#include "ctrlmain/input/core/CharInput.h"

// The key actions of one screen's matrix.
struct BackupActs {
  BkKind kind;
  uint32_t screen;  // SCR_MENU or SCR_MEMCH
  ScrAction list, load_page, save_page, up, down, load, save, file, display_key;
};

// The view the drawing threads read; seq counts the changes.  The typed
// name and the tags are edited here by the area thread that takes the keys
// and picked up by IndMain before a save.
struct BackupShared {
  std::mutex mu;
  BkView view;
  uint32_t seq = 0;
  // The new name (one field) while the save page's empty slot is chosen.
  input_screen_info name_form;
  bool name_open = false;
  // Memory channels: the tag table, the channels of the nine rows shown,
  // the form the keys edit (one row per channel row) and whether the
  // operator changed tags since IndMain last took them.
  char all_tags[BK_CHANNELS][BK_TAG_CHARS]{};
  int tag_idx[9]{0, 1, 2, 3, 4, 5, 6, 7, 8};
  input_screen_info tag_form;
  int tag_row = -1;
  bool tags_changed = false;
};

// The blinking transfer notice: timer of the timer service (0.5 s, until
// cancelled) addressed to the screen's area while a load runs.
constexpr int32_t BK_BLINK_US = 500000;
constexpr uint8_t BK_BLINK_TIMER_MENU = 0x34, BK_BLINK_TIMER_MEMCH = 0x3C;

// Field attribute of the name and tag fields.
constexpr uint32_t BK_FIELD_ATTR = ATTR_NOUPDOWN | ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(0);
// The keys of the name field: true when the key was for it (the caller
// redraws).  Up, Down and Tab are the radio's.
bool Backup_NameKey(BackupShared* sh, const InputKey& k);
// A key for the tag of the row the radio's cursor is on (row 0..8, -1 none);
// a tag that would not be valid keeps its old text.  True when taken.
bool Backup_TagKey(BackupShared* sh, int row, const InputKey& k);

struct IndTask;
class CardVolume;

// IndMain's side of a screen: created on first use in *slot.
struct BackupInd;
// The radio model's folders are chosen at creation (the model the radio's
// status frames announced).
BackupInd* Backup_Ind(IndTask* t, void** slot, BkKind kind, BackupShared* sh);
BackupFlow& Backup_Flow(BackupInd* b);
// Carries out a key effect of the screen; true when taken.
// After a change the screen's area is asked to redraw (area: AREA_B and
// AREA_C, or AREA_BC).
bool Backup_Effect(IndTask* t, void** slot, const BackupActs& a, const Effect& e, BackupShared* sh);
// cmd: the radio frame being handled (0 for none).
void Backup_Publish(BackupInd* b, BackupShared* sh, uint8_t cmd = 0);
// Memory channels: tags the operator typed go to the flow and the user
// settings.
void Backup_TagsPull(IndTask* t, BackupInd* b, BackupShared* sh);
// Every status frame: a transfer whose screen is no longer shown (the unit
// synchronised onto another screen after a suspend) is over.
void Backup_Status(IndTask* t, void** slot, const BackupActs& a, BackupShared* sh);
void Backup_Term(void** slot);

// Drawing state of one area thread: the text font (loaded on first use).
XFontStruct* Backup_Font(void** st, Display* dpy);
// The blink phase of the transfer notice: a timer tick (eid EV_TIMEOUT)
// turns it over; true while the notice shows.
bool Backup_BlinkPhase(void** st, uint8_t eid, bool transfer);
// While a load's data is with the radio, the radio's own exchange frames
// (0x3C, 0x3D) do not wipe the panel: its last full picture stays and only
// the message row is drawn again.  True when this draw may do so; the
// caller then draws the message row alone (Backup_DrawMsgRow).
bool Backup_KeepsPanel(void** st, const BkView& v);
// The panel was drawn whole (full = true) or drawn over by another screen.
void Backup_PanelDrawn(void** st, bool full);
// The other screens' drawing takes the area: the kept picture is gone.
void Backup_AreaLeave(void* st, const ScreenAreaCtx& c);
// The message row alone, over its own background band (x 20, from msg_y).
void Backup_DrawMsgRow(const ScreenAreaCtx& c, XFontStruct* f, const BkView& v, int msg_y, bool blink);
// Keys go to this panel while it is shown.
void Backup_TakeFocus(const ScreenAreaCtx& c);
void Backup_AreaTerm(void** st, Display* dpy);
// Text with its top at y.
void Backup_Text(const ScreenAreaCtx& c, XFontStruct* f, int x, int y, const char* s);

// Drawing: the page label at y and the message row (transfer note,
// question or error) at msg_y; the file list (number, name, date; the
// new-name slot in save mode) from y down.
// blink: the transfer notice's phase.
void Backup_DrawHead(const ScreenAreaCtx& c, XFontStruct* f, const BkView& v, int y, int msg_y, bool blink);
// name: the name field's text and cursor (when v.name_entry).
void Backup_DrawList(const ScreenAreaCtx& c, XFontStruct* f, const BkView& v, int y, const char* name, int cursor);
// Text and cursor of a one-field form.
void Backup_FieldText(const input_screen_info& f, int row, char out[INPUT_TEXT_MAX], int* cursor);
