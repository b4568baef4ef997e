// The prefix database as the logbook edits it: the joined list of every
// prefix entry (prefix, entity, zones, locator, country and city), one form
// for a new or the highlighted entry, and the save that rewrites the prefix
// group's table files as one.  Also the map selection list: prefixes picked
// from the log or from the database, marked for the map.  Pure apart from
// reading and writing the table files of the working directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ctrlmain/input/core/CharInput.h"
#include "ctrlmain/refdb/PrefixDb.h"

// Form fields of the database editor.
enum DbField : int { DF_PREFIX, DF_CQZ, DF_ITUZ, DF_ENTITY, DF_LAT, DF_LON, DF_CITY, DF_COUNTRY, DF_COUNT };
extern const char* const kDbFieldName[DF_COUNT];

enum DbFormMode : uint8_t { DB_FORM_NONE = 0, DB_FORM_NEW, DB_FORM_OVERWRITE };

struct LogDbEdit {
  bool loaded = false;
  std::vector<zb410q_prefix_db_rec> list;  // joined entries in table order
  RefPrefixDb tables;                      // country and city names (may be absent)
  uint32_t cursor = 0;
  DbFormMode form_mode = DB_FORM_NONE;
  input_screen_info form;
  bool dirty = false;                      // entries changed since the last save
  char msg[48] = "";
};

// Reads the joined list from the tables of dir.  0 success (an empty list
// when there are no tables yet is a failure: 1, with a message).
int LogDb_Load(LogDbEdit* e, const char* dir);
// Opens the form: empty for a new entry, or the highlighted entry's values.
void LogDb_FormNew(LogDbEdit* e);
bool LogDb_FormOverwrite(LogDbEdit* e);
// Takes the form into the list (new entry appended, or the highlighted one
// changed).  A zone number finds the zone entry of that number (a new one
// when none has it); a changed entity name renames the entity for every
// prefix that shares it, unless another entity has that name; the country
// and city are looked up by name (empty: none).  false with a message when a
// value is refused; the list is then unchanged.
bool LogDb_FormApply(LogDbEdit* e);
void LogDb_FormCancel(LogDbEdit* e);
// Writes the prefix, entity, zone and locator tables from the list, all or
// none, then reads the list back from the files.  0 success.
int LogDb_Save(LogDbEdit* e, const char* dir);
void LogDb_CursorDown(LogDbEdit* e);
void LogDb_CursorUp(LogDbEdit* e);

// ---- map selection list ----
constexpr uint8_t MAPSEL_UNMARKED = 64, MAPSEL_MARKED = 128;
struct zb410q_mapsel_rec {
  char ucPrefix[5];
  char ucEntity[31];
  int32_t iCQZ;
  int32_t iITUZ;
  char ucGL[5];
  char ucCountry[31];
  char ucCity[21];
  uint8_t ucMark;        // MAPSEL_UNMARKED or MAPSEL_MARKED
  uint16_t siEntity_GridPos_X;
  uint16_t siEntity_GridPos_Y;
  uint8_t ucPad2[6];
};
static_assert(sizeof(zb410q_mapsel_rec) == 112);
static_assert(offsetof(zb410q_mapsel_rec, ucMark) == 101 && offsetof(zb410q_mapsel_rec, siEntity_GridPos_X) == 102);

struct LogMapSel {
  std::vector<zb410q_mapsel_rec> e;
  uint32_t cursor = 0;
};
// Adds the first database entry whose prefix text equals prefix (first 4
// characters, case ignored), unless an entry with that prefix is listed.
// 0 added, 1 already listed, 2 no such prefix in the database, 3 no memory.
int LogMapSel_Add(LogMapSel* m, const char* prefix, const std::vector<zb410q_prefix_db_rec>& db);
// Toggles the highlighted entry's mark; false on an empty list.
bool LogMapSel_Mark(LogMapSel* m);
