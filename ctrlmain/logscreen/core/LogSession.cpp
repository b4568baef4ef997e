#include "ctrlmain/logscreen/core/LogSession.h"

#include <cstdio>
#include <new>

#include "ctrlmain/logbook/LogIni.h"
#include "ctrlmain/refdb/PrefixIndex.h"

namespace {
int search(void* ctx, const char* prefix, zb410q_prefix_sel_list* list, const PrefixSearchHooks* hooks) {
  auto* s = static_cast<LogSession*>(ctx);
  return Ind_AreaC_LogBook_LogPrefixSel_ListCreate(s->dir.c_str(), prefix, list, hooks);
}
int lookup(void* ctx, const char* call, RefCallInfo* out) {
  auto* s = static_cast<LogSession*>(ctx);
  if (!s->calls) return 1;
  return RefCall_Lookup(*s->calls, call, out);
}
}  // namespace

int LogSession_Open(LogSession* s, const char* dir, const zb410q_config_info& cfg) {
  if (s->open) return 0;
  s->st = LogScreen_New(cfg);
  if (!s->st) return 1;
  s->dir = dir;
  LogBook_Ini_MakeTbl(&s->ini, dir);
  s->loaded = Ind_AreaC_LogBook_Init_RogListTbl_LoadIniFile(&s->ini, &s->st->ctrl.stList);
  LogScreen_ResetEntry(s->st.get());
  if (s->loaded == INI_BAD) snprintf(s->st->msg, sizeof s->st->msg, "LOG FILE DAMAGED: SET ASIDE");
  RefPrefixCache_Open(dir);  // without tables the search reads nothing
  s->calls.reset(new (std::nothrow) RefCallDb);
  if (s->calls && RefCallDb_Load(dir, s->calls.get()) != 0) s->calls.reset();
  s->open = true;
  return 0;
}

int LogSession_Save(LogSession* s) {
  if (!s->open) return 1;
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

LogEnv LogSession_Env(LogSession* s, const LogBook_RadioView& radio, const LogBook_Clock& clk) {
  LogEnv e;
  e.radio = radio;
  e.clock = clk;
  e.prefix_search = search;
  e.call_lookup = lookup;
  e.ctx = s;
  return e;
}
