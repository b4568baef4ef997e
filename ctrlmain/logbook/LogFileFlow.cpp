/*
 * Runs the file screen: LogBook_File_Init allocates the folder list and sets up device 1 on the
 * card, and LogBook_File_Free releases that list. Refresh re-reads the folder list. The cursor,
 * toggle and FILE key calls only change screen state and cancel any pending question. Execute
 * either loads the file under the cursor into the working log, or checks a save name and, if a
 * file already has that name, waits for a second execute on the same name before writing. Init
 * must come before every other call, because each of them reads fs->list.
 */
#include "ctrlmain/logbook/LogFileFlow.h"

#include <cstring>
#include <new>

#include "ctrlmain/logbook/LogBook.h"
#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logbook/LogIni.h"
#include "platform/CardVolume.h"

const char* LogBook_File_MsgText(LogFileMsg m) {
  switch (m) {
    case LFM_INVALID_HOLDER: return "                    INVALID HOLDER.";
    case LFM_INVALID_FILE: return "                    INVALID FILE.";
    case LFM_CF_NOT_READY: return "              CF CARD IS NOT READY.";
    case LFM_INVALID_NAME: return "                 INVALID FILE NAME.";
    case LFM_SAME_NAME: return "     SAME FILE NAME ALREADY EXISTS.";
    case LFM_SELECT_FILE: return "     SELECT FILE AND PRESS FILE KEY.";
    case LFM_WENT_WRONG: return "                    A FILE WENT WRONG.";
    case LFM_DISK_FULL: return "                         DISK FULL";
    case LFM_ERROR: return "                             ERROR";
    case LFM_OVERWRITE: return "ARE YOU SURE TO OVER WRITE?";
    case LFM_SAVING: return "         NOW SAVING......";
    case LFM_LOADING: return "         NOW LOADING......";
    case LFM_TRUNCATED: return "  FIRST 5000 QSOS LOADED, REST SKIPPED.";
    default: return "";
  }
}

LogFileMsg Ind_AreaB_LogBook_File_Disp_ErrorMSG(uint8_t code, bool save, bool after_transfer) {
  LogFileMsg m = LFM_NONE;
  // A failed real save is always reported; only the existence check of a
  // new name is silent about a missing file or folder.
  bool quiet = save && !after_transfer;
  // Later tests override earlier ones, so the last matching bit wins: on a save, code 0x84 gives
  // LFM_DISK_FULL rather than LFM_CF_NOT_READY, and on a load, 0x60 gives LFM_INVALID_FILE.
  if ((code & 0x40) && !quiet) m = LFM_INVALID_HOLDER;
  if ((code & 0x20) && !quiet) m = LFM_INVALID_FILE;
  if (code & 0x80) m = LFM_CF_NOT_READY;
  if (code & 0x10) m = LFM_INVALID_FILE;
  if (code & 0x08) m = LFM_INVALID_NAME;
  if ((code & 0x04) && save) m = LFM_DISK_FULL;
  if ((code & 0x02) && save) m = LFM_ERROR;
  return m;
}

int LogBook_File_Init(LogBook_FileScreen* fs, const char* workdir, CardVolume* card) {
  fs->list = new (std::nothrow) zb410q_filelist_tbl;
  // Returns 1 when the list cannot be allocated; otherwise the result of File_LS_MakeFileInfoTbl.
  if (!fs->list) return 1;
  fs->list->ulFileListNum = 0;
  fs->save = false;
  fs->name_entry = false;
  fs->pending = false;
  fs->pending_name[0] = 0;
  fs->cursor = 0;
  return File_LS_MakeFileInfoTbl(1, "/LogBookExt/", "Log", "log", "/dev/sda1", "", "vfat", &fs->card,
                                 workdir, card);
}

void LogBook_File_Free(LogBook_FileScreen* fs) {
  delete fs->list;
  fs->list = nullptr;
}

uint8_t LogBook_File_Refresh(LogBook_FileScreen* fs) {
  uint8_t code;
  File_LS_Get_FileList(&code, &fs->card, fs->list);
  // The cursor may equal the count, which is the new-name slot, so only values past it are
  // clamped.
  if (fs->cursor > fs->list->ulFileListNum) fs->cursor = fs->list->ulFileListNum;
  return code;
}

void LogBook_File_CursorDown(LogBook_FileScreen* fs) {
  if (fs->cursor < fs->list->ulFileListNum) ++fs->cursor;
  // Moving the cursor cancels a pending question, so the next execute checks the name again.
  fs->pending = false;
}
void LogBook_File_CursorUp(LogBook_FileScreen* fs) {
  if (fs->cursor > 0) --fs->cursor;
  fs->pending = false;
}
void LogBook_File_ToggleLoadSave(LogBook_FileScreen* fs) {
  fs->save = !fs->save;
  fs->pending = false;
  fs->name_entry = false;
}
void LogBook_File_FileKey(LogBook_FileScreen* fs) {
  // In LOAD state the FILE key does nothing.
  if (!fs->save) return;
  fs->name_entry = !fs->name_entry;
  fs->pending = false;
}

int LogBook_File_ProposeName(const LogBook_FileScreen* fs, int format, char* out) {
  return File_LS_Get_FileName(out, "Log", LogBook_FormatExt(format), fs->list);
}

uint8_t LogBook_File_CheckSaveName(const char* name) {
  if (!File_LS_NameValid(name)) return FLS_BAD_NAME;
  // This is the same 20-character limit the loader enforces, so a file saved under the name can be
  // loaded back.
  if (strnlen(name, ROG_NAME_LEN + 1) > ROG_NAME_LEN) return FLS_BAD_NAME;
  // Only names the unit can load back: the extension decides the format.
  if (LogBook_FormatFromName(name) == FMT_UNKNOWN) return FLS_BAD_NAME;
  return FLS_OK;
}

namespace {

LogBook_FileResult do_save(LogBook_FileScreen* fs, LogBook_FileContext* ctx, const char* name) {
  LogBook_FileResult r{LFM_NONE, false, false, FLS_OK};
  fs->pending = false;
  int format = LogBook_FormatFromName(name);
  if (Convert_Save(&r.code, format, &ctx->ctrl->stList, ctx->cabrillo, &fs->card, name,
                   &ctx->ctrl->ucFileLoadBreak, &ctx->mtime) != 0) {
    // A zero code with a failed save, which covers a failed export, is shown as the generic
    // LFM_ERROR.
    r.msg = r.code ? Ind_AreaB_LogBook_File_Disp_ErrorMSG(r.code, true, true) : LFM_ERROR;
    return r;
  }
  // Only after a successful save does the working log take the saved name.
  sidecar::copy_field(ctx->ctrl->stList.cName, sizeof ctx->ctrl->stList.cName, name);
  r.saved = true;
  LogBook_File_Refresh(fs);
  // The cursor goes to the last listed file, or to 0 when the list is empty.
  fs->cursor = fs->list->ulFileListNum ? fs->list->ulFileListNum - 1 : 0;
  return r;
}

}  // namespace

LogBook_FileResult LogBook_File_Execute(LogBook_FileScreen* fs, LogBook_FileContext* ctx,
                                        const char* typed) {
  LogBook_FileResult r{LFM_NONE, false, false, FLS_OK};
  // When false, the cursor is on the new-name slot.
  bool listed = fs->cursor < fs->list->ulFileListNum;
  if (!fs->save) {
    if (!listed) {
      r.msg = LFM_INVALID_NAME;
      return r;
    }
    const char* name = fs->list->cFileName[fs->cursor];
    LogImportNote note;
    if (Ind_AreaB_LogBook_CreateRogListTbl(&r.code, name, &fs->card, &ctx->ctrl->stList,
                                           &ctx->ctrl->ucFileLoadBreak, &note) != 0) {
      // Any load failure without bit 0x80 set, including a file that held no record (code 0),
      // shows the generic message.
      r.msg = (r.code & 0x80) ? LFM_CF_NOT_READY : LFM_WENT_WRONG;
      return r;
    }
    // The logging state is reset and the settings file is written only after the list has been
    // replaced.
    Ind_LogBook_Reset_Logging(ctx->ctrl);
    if (ctx->ini) Ind_AreaC_LogBook_RogBook_Write_IniFile(&ctx->ctrl->stList, ctx->ini);
    r.loaded = true;
    // A cut log is said so, never loaded silently.
    if (note.records[LOSS_OVER_LIMIT]) r.msg = LFM_TRUNCATED;
    return r;
  }

  // SAVE
  if (fs->name_entry && !fs->pending) {
    // While the name field is open and no question is waiting, execute only prompts.
    r.msg = LFM_SELECT_FILE;
    return r;
  }
  // A listed file is saved under its own name; the new-name slot uses the typed text, and a null
  // pointer becomes an empty string.
  const char* name = listed ? fs->list->cFileName[fs->cursor] : (typed ? typed : "");
  r.code = LogBook_File_CheckSaveName(name);
  if (r.code != FLS_OK) {
    r.msg = LFM_INVALID_NAME;
    return r;
  }
  // A second execute on the same name confirms the question; a different name starts the check
  // over.
  if (fs->pending && strcmp(fs->pending_name, name) == 0) return do_save(fs, ctx, name);
  // Does the name exist?  Asked before anything is replaced.
  uint8_t code;
  // Only the result code is used; FLS_OK means a file with this name exists.
  File_LS_Load_Func_1(&code, 0, name, nullptr, nullptr, &fs->card);
  if (code & 0x80) {
    r.code = code;
    r.msg = LFM_CF_NOT_READY;
    return r;
  }
  if (code == FLS_OK) {
    fs->pending = true;
    sidecar::copy_field(fs->pending_name, sizeof fs->pending_name, name);
    // Both messages are confirmed by executing again with the same name.
    r.msg = listed ? LFM_OVERWRITE : LFM_SAME_NAME;
    return r;
  }
  // No file has this name, so it is saved without a question.
  return do_save(fs, ctx, name);
}
