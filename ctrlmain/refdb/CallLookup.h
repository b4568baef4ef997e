// Entity, zones, locator, country and city of a whole call sign.
//
// The longest prefix of the prefix table that the call starts with decides,
// after the whole-call exceptions ("Exact_Call_File": calls whose entity or
// zones differ from their prefix's, such as stations in Antarctica or a
// special event) and after portable forms are resolved:
//   EA8/DL1AB, DL1AB/EA8   the shorter part is the prefix (equal lengths:
//   VK9X/W1AW              the part that is itself a prefix, else the first)
//   DL1AB/P, KH6XX/M       /P /M /A /B /R /QRP /QRPP /LH are dropped
//   UA9ABC/1               a single digit replaces the call area: UA1ABC
//   W1AW/MM, W1AW/AM       maritime and aeronautical mobile: no entity
//
// Exact_Call_File (working directory): text lines, fields separated by TAB,
// lines ended by CR LF or LF:
//   CALL  entity  cq-index  itu-index  locator-index  country-index(999 none)  city-index
// (the prefix file's line with a whole call sign in place of the prefix).
#pragma once
#include <cstddef>
#include <vector>

#include "ctrlmain/refdb/PrefixIndex.h"

constexpr int REF_CALL_MAX = 20;  // longest call sign handled
constexpr const char* EXACT_CALL_FILE = "Exact_Call_File";

// Aligned so that the indices of the (packed) prefix entry are aligned too.
struct alignas(4) RefExactCall {
  prefix_data stIdx;  // the six indices (ucPrefixString empty)
  char cCall[REF_CALL_MAX + 1];
};

// Parses Exact_Call_File text into out, sorted by call.  0 success, else the
// 1-based number of the first bad line (out is then empty).  Blank lines are
// skipped; calls are upper-cased.
int RefCall_Parse_Exact(const char* text, size_t len, std::vector<RefExactCall>* out);

struct RefCallDb {
  RefPrefixIndex prefixes;
  std::vector<RefExactCall> exact;  // sorted by cCall
};
// Reads the prefix group of dir and, when present, its Exact_Call_File.
// 0 success, 1 failure (logged).
int RefCallDb_Load(const char* dir, RefCallDb* db);

struct RefCallInfo {
  char cMatch[REF_CALL_MAX + 2];  // the prefix text, or "=" and the whole call
  char cEntity[34];
  int iCQZ;
  int iITUZ;
  char cGL[5];
  char cCountry[36];  // empty: no country
  char cCity[36];
};

// Upper-cases call into out (REF_CALL_MAX + 1 bytes).  False when it is
// empty, too long or holds anything but letters, digits and '/'.
bool RefCall_Normalize(const char* call, char* out);
// 0 and out filled when the call resolves to an entity, else 1.
int RefCall_Lookup(const RefCallDb& db, const char* call, RefCallInfo* out);
