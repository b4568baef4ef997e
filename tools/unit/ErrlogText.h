// Reading "Errlog.txt" back for people: the circular file of 136-byte lines
// in order, oldest first, and each line with its class, task, position and
// detail spelled out.  Pure: works on the file's bytes.
#pragma once
#include <string>
#include <vector>

struct ErrlogRecord {
  int index = 0;          // record number in the file (1..3000)
  std::string line;       // the text, trailing spaces removed
};

// The header's number of the newest record (0 when there is none).
int Errlog_Newest(const std::string& file);
// The written records, oldest first (blank records are left out).  With
// after > 0 only those written after record `after` (the header's value
// at an earlier moment) up to the newest.
std::vector<ErrlogRecord> Errlog_Records(const std::string& file, int after = 0);

struct ErrlogFields {
  std::string time;       // "2026/12/12 20:31:02.123456"
  std::string cls;        // SYSTEM, LIB, XLIB, SW
  unsigned tid = 0, ident = 0, pos0 = 0, pos1 = 0, pos2 = 0;
  std::string detail;     // errno, X codes or message as written
};
// Splits a line; false when it is not a log line of the known layout.
bool Errlog_Parse(const std::string& line, ErrlogFields* f);
// One line of plain words: time, class, task, position, detail.
std::string Errlog_Describe(const std::string& line);

// Names used by the decoder.
std::string Errlog_TaskName(unsigned tid);
