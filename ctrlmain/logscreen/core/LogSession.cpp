/*
 * Opens, saves and closes the shared logbook session, and gives keys a LogEnv whose callbacks
 * reach the session through ctx. Open builds the screen state and loads LogBookInit.ini into the
 * working log. It also opens the prefix cache and the call database. Save and Close write the log
 * back. ClearIfAsked empties the log when the selected user's log mode is 2.
 */
#include "ctrlmain/logscreen/core/LogSession.h"

#include <time.h>

#include <cstdio>
#include <new>

#include "common/System_File.h"
#include "ctrlmain/logbook/LogIni.h"
#include "ctrlmain/refdb/PrefixIndex.h"

namespace {
int search(void* ctx, const char* prefix, zb410q_prefix_sel_list* list, const PrefixSearchHooks* hooks) {
  // ctx is the session that LogSession_Env stored, and the search reads the prefix tables under
  // its directory.
  auto* s = static_cast<LogSession*>(ctx);
  return Ind_AreaC_LogBook_LogPrefixSel_ListCreate(s->dir.c_str(), prefix, list, hooks);
}
int lookup(void* ctx, const char* call, RefCallInfo* out) {
  auto* s = static_cast<LogSession*>(ctx);
  // With no call database loaded, every lookup returns 1, meaning unresolved.
  if (!s->calls) return 1;
  return RefCall_Lookup(*s->calls, call, out);
}
}  // namespace

int LogSession_Open(LogSession* s, const char* dir, const zb410q_config_info& cfg) {
  // Opening a session that is already open does nothing and returns 0.
  if (s->open) return 0;
  s->st = LogScreen_New(cfg);
  if (!s->st) return 1;
  s->dir = dir;
  LogBook_Ini_MakeTbl(&s->ini, dir);
  s->loaded = Ind_AreaC_LogBook_Init_RogListTbl_LoadIniFile(&s->ini, &s->st->ctrl.stList);
  LogScreen_ResetEntry(s->st.get());
  // A damaged settings file still lets the session open; only the message line reports it.
  if (s->loaded == INI_BAD) snprintf(s->st->msg, sizeof s->st->msg, "LOG FILE DAMAGED: SET ASIDE");
  RefPrefixCache_Open(dir);  // without tables the search reads nothing
  s->calls.reset(new (std::nothrow) RefCallDb);
  // A failed table load leaves calls null, so lookups return 1 while Open still succeeds.
  if (s->calls && RefCallDb_Load(dir, s->calls.get()) != 0) s->calls.reset();
  s->open = true;
  return 0;
}

int LogSession_Save(LogSession* s) {
  if (!s->open) return 1;
  // Counts every attempt, including failed ones, which are also counted in write_failures.
  ++s->writes;
  int rc = Ind_AreaC_LogBook_RogBook_Write_IniFile(&s->st->ctrl.stList, &s->ini);
  if (rc) ++s->write_failures;
  return rc;
}

int LogSession_Close(LogSession* s) {
  if (!s->open) return 0;
  int rc = LogSession_Save(s);
  RefPrefixCache_Close();
  s->calls.reset();
  s->open = false;
  return rc;
}

bool LogSession_ClearIfAsked(LogSession* s) {
  if (!s->open) return false;
  LogScreenState* st = s->st.get();
  // A user ID of 5 or more falls back to user 0.
  const uint8_t id = st->cfg.ucSelectUserID < 5 ? st->cfg.ucSelectUserID : 0;
  zb410q_rogbook_config_setup& u = st->cfg.stRogBookConfigSetup[id];
  if (u.ucRoggingModeFlag != 2) return false;
  u.ucRoggingModeFlag = 0;
  Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, &st->ctrl.stList);
  LogScreen_ResetEntry(st);
  const std::string folder = s->dir + "/LogBookINI";
  // Tried again a few times (100 ms apart) while a file stays.
  bool gone = false;
  // Makes up to 10 attempts, sleeping 100 ms after each failure, about 1 s at most.
  for (int i = 0; i < 10 && !gone; ++i) {
    gone = Dir_Remove_Files(folder.c_str()) == 0;
    if (!gone) {
      struct timespec ts{0, 100 * 1000 * 1000};
      nanosleep(&ts, nullptr);
    }
  }
  // The log is emptied in memory either way; only the message tells whether the folder's files
  // went.
  if (gone)
    snprintf(st->msg, sizeof st->msg, "LOG CLEARED");
  else
    snprintf(st->msg, sizeof st->msg, "LOG CLEARED, FILE NOT DELETED");
  return true;
}

LogEnv LogSession_Env(LogSession* s, const LogBook_RadioView& radio, const LogBook_Clock& clk) {
  LogEnv e;
  e.radio = radio;
  e.clock = clk;
  e.prefix_search = search;
  e.call_lookup = lookup;
  e.ctx = s;
  return e;
}
