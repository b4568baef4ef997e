// Trace files: a caption line with a timestamp and hex dumps of up to four
// memory areas, written to "<cwd>/SD_<name>.sdlog".  A trace that passes 3 MiB
// continues at the start of the file.
#pragma once
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

constexpr long SDEBUG_WRAP = 0x300000;

struct sdebug_tbl {
  char tblident[36];
  FILE* fid;            // null when not open
  char filename[128];
  struct timeval utc_time;
  struct tm ctm;
  char work[128];
  char localtime[28];
  int16_t cnt1, cnt2, cnt3, offset;
  const uint8_t* XSDp;
  const uint8_t* CSDp;
  uint8_t dt;
  int16_t length[4];
  const void* adr[4];
};

int SDebug_Init(sdebug_tbl* t, const char* name);
// Same, with an explicit directory instead of the current one.
int SDebug_Init_Dir(sdebug_tbl* t, const char* dir, const char* name);
int SDebug(sdebug_tbl* t, const char* caption);
int SDebug_Term(sdebug_tbl* t);

// Formats one dump row (offset, up to 16 bytes) into out (at least 80 bytes);
// returns the row's length including the line feed.
int SDebug_Row_Format(int offset, const uint8_t* bytes, int n, char* out);
