// Building a working directory's reference tables from the unit's data
// folder (data/ of the source tree): the six card files through the unit's own
// import, and the tables the card does not carry through our own writers.
//
// Data files besides the six card files (same line rules as the card files):
//   REF_CQZ.txt, REF_ITUZ.txt   zone  lat  lon  mapx  mapy   (table index = line)
//   REF_GMT_OFFSET.txt          seconds-east-of-UTC  summer-time-flag
//   REF_EXACT_CALL.txt          whole call signs (CallLookup.h), copied as
//                               Exact_Call_File when present
#pragma once
#include "ctrlmain/refdb/DbImport.h"

// Earth_Zone_File, RST_No_File and the three summary lists (fixed contents).
int RefDb_Write_Fixed_Tables(const char* workdir);
// CQZ_No_File, ITUZ_No_File and Gmt_Offset_File from the data folder's files.
// 0 success; 1 with a message in *err.
int RefDb_Write_Zone_Tables(const char* datadir, const char* workdir, std::string* err);
constexpr const char* REF_EXACT_CALL_DATA = "REF_EXACT_CALL.txt";
// Exact_Call_File from the data folder's REF_EXACT_CALL.txt (checked line by
// line first); nothing when the data folder has none.  0 success.
int RefDb_Write_Exact_Calls(const char* datadir, const char* workdir, std::string* err);
// Everything: the import of the six card files of datadir into workdir (no
// error file is written into datadir; the lines are in run->lines), then the
// other tables.  0 when every table was written.
int RefDb_Init_Workdir(const char* datadir, const char* workdir, DbUpdateRun* run, std::string* err);

// Pure parsers of the extra data files (for tests and fuzzing): fill the
// table part of a zone or offset table image; 0 success, 1 on a bad line.
int RefDb_Parse_Zone_File(const char* text, size_t len, bool itu, uint8_t* image);
int RefDb_Parse_Gmt_File(const char* text, size_t len, uint8_t* image);
