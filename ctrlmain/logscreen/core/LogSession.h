// The running logbook: the entry state with the working log, its settings
// file (LogBookInit.ini), the prefix tables kept in memory and the call-sign
// lookup.  One per process, shared by the display manager's thread (function
// keys) and the panels' threads (keyboard, drawing) under its lock.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "ctrlmain/cardfile/File_LS.h"
#include "ctrlmain/logbook/LogIni.h"
#include "ctrlmain/logscreen/core/LogEntry.h"

struct LogSession {
  std::mutex mu;
  bool open = false;
  std::string dir;                    // working directory (tables, settings folder)
  std::unique_ptr<LogScreenState> st;
  zb410q_file_ls_info_tbl ini{};
  LogIniLoad loaded = INI_MISSING;
  std::unique_ptr<RefCallDb> calls;   // null when the tables are missing
  int writes = 0;                     // LogBookInit.ini writes (for tests)
  int write_failures = 0;
};

// Opens the logbook (caller holds mu): reads LogBookInit.ini of dir, keeps
// the prefix tables of dir in memory and loads the call lookup.  0 success
// (an empty log when there is no file yet), 1 when no memory.
int LogSession_Open(LogSession* s, const char* dir, const zb410q_config_info& cfg);
// Writes the working log whole (atomically); 0 success (caller holds mu).
int LogSession_Save(LogSession* s);
// Writes the working log and lets go of the tables (caller holds mu).
int LogSession_Close(LogSession* s);
// "Clear the log" (the selected user's log mode 2), applied when the
// settings screen is left: the working log emptied, every file of the
// settings folder deleted, the mode set back to 0.  true when it was asked
// for (the caller then writes the user settings).  Caller holds mu.
bool LogSession_ClearIfAsked(LogSession* s);
// The environment of a key: searches and lookups over the session's tables.
LogEnv LogSession_Env(LogSession* s, const LogBook_RadioView& radio, const LogBook_Clock& clk);
