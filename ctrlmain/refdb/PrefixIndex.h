// The prefix tables in memory with a sorted index of the prefix texts.
//
// The entry screen searches on every keystroke; reading seven table files
// each time costs milliseconds on a busy unit.  While the logbook is open the
// tables stay in memory (RefPrefixCache_Open/Close) and are read again only
// after a table write of this process (the card import or the database
// editor, see Ref_Tables_Generation).  A search is a binary search over the
// index: the hits of a typed prefix form one run of it.
#pragma once
#include <cstdint>
#include <vector>

#include "ctrlmain/refdb/PrefixDb.h"

class RefPrefixIndex {
 public:
  // Reads the tables of dir (as RefPrefixDb_Load) and builds the index.
  // 0 success, 1 failure (logged; the index is then empty).
  int Load(const char* dir);
  // Takes tables already in memory (prefix, entity, zone and locator tables
  // required).  0 success, 1 when a required table is missing.
  int Build(RefPrefixDb&& db);
  bool loaded() const { return db_.prefix != nullptr; }
  const RefPrefixDb& db() const { return db_; }
  int count() const { return int(hits_.size()); }
  const prefix_data& entry(int i) const { return db_.prefix->stData[i]; }

  // The logbook's search: every entry whose first n characters equal the
  // typed prefix (n characters, case ignored), in table order, at most
  // PREFIX_SEL_MAX hits; hooks as RefPrefix_Search.  When indices is given it
  // receives the table index of each hit.  0, or 1 when stopped (list empty).
  int Search(const char* prefix, zb410q_prefix_sel_list* list, const PrefixSearchHooks* hooks = nullptr,
             std::vector<int>* indices = nullptr) const;
  // The entry with the longest prefix text that text starts with (case
  // ignored; the lowest table index among equal texts), -1 when none.
  int Longest(const char* text) const;

 private:
  RefPrefixDb db_;
  // Sorted keys: the upper-cased text in the high 48 bits, the table index
  // in the low 16 (so equal texts stay in table order).
  std::vector<uint64_t> keys_;
  std::vector<zb410q_prefix_sel_rec> hits_;  // hit of every entry, by table index
};

// ---- the copy kept while the logbook is open (one per process) ----
// Loads the tables of dir and keeps them until RefPrefixCache_Close.
// 0 success, 1 failure (logged; nothing is kept).
int RefPrefixCache_Open(const char* dir);
void RefPrefixCache_Close();
// True while tables of dir are kept.
bool RefPrefixCache_IsOpen(const char* dir);
// Search over the kept tables of dir, read again first when a table was
// written since they were loaded.  -1 when no tables of dir are kept (the
// caller then reads the files), else as RefPrefixIndex::Search (1 also when
// reloading failed; the list is then empty).  The hooks run under the
// cache's lock: they must not call back into it.
int RefPrefixCache_Search(const char* dir, const char* prefix, zb410q_prefix_sel_list* list,
                          const PrefixSearchHooks* hooks = nullptr);
