// "LogBookInit.ini": the working log kept across power cycles, in the
// logbook settings folder of internal memory.
//
//   0  list name, 20 bytes      20 its terminator (1 byte)
//  21  count, u32 LE            25 capacity (5001), u32 LE
//  29  count x 228-byte record images
//
// Written whole and atomically after each completed entry, after a load,
// after an edit and at shutdown.  A file whose count does not match its size
// or exceeds 5000 is set aside as "LogBookInit.ini.bad" (".bad.1", ".bad.2"
// when earlier ones are still there) and reported.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ctrlmain/cardfile/File_LS.h"
#include "ctrlmain/logbook/LogRecord.h"

constexpr const char* LOG_INI_NAME = "LogBookInit.ini";
constexpr const char* LOG_INI_BAD_NAME = "LogBookInit.ini.bad";
constexpr size_t LOG_INI_HEADER = 29;
constexpr size_t LOG_INI_MAX = LOG_INI_HEADER + ROG_RECORD_SIZE * ROG_LIST_MAX;

// Result of loading the working log.
enum LogIniLoad : int { INI_LOADED = 0, INI_MISSING = 1, INI_BAD = 2, INI_ERROR = 3 };

std::vector<uint8_t> LogBook_Ini_Encode(const zb410q_rog_list_tbl& l);
// False (list untouched) when the image is malformed.
bool LogBook_Ini_Decode(const uint8_t* data, size_t size, zb410q_rog_list_tbl* l);

// Renames the file from to bad, or to bad + ".1", ".2", ... when that name is
// taken, never replacing an earlier one; the name used, empty on failure.
std::string LogBook_Ini_SetAside(const std::string& from, const std::string& bad);

// The settings folder table: internal memory, "/LogBookINI/", "LogBookInit", "ini".
int LogBook_Ini_MakeTbl(zb410q_file_ls_info_tbl* t, const char* workdir);
// Loads the working log; any failure leaves an empty list.  A malformed file
// is renamed aside and INI_BAD returned so the caller can tell the operator.
LogIniLoad Ind_AreaC_LogBook_Init_RogListTbl_LoadIniFile(zb410q_file_ls_info_tbl* t,
                                                         zb410q_rog_list_tbl* l);
// Writes the working log whole (atomically); 0 on success.
int Ind_AreaC_LogBook_RogBook_Write_IniFile(const zb410q_rog_list_tbl* l, zb410q_file_ls_info_tbl* t);
// The operator's "clear the log": empties the list and deletes every file of
// the settings folder (no shell).
int LogBook_ClearWorkingLog(zb410q_rog_list_tbl* l, zb410q_file_ls_info_tbl* t);
