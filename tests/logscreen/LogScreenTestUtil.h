// Helpers of the logbook screen tests: keys, a radio on 14.025 MHz CW, fake
// prefix tables and call lookup.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "ctrlmain/logscreen/core/LogEntry.h"

namespace lstest {

// Every key built here is marked synthetic.
inline InputKey Key(uint32_t sym, char ch = 0) {
  InputKey k;
  k.keysym = sym;
  k.ch = ch;
  k.synthetic = true;
  return k;
}
inline LogKeyResult Press(LogScreenState* s, uint32_t sym, const LogEnv& env, bool ctrl = false) {
  return LogScreen_Key(s, Key(sym), ctrl, env);
}
inline void Type(LogScreenState* s, const std::string& text, const LogEnv& env) {
  // Each character goes through as a key whose symbol is its byte value. The uint8_t cast keeps
  // bytes above 127 from turning negative.
  for (char c : text) LogScreen_Key(s, Key(uint32_t(uint8_t(c)), c), false, env);
}
inline LogKeyResult Return(LogScreenState* s, const LogEnv& env) { return Press(s, KS_RETURN, env); }

// This context is shared by the fakes. It holds the hits to search and a flag to break the list
// after the second hit through s, which must then be set. It also counts lookups.
struct FakeRef {
  std::vector<zb410q_prefix_sel_rec> table;
  bool break_after_second = false;
  LogScreenState* s = nullptr;
  int lookups = 0;
};

inline zb410q_prefix_sel_rec Hit(const char* pfx, const char* entity, int cq, int itu, const char* gl,
                                 const char* country = "", const char* city = "") {
  zb410q_prefix_sel_rec h{};
  sidecar::copy_field(h.ucPrefix, sizeof h.ucPrefix, pfx);
  sidecar::copy_field(h.ucEntity, sizeof h.ucEntity, entity);
  h.iCQZ = cq;
  h.iITUZ = itu;
  sidecar::copy_field(h.ucGL, sizeof h.ucGL, gl);
  sidecar::copy_field(h.ucCountry, sizeof h.ucCountry, country);
  sidecar::copy_field(h.ucCity, sizeof h.ucCity, city);
  return h;
}

// Every entry whose prefix starts with the asked text is kept, so an empty text matches all. A
// stop from the hooks, checked before each entry, clears the list and returns 1. The second hit
// calls second_hit and may break the list build.
inline int FakeSearch(void* ctx, const char* prefix, zb410q_prefix_sel_list* list, const PrefixSearchHooks* hooks) {
  auto* f = static_cast<FakeRef*>(ctx);
  list->uiNum = 0;
  const size_t n = strlen(prefix);
  for (const auto& h : f->table) {
    if (hooks && hooks->stop && hooks->stop(hooks->ctx)) {
      list->uiNum = 0;
      return 1;
    }
    if (strncmp(h.ucPrefix, prefix, n) != 0) continue;
    list->stHit[list->uiNum++] = h;
    if (list->uiNum == 2) {
      if (hooks && hooks->second_hit) hooks->second_hit(hooks->ctx);
      if (f->break_after_second) Ind_LogBook_PrefixListCreateBreakFlag_Break(&f->s->ctrl);
    }
  }
  return 0;
}

inline int FakeLookup(void* ctx, const char* call, RefCallInfo* out) {
  auto* f = static_cast<FakeRef*>(ctx);
  ++f->lookups;
  // Only calls starting with DL are found. Any other call returns 1 and leaves out untouched.
  if (strncmp(call, "DL", 2) != 0) return 1;
  *out = RefCallInfo{};
  strcpy(out->cMatch, "DL");
  strcpy(out->cEntity, "GERMANY");
  out->iCQZ = 14;
  out->iITUZ = 28;
  strcpy(out->cGL, "JO31");
  strcpy(out->cCountry, "");
  return 0;
}

// Radio: main VFO on 14.025 MHz in CW (mode code 3), receiving.
inline LogEnv Env(FakeRef* f, uint8_t mode = 3, uint8_t mhz_hi = 0x14, uint8_t mhz_lo = 0x02) {
  LogEnv e;
  e.radio.vfo[0].ucVfoMode = mode;
  e.radio.vfo[0].ucVfo[0] = mhz_hi;
  e.radio.vfo[0].ucVfo[1] = mhz_lo;
  e.radio.vfo[0].ucVfo[2] = 0x50;
  e.radio.vfo[0].ucRxTxStat = 0;
  e.clock.utc = 1781526645;  // 2026-06-15 12:30:45 UTC
  e.prefix_search = FakeSearch;
  e.call_lookup = FakeLookup;
  e.ctx = f;
  return e;
}

// The config is all zero except the entry type.
inline std::unique_ptr<LogScreenState> NewState(uint8_t entry_type) {
  zb410q_config_info cfg{};
  cfg.stRogBookConfigSetup[0].ucRoggingTypeFlag = entry_type;
  return LogScreen_New(cfg);
}

// Reading stops at the first NUL or after n bytes, so a field filled to its full width still reads
// correctly. FIELD uses sizeof, so it needs the array itself, not a pointer.
inline std::string Field(const char* f, size_t n) { return std::string(f, strnlen(f, n)); }
#define FIELD(x) ::lstest::Field(x, sizeof x)

}  // namespace lstest
