// Channel files as CSV for editing on a desktop, and back:
//   channel,frequency,mode,tag
//   1,14250000,USB,"DX NET"
// One line per used channel (1..99), frequency in Hz, mode as shown on the
// screen, tag of at most 12 printable characters (quoted when it holds a
// comma or a quote; "" inside quotes is one quote).  Pure.
#pragma once
#include <string>

#include "ctrlmain/backup/core/BackupFormat.h"

// CSV of a channel file image (and its tag table, may be null).  false with
// *err when the file does not pass the card checks or holds a bad record.
bool MemCsv_FromFile(const BkBytes& file, const char (*tags)[BK_TAG_CHARS], std::string* csv, std::string* err);
// Channel file and tag table from CSV.  base: a channel file whose records
// give the bytes the CSV does not carry (may be empty: zeros); channels not
// in the CSV are empty.  false with *err ("line N: ...") on a bad line.
bool MemCsv_ToFile(const std::string& csv, const BkBytes& base, BkBytes* file, char (*tags)[BK_TAG_CHARS],
                   std::string* err);
