/*
 * Moves whole logs between files handled by File_LS and log lists held on the heap. Saving builds
 * the full exported text in memory and then writes it with one File_LS_Save_ProvideFunc call, so a
 * break or an out-of-memory error leaves no file written. Loading reads the file into a temporary
 * buffer and parses it into a separately allocated scratch list. The caller's list is overwritten
 * only when the parse ran to the end without a break and gave at least one record.
 * LogBook_AllocList and LogBook_FreeList are a pair: the list comes from nothrow operator new and
 * goes back through operator delete.
 */
#include "ctrlmain/logbook/LogConvert.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/Log.h"
#include "common/Retry.h"
#include "ctrlmain/logbook/LogBook.h"

namespace {
enum : uint8_t { TID_LOGBOOK = 0xB6, POS0 = 0x62 };
}

zb410q_rog_list_tbl* LogBook_AllocList() {
  zb410q_rog_list_tbl* l = nullptr;
  Retry_Alloc([&] {
    l = static_cast<zb410q_rog_list_tbl*>(::operator new(sizeof(zb410q_rog_list_tbl), std::nothrow));
    return l != nullptr;
  });
  // The raw storage is initialised only when the allocation succeeded; on failure the error is
  // logged and null is returned.
  if (l) Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, l);
  else Log_Sw(TID_LOGBOOK, POS0, 1, 0, LOG_ID_ALLOC, "list");
  return l;
}

void LogBook_FreeList(zb410q_rog_list_tbl* l) { ::operator delete(l); }

int Convert_Save(uint8_t* result, int format, const zb410q_rog_list_tbl* list,
                 const zb410_rog_summary_tbl* hdr, zb410q_file_ls_info_tbl* t, const char* name,
                 const uint8_t* brk, const struct timespec* mtime) {
  *result = FLS_OK;
  std::string text;
  try {
    if (!LogBook_Export(format, *list, hdr, &text, brk)) return 1;  // broken off: nothing written
  } catch (const std::bad_alloc&) {
    Log_Sw(TID_LOGBOOK, POS0, 2, 0, LOG_ID_ALLOC, "export");
    return 1;
  }
  char own[ROG_NAME_LEN + 1];
  // With no name given, the list's own name field is copied into a local buffer one char longer
  // than ROG_NAME_LEN.
  if (!name) {
    sidecar::copy_field(own, sizeof own, list->cName);
    name = own;
  }
  return File_LS_Save_ProvideFunc(result, name, text.data(), text.size(), t, mtime);
}

int Ind_AreaB_LogBook_CreateRogListTbl(uint8_t* result, const char* name,
                                       zb410q_file_ls_info_tbl* t, zb410q_rog_list_tbl* list,
                                       const uint8_t* brk, LogImportNote* note) {
  *result = FLS_OK;
  // The extension picks the parser; an unknown one returns 1 with *result still FLS_OK.
  LogFormat fmt = LogBook_FormatFromName(name);
  if (fmt == FMT_UNKNOWN) return 1;
  // The list name holds 20 characters; a longer name is refused, not cut.
  if (strnlen(name, ROG_NAME_LEN + 1) > ROG_NAME_LEN) {
    *result = FLS_BAD_NAME;
    return 1;
  }
  std::unique_ptr<char[]> buf;
  Retry_Alloc([&] {
    buf.reset(new (std::nothrow) char[LOG_LOAD_BUFFER]);
    return buf != nullptr;
  });
  if (!buf) {
    Log_Sw(TID_LOGBOOK, POS0, 3, 0, LOG_ID_ALLOC, "load buf");
    return 1;
  }
  size_t len = 0;
  if (File_LS_Load_Func(result, LOG_LOAD_BUFFER, name, buf.get(), &len, t) != 0) return 1;
  // Parsing goes into a scratch list, so a failed or broken import leaves the caller's list
  // unchanged.
  zb410q_rog_list_tbl* scratch = LogBook_AllocList();
  if (!scratch) return 1;
  bool complete = LogBook_Import(fmt, std::string_view(buf.get(), len), scratch, brk, note);
  // The load buffer, up to LOG_LOAD_BUFFER bytes, is released as soon as parsing ends, before the
  // copy.
  buf.reset();
  int rc = 1;
  if (complete && !LogBook_Broken(brk) && scratch->ulCount > 0) {
    sidecar::copy_field(scratch->cName, sizeof scratch->cName, name);
    memcpy(list->cName, scratch->cName, sizeof list->cName);
    // The capacity is reset to the fixed ROG_LIST_CAPACITY, and the whole record array is copied,
    // not just ulCount records.
    list->ulCapacity = ROG_LIST_CAPACITY;
    list->ulCount = scratch->ulCount;
    memcpy(list->stRecord, scratch->stRecord, sizeof list->stRecord);
    rc = 0;
  }
  LogBook_FreeList(scratch);
  return rc;
}
