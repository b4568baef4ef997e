/*
 * Wraps the logbook file flow for the file screen. Opening binds a card volume and the file list,
 * and sets up a one-field name entry. Execute either asks for a second press before a load
 * replaces a non-empty working log, or builds the save name and runs the flow. Each result becomes
 * the message line, and moving the cursor or toggling load/save drops a pending question.
 */
#include "ctrlmain/logscreen/core/LogFileUi.h"

#include <cstdio>
#include <cstring>

#include "ctrlmain/logbook/LogFormat.h"
#include "platform/CardVolume.h"
#include "platform/PlatformConf.h"

namespace {
constexpr uint32_t kNameAttr = ATTR_DIGIT | ATTR_UPPER | ATTR_LOWER | Attr_SignGroup(5) | ATTR_NOUPDOWN;

// Uses the selected user's file format, or ADIF when no user is selected; this decides the
// extension added to typed names.
int user_format(const LogScreenState* s) {
  const zb410q_rogbook_config_setup* u = LogBook_SelectedUser(&s->ctrl);
  return u ? int(u->ucFileFormatFlag) : int(FMT_ADIF);
}
void set_msg(LogFileUi* u, const char* m) { snprintf(u->msg, sizeof u->msg, "%s", m); }
}  // namespace

int LogFileUi_OpenWith(LogFileUi* u, const char* dir, std::unique_ptr<CardVolume> card) {
  // Closing first frees any earlier file screen and card before they are replaced, so reopening
  // does not leak them.
  LogFileUi_Close(u);
  u->card = std::move(card);
  if (LogBook_File_Init(&u->fs, dir, u->card.get()) != 0) return 1;
  u->ready = true;
  u->f_name = input_screen_info{};
  u->f_name.arrow[0].ucFieldNum = 1;
  // The name field holds up to 40 characters: digits, letters and sign group 5, with no up/down
  // stepping.
  u->f_name.arrow[0].field[0].ucMaxChars = 40;
  u->f_name.arrow[0].field[0].ulFieldAttr = kNameAttr;
  u->load_ask = false;
  u->msg[0] = 0;
  uint8_t code = LogBook_File_Refresh(&u->fs);
  // A failed refresh still returns 0; the screen opens and the message line shows the error.
  if (code != FLS_OK) set_msg(u, LogBook_File_MsgText(Ind_AreaB_LogBook_File_Disp_ErrorMSG(code, false, false)));
  return 0;
}

int LogFileUi_Open(LogFileUi* u, const char* dir) {
  PlatformConf conf;
  conf.Load(dir);
  return LogFileUi_OpenWith(u, dir, std::make_unique<CardVolume>(conf));
}

void LogFileUi_Close(LogFileUi* u) {
  if (u->ready) LogBook_File_Free(&u->fs);
  u->ready = false;
  u->card.reset();
}

void LogFileUi_SaveName(const char* typed, int format, char* out, size_t cap) {
  char ext[16];
  if (Ind_AreaB_LogBook_GetExt(typed, ext, sizeof ext) == 0 && ext[0])
    snprintf(out, cap, "%s", typed);
  else
    snprintf(out, cap, "%s.%s", typed, LogBook_FormatExt(format));
}

bool LogFileUi_Execute(LogFileUi* u, LogScreenState* s, zb410q_file_ls_info_tbl* ini, time_t now) {
  if (!u->ready) return false;
  LogBook_FileScreen& fs = u->fs;
  const bool listed = fs.cursor < fs.list->ulFileListNum;
  // Asks only for a load of a listed file over a non-empty log. A second Execute on the same row
  // goes ahead, and any other row asks again.
  if (!fs.save && listed && s->ctrl.stList.ulCount > 0 &&
      !(u->load_ask && u->load_ask_cursor == fs.cursor)) {
    // A load replaces the working log: asked first.
    u->load_ask = true;
    u->load_ask_cursor = fs.cursor;
    set_msg(u, "REPLACE THE LOG? EXECUTE AGAIN");
    return false;
  }
  u->load_ask = false;
  char name[FLS_NAME_MAX + 1] = "";
  const char* typed = u->f_name.arrow[0].field[0].pcEditString;
  // With nothing typed, name stays empty when it is passed to the flow.
  if (typed[0]) LogFileUi_SaveName(typed, user_format(s), name, sizeof name);
  LogBook_FileContext ctx{&s->ctrl, ini, nullptr, user_format(s), {now, 0}};
  LogBook_FileResult r = LogBook_File_Execute(&fs, &ctx, name);
  set_msg(u, r.saved ? "SAVED" : r.loaded ? "LOADED" : LogBook_File_MsgText(r.msg));
  // After a load, the entry is reset so that no half-made entry from the old log remains.
  if (r.loaded) LogScreen_ResetEntry(s);
  // After a save, the typed name is cleared so the next save starts blank.
  if (r.saved) u->f_name.arrow[0].field[0].pcEditString[0] = 0;
  return false;
}

void LogFileUi_Down(LogFileUi* u) {
  if (u->ready) LogBook_File_CursorDown(&u->fs);
  // Any cursor move cancels a pending load question, so a later Execute asks again.
  u->load_ask = false;
}
void LogFileUi_Up(LogFileUi* u) {
  if (u->ready) LogBook_File_CursorUp(&u->fs);
  u->load_ask = false;
}
void LogFileUi_Toggle(LogFileUi* u) {
  if (u->ready) LogBook_File_ToggleLoadSave(&u->fs);
  u->load_ask = false;
  u->msg[0] = 0;
}
void LogFileUi_NameKey(LogFileUi* u) {
  if (u->ready) LogBook_File_FileKey(&u->fs);
}
