// The file screen's flows ("FILE MODE"): folder list, proposed names, save
// with the overwrite question, load, and the messages.  The screen draws and
// reads keys; these functions do the work and say what to show.
#pragma once
#include <time.h>

#include <cstdint>

#include "ctrlmain/cardfile/File_LS.h"
#include "ctrlmain/logbook/LogFormat.h"
#include "ctrlmain/logbook/LogRecord.h"

enum LogFileMsg : int {
  LFM_NONE = 0,
  LFM_INVALID_HOLDER,
  LFM_INVALID_FILE,
  LFM_CF_NOT_READY,
  LFM_INVALID_NAME,
  LFM_SAME_NAME,
  LFM_SELECT_FILE,
  LFM_WENT_WRONG,
  LFM_DISK_FULL,
  LFM_ERROR,
  LFM_OVERWRITE,
  LFM_SAVING,
  LFM_LOADING,
  LFM_TRUNCATED,  // loaded, but the file held more than 5000 QSOs
};
// The text drawn in the message bar (leading spaces centre it).
const char* LogBook_File_MsgText(LogFileMsg m);
// Message for a File_LS result code by its bits; after_transfer: the code
// comes from a real save (not from the existence check of a new name).
LogFileMsg Ind_AreaB_LogBook_File_Disp_ErrorMSG(uint8_t code, bool save, bool after_transfer);

struct LogBook_FileScreen {
  zb410q_file_ls_info_tbl card;   // device 1: "/LogBookExt/" on the card
  zb410q_filelist_tbl* list;      // folder list (owned, about 3.7 MB)
  bool save;                      // SAVE (true) or LOAD state
  bool name_entry;                // typing a new name (FILE key)
  bool pending;                   // a question waits for the second execute
  char pending_name[FLS_NAME_MAX + 1];
  uint32_t cursor;                // index in the list; == count: the new-name slot
};

int LogBook_File_Init(LogBook_FileScreen* fs, const char* workdir, class CardVolume* card);
void LogBook_File_Free(LogBook_FileScreen* fs);
// Reads the folder list and keeps the cursor inside it; the result code.
uint8_t LogBook_File_Refresh(LogBook_FileScreen* fs);
void LogBook_File_CursorDown(LogBook_FileScreen* fs);
void LogBook_File_CursorUp(LogBook_FileScreen* fs);
void LogBook_File_ToggleLoadSave(LogBook_FileScreen* fs);
void LogBook_File_FileKey(LogBook_FileScreen* fs);
// The name offered for a new file: "Log" + 3 digits + extension of format.
int LogBook_File_ProposeName(const LogBook_FileScreen* fs, int format, char* out);

struct LogBook_FileContext {
  struct zb410q_rog_ctrl_tbl* ctrl;        // the working log and its flags
  zb410q_file_ls_info_tbl* ini;            // settings folder (LogBookInit.ini)
  const zb410_rog_summary_tbl* cabrillo;   // Cabrillo header texts
  int format;                              // selected user's format code
  struct timespec mtime;                   // file time to set after a save
};

struct LogBook_FileResult {
  LogFileMsg msg;
  bool saved;
  bool loaded;
  uint8_t code;
};
// The execute key.  typed: the confirmed text of the name field (used when
// the cursor is on the new-name slot).
LogBook_FileResult LogBook_File_Execute(LogBook_FileScreen* fs, LogBook_FileContext* ctx,
                                        const char* typed);
// Checks a name the operator wants to save under; FLS_OK or FLS_BAD_NAME.
uint8_t LogBook_File_CheckSaveName(const char* name);
