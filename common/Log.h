// Error log: 16-byte records written as fixed 136-byte lines into the circular
// file "Errlog.txt" of a working directory.
//
// Record zb410q_log:
//   0 ucTid  1 ucPos0  2 ucPos1  3 ucPos2  4 ucErrIdent (class in high nibble)
//   5..15 detail: erno (SYSTEM/LIB), X codes (XLIB) or up to 11 chars (SW)
#pragma once
#include <cstdint>
#include <string>

#include "common/Packed.h"

// Error classes (high nibble of ucErrIdent).
enum : uint8_t {
  LOG_CLASS_SYSTEM = 0x10,
  LOG_CLASS_LIB = 0x20,
  LOG_CLASS_XLIB = 0x30,
  LOG_CLASS_SW = 0x40,
  LOG_CLASS_SW2 = 0x50,
};

// Idents used throughout the system.
enum : uint8_t {
  LOG_ID_SYSTEM = 0x13,     // a system call failed, errno in the detail
  LOG_ID_ALLOC = 0x12,      // allocation failed
  LOG_ID_XLIB = 0x35,       // an X library call failed
  LOG_ID_XERROR = 0x34,     // X protocol error reported by the server
  LOG_ID_RANGE = 0x46,      // full or empty slot, value out of range
  LOG_ID_FOLLOW = 0x49,     // follow-on failure of a called function
  LOG_ID_SEGV = 0x4E,       // crash handler
};

SIDECAR_PACKED_BEGIN
union zb410q_log_error_detail {
  int32_t erno;
  struct {
    uint8_t error_code;
    uint8_t request_code;
    uint8_t minor_code;
  } xlib;
  char ucMsg[11];
  uint8_t ucAny[11];
};
struct zb410q_log {
  uint8_t ucTid;
  uint8_t ucPos0;
  uint8_t ucPos1;
  uint8_t ucPos2;
  uint8_t ucErrIdent;
  zb410q_log_error_detail stErrDetail;
};
SIDECAR_PACKED_END
static_assert(sizeof(zb410q_log_error_detail) == 11);
static_assert(sizeof(zb410q_log) == 16);
SIDECAR_OFFSET(zb410q_log, ucErrIdent, 4);
SIDECAR_OFFSET(zb410q_log, stErrDetail, 5);

constexpr int LOG_LINE = 136;
constexpr int LOG_RECORDS = 3000;
constexpr const char* LOG_FILE_NAME = "Errlog.txt";

// Stores the header bytes into rec and appends the line to <cwd>/Errlog.txt.
// Returns 0 written, 1 not written.
//
// Repeats are collapsed: the same record (all 16 bytes) written again to the
// same file within LOG_REPEAT_WINDOW_MS of its first line does not take a new
// line; the first line gets " repeated N times" appended instead (the line
// keeps its format and length).  A record after the window takes a new line.
int Error_Log_Write(const char* cwd, uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2,
                    uint8_t ident, zb410q_log* rec);
constexpr int LOG_REPEAT_WINDOW_MS = 1000;
// Changes the window of repeat collapsing (0 turns it off); for tests.
void Error_Log_Set_Repeat_Window(int ms);

// Stores the header bytes only.
void Error_Log_Set(uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2, uint8_t ident,
                   zb410q_log* rec);
// Copies the record into payload bytes 4..19 of a 20-byte event.
void Error_Log_Event_Set(const zb410q_log* rec, uint8_t* event20);
// Accepts its arguments and does nothing.
int Normal_Log_Write(const char* cwd, uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2,
                     uint8_t ident, zb410q_log* rec);

// Formats the 136-byte line for rec at the given time of day (pure; used by
// Error_Log_Write and by tests).  line must hold LOG_LINE bytes.
void Error_Log_Format(const zb410q_log* rec, const struct tm& tm, long usec, char* line);

// The start-up failure line: "[Name]ERROR : tt-ii-pppp\n".
std::string Error_Log_StartupText(const char* program, const zb410q_log* rec);

// Convenience for the common calling convention: zero a record, fill the
// detail and write it with the process's current directory.  Return 1 so a
// caller can write `return Log_Errno(...)`.
int Log_Errno(uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2, int err,
              zb410q_log* out = nullptr);
int Log_Sw(uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg,
           zb410q_log* out = nullptr);

// Async-signal-safe variant for crash handlers: only open/read/lseek/write/
// close, no allocation, no locks.  Log_SignalSafe_Prepare must run first
// (outside the handler) to record the directory and the local time offset.
void Log_SignalSafe_Prepare(const char* cwd);
int Error_Log_Write_SignalSafe(const zb410q_log* rec);
