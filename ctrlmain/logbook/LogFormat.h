// Log files as text: ADIF, key/value text, CSV and Cabrillo, both ways, and
// the small text helpers they share.  Pure code over memory; the file
// transfer is File_LS (LogConvert.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ctrlmain/logbook/LogRecord.h"

enum LogFormat : int { FMT_ADIF = 0, FMT_TEXT = 1, FMT_CSV = 2, FMT_CABRILLO = 4, FMT_UNKNOWN = -1 };

// Cabrillo header texts: ten texts of at most 16 characters.
struct zb410_rog_summary_tbl {
  char cARRLSection[17];
  char cCallSign[17];
  char cCategory[17];
  char cClaimedScore[17];
  char cClub[17];
  char cContestName[17];
  char cOpName[17];
  char cOpAddress[17];
  char cOperators[17];
  char cSoapBox[17];
};

// ---- text helpers ----
// Next token of text starting at *pos, up to the separator.  With sep '\n' a
// CR LF pair or a lone LF ends the token.  Returns false at the end of text
// (no token).  Tokens are views into text: no copy, no length limit to break.
bool GetToken(std::string_view text, size_t* pos, char sep, std::string_view* token);
// Splits text at the first sep: token before, rest after (empty when none).
void GetToken2(std::string_view text, char sep, std::string_view* token, std::string_view* rest);
int GetDesCharNum(std::string_view text, char ch);
int GetUCLength(uint32_t value);
// value / text padded with spaces on the right to width characters.
void GetSpacePChar1(uint32_t value, int width, std::string* out);
void GetSpacePChar2(std::string_view text, int width, std::string* out);
void getStrupr(char* text, size_t cap);
// Text after the last "." of name; 1 when there is no ".".
int Ind_AreaB_LogBook_GetExt(const char* name, char* ext, size_t cap);
// Format of a file name by its extension (exact case); FMT_UNKNOWN otherwise.
LogFormat LogBook_FormatFromName(const char* name);
// Extension written for a format code ("adi" for 0 and any unlisted code).
const char* LogBook_FormatExt(int format);

// ---- record field helpers ----
// Field text as a view (bounded by the field width, NUL or not).
template <size_t N>
std::string_view FieldView(const char (&f)[N]) {
  size_t n = 0;
  while (n < N && f[n]) ++n;
  return std::string_view(f, n);
}
// Stores a value into a text field: cut to max_chars, control characters
// turned into spaces, the rest of the field zero.
void LogBook_SetText(char* field, size_t size, size_t max_chars, std::string_view value);
// Decimal 0..999 or 0 (a larger or malformed value leaves the field 0).
uint32_t LogBook_ParseReport(std::string_view v);
// yyyymmdd (at least 8 digits) into 4 BCD bytes; hhmm[ss] (at least min
// digits) into 3 BCD bytes.  Fields stay zero when the value is too short or
// not digits.
void LogBook_ParseDate(std::string_view v, uint8_t out[4]);
void LogBook_ParseTime(std::string_view v, size_t min_digits, bool seconds, uint8_t out[3]);

// ---- writers: append the whole log to out in linear time.  brk: the
// file-load break flag; returns false when the loop was broken off. ----
bool LogBook_Write_ADIF(const zb410q_rog_list_tbl& l, std::string* out, const uint8_t* brk = nullptr);
bool LogBook_Write_TEXT(const zb410q_rog_list_tbl& l, std::string* out, const uint8_t* brk = nullptr);
bool LogBook_Write_CSV(const zb410q_rog_list_tbl& l, std::string* out, const uint8_t* brk = nullptr);
bool LogBook_Write_CABRILLO(const zb410q_rog_list_tbl& l, const zb410_rog_summary_tbl* hdr,
                            std::string* out, const uint8_t* brk = nullptr);
bool LogBook_Export(int format, const zb410q_rog_list_tbl& l, const zb410_rog_summary_tbl* hdr,
                    std::string* out, const uint8_t* brk = nullptr);

// What a reader could not keep, per kind: the number of records affected.
enum LogLoss : int {
  LOSS_OVER_LIMIT = 0,  // complete records after the 5000th: not loaded
  LOSS_BAD_FIELD,       // a field whose declared length runs past its record: skipped
  LOSS_FREQ,            // frequency cut to the field's 6 characters
  LOSS_SECONDS,         // seconds of a time dropped (ADIF keeps hour and minute)
  LOSS_MODE,            // mode cut, or a submode that does not fit replaced by its mode
  LOSS_REPORT,          // a report that is not a number 0..999 (e.g. -10): left 0
  LOSS_ZONE,            // a zone that is not a number 0..999: left 0
  LOSS_GRID,            // locator cut to 4 characters
  LOSS_TEXT,            // a call sign, remark, comment or name cut to its field
  LOSS_KINDS
};
struct LogImportNote {
  uint32_t records[LOSS_KINDS] = {};
  // Fields the record has no place for, by upper-case tag (ADIF), with the
  // number of times each was left out.
  std::vector<std::pair<std::string, uint32_t>> unkept;
  bool header_row = false;  // a CSV header row was recognised and skipped
  void Unkept(std::string_view tag);
};
// One short line per kind, e.g. "frequency cut to 6 characters".
const char* LogBook_LossText(LogLoss k);

// ---- readers: fill the list (cleared first, at most 5000 records) and set its
// count; return false when broken off.  note (optional) receives what was
// not kept; with a note the reader also counts the records beyond 5000. ----
bool SetStructADIF(std::string_view text, zb410q_rog_list_tbl* l, const uint8_t* brk = nullptr,
                   LogImportNote* note = nullptr);
bool SetStructTEXT(std::string_view text, zb410q_rog_list_tbl* l, const uint8_t* brk = nullptr,
                   LogImportNote* note = nullptr);
bool SetStructCSV(std::string_view text, zb410q_rog_list_tbl* l, const uint8_t* brk = nullptr,
                  LogImportNote* note = nullptr);
bool SetStructCABRILLO(std::string_view text, zb410q_rog_list_tbl* l, const uint8_t* brk = nullptr,
                       LogImportNote* note = nullptr);
bool LogBook_Import(int format, std::string_view text, zb410q_rog_list_tbl* l,
                    const uint8_t* brk = nullptr, LogImportNote* note = nullptr);

// ADIF names for the unit's values (also used by tests).
const char* LogBook_AdifBand(std::string_view freq_mhz);  // null when no band
// MODE and SUBMODE for a mode name; mode null when it has no ADIF mode.
void LogBook_AdifMode(std::string_view name, const char** mode, const char** submode);
// The own call of a Cabrillo log: the header's call sign, else the first own
// call of a record; empty when there is none.
std::string_view LogBook_CabrilloOwnCall(const zb410q_rog_list_tbl& l, const zb410_rog_summary_tbl* hdr);
// Cabrillo mode column for a mode name.
const char* LogBook_CabrilloMode(std::string_view name, uint32_t sent, uint32_t rcvd);

// Reads the break flag written by another step.
inline bool LogBook_Broken(const uint8_t* brk) {
  return brk && __atomic_load_n(brk, __ATOMIC_RELAXED) != 0;
}
