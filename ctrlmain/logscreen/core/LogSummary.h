// Duplicate lists and the per-prefix band summary over the working log and
// the logs saved on the card.  Pure: the caller reads the card files.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ctrlmain/logbook/LogRecord.h"

constexpr int SUM_BANDS = 11;
constexpr uint32_t SUM_MAX = 5000;
// Band names in table order ("160M" .. "6M").
extern const char* const kSumBandName[SUM_BANDS];

// The band a record's Band text stands for: a band name (case ignored) or a
// frequency in MHz (digits with at most one point, nothing else) inside a
// band's range.  -1 for neither.  "10M" is the 10 m band only, never 10 MHz.
int LogSum_BandIndex(const char* band, size_t n);
// Mode filter 0..8 a mode name belongs to (8: none of the named groups).
int LogSum_ModeFilter(const char* mode, size_t n);
// Whether a record's mode passes filter f (0..8); "USER" passes none.
bool Ind_AreaC_LogBook_CheckMode(const char* mode, size_t n, int f);

// Indices (log order) of the records whose call sign equals call (upper-cased
// first); skip: an index left out (the entry in progress), or -1.
std::vector<uint32_t> Ind_AreaC_LogBook_LogDuplCheck_ListCreate(const char* call,
                                                                const zb410q_rog_list_tbl& log,
                                                                int64_t skip);
// True when the log holds a QSO with this call on the same band (by band
// index, else the same text) and the same mode; skip as above.
bool LogSum_DupSameBandMode(const char* call, const char* band, const char* mode,
                            const zb410q_rog_list_tbl& log, int64_t skip);

struct LogSumEntry {
  char key[8];  // prefix, NUL-filled
  uint32_t count[SUM_BANDS];
};
struct LogSummary {
  std::vector<LogSumEntry> e;  // sorted by key after Finish
  bool full = false;           // 5000 prefixes reached: the run stopped
};

// Counts one log into the summary with the mode filter.  seen holds the
// identities of the QSOs counted so far (date, time, call, band, mode), so
// a QSO that is both in the working log and in a log saved on the card is
// counted once.
class LogSumCounter {
 public:
  explicit LogSumCounter(int mode_filter) : filter_(mode_filter) {}
  // False once the table is full (stop the run).
  bool Add(const zb410q_rog_record& r);
  bool AddLog(const zb410q_rog_record* recs, uint32_t n);
  // Sorts by prefix and hands the table over.
  LogSummary Finish();

 private:
  int filter_;
  LogSummary s_;
  std::unordered_set<std::string> seen_;          // identities counted
  std::unordered_map<uint64_t, uint32_t> index_;  // prefix key -> entry
};
