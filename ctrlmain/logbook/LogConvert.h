// Saving and loading whole logs through File_LS.
#pragma once
#include <time.h>

#include <cstdint>

#include "ctrlmain/cardfile/File_LS.h"
#include "ctrlmain/logbook/LogFormat.h"

constexpr size_t LOG_LOAD_BUFFER = 2560000;  // largest log file loaded

// Builds the log in the given format and writes it whole under name (null:
// the list's name).  Returns 1 when nothing was written (no memory, broken
// off by the break flag, or the transfer failed: see *result).
int Convert_Save(uint8_t* result, int format, const zb410q_rog_list_tbl* list,
                 const zb410_rog_summary_tbl* hdr, zb410q_file_ls_info_tbl* t,
                 const char* name = nullptr, const uint8_t* brk = nullptr,
                 const struct timespec* mtime = nullptr);

// Loads a log file (format by extension) into list.  The list is replaced
// only when the file was read whole, parsed without a break and gave at
// least one record; otherwise it is left as it was and 1 is returned
// (*result holds the transfer code; 0 when the file simply held no record).
// note (optional) receives what the file held that the log could not keep
// (records after the 5000th among them).
int Ind_AreaB_LogBook_CreateRogListTbl(uint8_t* result, const char* name,
                                       zb410q_file_ls_info_tbl* t, zb410q_rog_list_tbl* list,
                                       const uint8_t* brk = nullptr, LogImportNote* note = nullptr);

// A log list on the heap (about 1.1 MB), tried 10 times 20 ms apart.
zb410q_rog_list_tbl* LogBook_AllocList();
void LogBook_FreeList(zb410q_rog_list_tbl* l);
