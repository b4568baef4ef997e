// The logbook's use of the prefix group: the prefix search behind the prefix
// selection list, the joined prefix database list, and the writers that
// rebuild the prefix group's table files from an edited joined list.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "ctrlmain/refdb/RefTables.h"

constexpr int PREFIX_SEL_MAX = 5001;

// The prefix selection list (hits in table order).
struct zb410q_prefix_sel_list {
  uint32_t uiNum;
  zb410q_prefix_sel_rec stHit[PREFIX_SEL_MAX];
};

// The tables the search and the joined list read, loaded once.
struct RefFree {
  void operator()(void* p) const { free(p); }
};
struct RefPrefixDb {
  std::unique_ptr<prefix_tbl, RefFree> prefix;
  std::unique_ptr<entity_tbl, RefFree> entity;
  std::unique_ptr<cqz_no_tbl, RefFree> cqz;
  std::unique_ptr<ituz_no_tbl, RefFree> ituz;
  std::unique_ptr<gl_no_tbl, RefFree> gl;
  std::unique_ptr<country_tbl, RefFree> country;        // may be absent
  std::unique_ptr<country_vs_city_tbl, RefFree> city;   // may be absent
};
// Reads the prefix, entity, zone and locator tables (required) and the
// country and city tables (optional: without them names stay empty).
// 0 success, 1 failure (logged).
int RefPrefixDb_Load(const char* dir, RefPrefixDb* db);

// One entry as the search lists it (prefix cut to 4 characters, names to
// the list's widths).
void RefPrefix_Hit(const RefPrefixDb& db, const prefix_data& p, zb410q_prefix_sel_rec* hit);
// The entry's country and city names (fields of 36 characters that may lack
// their NUL), nullptr when it has none.
const char* RefPrefix_CountryName(const RefPrefixDb& db, const prefix_data& p);
const char* RefPrefix_CityName(const RefPrefixDb& db, const prefix_data& p);

// Hooks of a running search: `stop` is polled before every entry (the
// prefix-list break flag: true stops the search and empties the list);
// `second_hit` is called once when the second hit is found (the entry screen
// then opens the selection list while the search goes on).  Either may be null.
struct PrefixSearchHooks {
  bool (*stop)(void* ctx) = nullptr;
  void (*second_hit)(void* ctx) = nullptr;
  void* ctx = nullptr;
};

// Search over loaded tables: every entry whose first n characters equal the
// typed prefix (n characters, case ignored), in table order; at most
// PREFIX_SEL_MAX hits are kept.  Returns 0, or 1 when stopped by the break
// flag (the list is then empty).
int RefPrefix_Search(const RefPrefixDb& db, const char* prefix, zb410q_prefix_sel_list* list,
                     const PrefixSearchHooks* hooks = nullptr);
// The same over the tables of dir: those kept in memory while the logbook is
// open (PrefixIndex.h), else read from the files.  A failure to read them
// gives 1 and an empty list.
int Ind_AreaC_LogBook_LogPrefixSel_ListCreate(const char* dir, const char* prefix,
                                              zb410q_prefix_sel_list* list,
                                              const PrefixSearchHooks* hooks = nullptr);

// Fills one joined entry for prefix entry `index` (out-of-range indices of
// the prefix entry leave that part zero).
void RefPrefix_Join(const RefPrefixDb& db, int index, zb410q_prefix_db_rec* rec);
// Joined database list: one entry per prefix entry in use, in table order,
// allocated with malloc (caller frees).  0 success (count may be 0), 1 failure.
int Ind_AreaB_LogBook_CreateDataBaseListTbl(const char* dir, zb410q_prefix_db_rec** list, int* count);

// Writers of the prefix group from a joined list: each builds a fresh image
// (new header, zeroed table), stores every entry's part at the index it
// carries and writes the file atomically.  An entry whose index does not fit
// its table refuses the whole write (1, logged; the old file stays).
int Ind_AreaB_LogBook_CreatePrefixTbl(const char* dir, const zb410q_prefix_db_rec* list, int count);
int Ind_AreaB_LogBook_CreateEntityTbl(const char* dir, const zb410q_prefix_db_rec* list, int count);
int Ind_AreaB_LogBook_CreateCQZTbl(const char* dir, const zb410q_prefix_db_rec* list, int count);
int Ind_AreaB_LogBook_CreateITUZTbl(const char* dir, const zb410q_prefix_db_rec* list, int count);
int Ind_AreaB_LogBook_CreateGLTbl(const char* dir, const zb410q_prefix_db_rec* list, int count);
// All five; 0 only when all were written.
int Ind_AreaB_LogBook_DataBaseEdit_Save(const char* dir, const zb410q_prefix_db_rec* list, int count);
