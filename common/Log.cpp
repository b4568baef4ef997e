/*
 * Writes error records as fixed 136-byte lines into a circular log file whose first line holds the
 * number of the newest line. Line n sits at byte n*136, and the numbering wraps from LOG_RECORDS
 * back to 1. Error_Log_Write sets the record's header bytes, formats the line, rewrites the header
 * and then writes the line, all under one mutex. Log_Errno and Log_Sw build a record and write it
 * to the current directory. The mutex also guards a small table of recent records, so a record
 * written again soon after is counted on its first line instead of taking a new one. A separate
 * writer, prepared by Log_SignalSafe_Prepare, formats SW records by hand for signal handlers and
 * uses neither the lock nor that table.
 */
#include "common/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

std::mutex g_log_mutex;

// Header record: decimal number of the newest line, spaces, line feed.
void make_header(char* hdr, int n) {
  // Spaces fill the rest so the header is always a full line; for n = 42 it is "42", 133 spaces
  // and the line feed.
  memset(hdr, ' ', LOG_LINE);
  char digits[16];
  int len = snprintf(digits, sizeof digits, "%d", n);
  memcpy(hdr, digits, size_t(len));
  hdr[LOG_LINE - 1] = '\n';
}

// atoi of the header, restricted to the header bytes (no NUL inside them).
int parse_header(const char* hdr) {
  int n = 0;
  int i = 0;
  while (i < 10 && hdr[i] >= '0' && hdr[i] <= '9') {
    n = n * 10 + (hdr[i] - '0');
    ++i;
  }
  return i == 0 ? 0 : n;
}

bool write_all_at(int fd, const char* buf, size_t n, off_t off) {
  // A short write counts as failure; there is no retry.
  return pwrite(fd, buf, n, off) == ssize_t(n);
}

// The records most recently written, for collapsing repeats (under
// g_log_mutex).  A few are kept so that two alternating records collapse too.
struct recent_line {
  // The file the line went to, so the same record written to another directory is not collapsed
  // into it.
  char path[256];
  zb410q_log rec;
  int line;            // line number in the file
  int64_t first_ms;    // monotonic time of the first line
  uint32_t repeats;
  char text[LOG_LINE]; // the line as first written
  int text_len;        // its text without the trailing spaces
};
constexpr int RECENT = 8;
recent_line g_recent[RECENT];
// Round-robin index of the entry to overwrite next; up to eight different records can be collapsed
// at once.
int g_recent_next = 0;
int g_repeat_window_ms = LOG_REPEAT_WINDOW_MS;

int64_t mono_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Monotonic, so changes to the wall clock neither stretch nor shrink the repeat window.
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

recent_line* find_recent(const char* path, const zb410q_log& rec, int64_t now) {
  if (g_repeat_window_ms <= 0) return nullptr;
  for (recent_line& r : g_recent) {
    // The window runs from the first line, not the last repeat: with 1000 ms, a record at 0 ms and
    // again at 900 and 1100 ms gives one line "repeated 1 times" and then a new line. text_len 0
    // marks an empty or invalidated entry.
    if (r.text_len > 0 && now - r.first_ms < g_repeat_window_ms && memcmp(&r.rec, &rec, sizeof rec) == 0 &&
        strcmp(r.path, path) == 0)
      return &r;
  }
  return nullptr;
}

void remember(const char* path, const zb410q_log& rec, int line_no, int64_t now, const char* line) {
  recent_line& r = g_recent[g_recent_next];
  g_recent_next = (g_recent_next + 1) % RECENT;
  snprintf(r.path, sizeof r.path, "%s", path);
  r.rec = rec;
  r.line = line_no;
  r.first_ms = now;
  r.repeats = 0;
  memcpy(r.text, line, LOG_LINE);
  // Starts before the line feed and trims trailing spaces; text_len is where the repeat count will
  // be appended.
  int len = LOG_LINE - 1;
  while (len > 0 && r.text[len - 1] == ' ') --len;
  r.text_len = len;
}

// Rewrites the first line of a repeated record with its count.  -1 when
// that line is no longer in the file as written (the file was replaced, or
// wrapped round): the record then takes a new line.
int write_repeat(recent_line* r) {
  int fd = open(r->path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  char old[LOG_LINE];
  // Only the first text_len bytes are compared, so a line already carrying an earlier count still
  // matches.
  if (pread(fd, old, LOG_LINE, off_t(r->line) * LOG_LINE) != LOG_LINE ||
      memcmp(old, r->text, size_t(r->text_len)) != 0) {
    close(fd);
    // Invalidating the entry stops later repeats from trying this vanished line again.
    r->text_len = 0;
    return -1;
  }
  ++r->repeats;
  char line[LOG_LINE];
  memcpy(line, r->text, LOG_LINE);
  char tail[40];
  const int n = snprintf(tail, sizeof tail, " repeated %u times", r->repeats);
  // room keeps the count clear of the final line feed; with text_len 60 and repeats 3, " repeated
  // 3 times" (17 bytes) fills bytes 60..76, and near a full line the count is cut.
  const int room = LOG_LINE - 1 - r->text_len;
  if (n > 0) memcpy(line + r->text_len, tail, size_t(n < room ? n : room));
  bool ok = write_all_at(fd, line, LOG_LINE, off_t(r->line) * LOG_LINE);
  if (close(fd) != 0) ok = false;
  // A failed write returns 1, not -1, so the caller reports failure instead of writing a new line.
  return ok ? 0 : 1;
}

}  // namespace

void Error_Log_Set_Repeat_Window(int ms) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_repeat_window_ms = ms;
  // Forgets every remembered line, so no entry timed under the old window is collapsed into.
  for (recent_line& r : g_recent) r.text_len = 0;
}

void Error_Log_Set(uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2, uint8_t ident,
                   zb410q_log* rec) {
  rec->ucTid = tid;
  rec->ucPos0 = pos0;
  rec->ucPos1 = pos1;
  rec->ucPos2 = pos2;
  rec->ucErrIdent = ident;
}

void Error_Log_Event_Set(const zb410q_log* rec, uint8_t* event20) {
  memcpy(event20 + 4, rec, sizeof(zb410q_log));
}

int Normal_Log_Write(const char*, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, zb410q_log*) {
  return 0;
}

void Error_Log_Format(const zb410q_log* rec, const struct tm& tm, long usec, char* line) {
  memset(line, ' ', LOG_LINE);
  char text[LOG_LINE + 64];
  // usec 123456 splits into ms 123 and us 456, printed as "123.456".
  int ms = int(usec / 1000);
  int us = int(usec % 1000);
  int n = -1;
  // The class is the high nibble of the ident: LOG_ID_RANGE 0x46 gives 0x40, the SW class.
  uint8_t cls = rec->ucErrIdent & 0xF0;
  const int y = tm.tm_year + 1900, mo = tm.tm_mon + 1;
  switch (cls) {
    case LOG_CLASS_SYSTEM:
    case LOG_CLASS_LIB: {
      int32_t e;
      // The detail starts at offset 5 of a packed record, so the int32 is copied out instead of
      // read in place.
      memcpy(&e, &rec->stErrDetail, sizeof e);
      n = snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d:%03d.%03d %s %02x-%02x-%02x%02x%02x-%d",
                   y, mo, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms, us,
                   cls == LOG_CLASS_SYSTEM ? "SYSTEM" : "LIB   ", rec->ucTid, rec->ucErrIdent,
                   rec->ucPos0, rec->ucPos1, rec->ucPos2, e);
      break;
    }
    case LOG_CLASS_XLIB:
      n = snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d:%03d.%03d XLIB   %02x-%02x-%02x%02x%02x-%02x%02x%02x",
                   y, mo, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms, us, rec->ucTid,
                   rec->ucErrIdent, rec->ucPos0, rec->ucPos1, rec->ucPos2,
                   rec->stErrDetail.xlib.error_code, rec->stErrDetail.xlib.request_code,
                   rec->stErrDetail.xlib.minor_code);
      break;
    case LOG_CLASS_SW:
    case LOG_CLASS_SW2: {
      // The message may fill all 11 bytes without a terminator.
      char msg[12];
      size_t len = strnlen(rec->stErrDetail.ucMsg, sizeof rec->stErrDetail.ucMsg);
      memcpy(msg, rec->stErrDetail.ucMsg, len);
      msg[len] = 0;
      if (len == 0)
        n = snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d:%03d.%03d SW     %02x-%02x-%02x%02x%02x",
                     y, mo, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms, us, rec->ucTid,
                     rec->ucErrIdent, rec->ucPos0, rec->ucPos1, rec->ucPos2);
      else
        n = snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d:%03d.%03d SW     %02x-%02x-%02x%02x%02x-%s",
                     y, mo, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms, us, rec->ucTid,
                     rec->ucErrIdent, rec->ucPos0, rec->ucPos1, rec->ucPos2, msg);
      break;
    }
    default:
      // For an unknown class n stays -1 and the line is all spaces and a line feed.
      break;
  }
  if (n > 0) {
    // Text, then spaces (the NUL becomes a space); never past byte 134.
    size_t len = size_t(n) < size_t(LOG_LINE - 1) ? size_t(n) : size_t(LOG_LINE - 1);
    memcpy(line, text, len);
  }
  line[LOG_LINE - 1] = '\n';
}

int Error_Log_Write(const char* cwd, uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2,
                    uint8_t ident, zb410q_log* rec) {
  if (!cwd || !rec) return 1;
  // A directory too long for the 256-byte path is refused before the lock is taken.
  if (strlen(cwd) + 10 > 255) return 1;
  std::lock_guard<std::mutex> lock(g_log_mutex);

  char path[256];
  if (!sidecar::join_path(path, sizeof path, cwd, LOG_FILE_NAME)) return 1;
  char hdr[LOG_LINE];
  int fd;
  int n;
  struct stat st;
  // The header bytes go in first because the repeat lookup compares all 16 bytes of the record.
  Error_Log_Set(tid, pos0, pos1, pos2, ident, rec);
  const int64_t now = mono_ms();
  const bool exists = stat(path, &st) == 0;
  if (exists) {
    if (recent_line* r = find_recent(path, *rec, now)) {
      const int rc = write_repeat(r);
      // -1 means the remembered line is gone and a new line is written; 0 or 1 is the final
      // result.
      if (rc >= 0) return rc;
    }
  }
  if (!exists) {
    fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0) return 1;
    n = 1;
  } else {
    fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return 1;
    ssize_t got = pread(fd, hdr, LOG_LINE, 0);
    // A short or unreadable header restarts the count.
    int last = got == LOG_LINE ? parse_header(hdr) : 0;
    // A header of 3000 (LOG_RECORDS) gives n = 1, overwriting the oldest line at byte 136; a
    // header of 41 gives 42 at byte 5712.
    n = (last <= 0 || last >= LOG_RECORDS) ? 1 : last + 1;
  }
  make_header(hdr, n);
  // The header is written first; if that fails, the line is not written.
  if (!write_all_at(fd, hdr, LOG_LINE, 0)) {
    close(fd);
    return 1;
  }

  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tm;
  localtime_r(&tv.tv_sec, &tm);
  char line[LOG_LINE];
  Error_Log_Format(rec, tm, long(tv.tv_usec), line);
  bool ok = write_all_at(fd, line, LOG_LINE, off_t(n) * LOG_LINE);
  if (close(fd) != 0) ok = false;
  // Only a line written in full is remembered for collapsing.
  if (ok) remember(path, *rec, n, now, line);
  return ok ? 0 : 1;
}

std::string Error_Log_StartupText(const char* program, const zb410q_log* rec) {
  char buf[96];
  // pos0 is left out of this text; the output is cut at 95 bytes, so a long program name can
  // shorten it.
  snprintf(buf, sizeof buf, "[%s]ERROR : %02x-%02x-%02x%02x\n", program, rec->ucTid,
           rec->ucErrIdent, rec->ucPos1, rec->ucPos2);
  return buf;
}

int Log_Errno(uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2, int err, zb410q_log* out) {
  zb410q_log rec{};
  // erno fills the first 4 detail bytes; LOG_ID_SYSTEM puts the record in the SYSTEM class, so the
  // line shows it as a decimal number.
  rec.stErrDetail.erno = err;
  char cwd[256];
  // Without a current directory nothing is written, but the record still gets its header bytes for
  // out.
  if (getcwd(cwd, sizeof cwd))
    Error_Log_Write(cwd, tid, pos0, pos1, pos2, LOG_ID_SYSTEM, &rec);
  else
    Error_Log_Set(tid, pos0, pos1, pos2, LOG_ID_SYSTEM, &rec);
  if (out) *out = rec;
  // Always 1, whether or not the line was written.
  return 1;
}

int Log_Sw(uint8_t tid, uint8_t pos0, uint8_t pos1, uint8_t pos2, uint8_t ident, const char* msg,
           zb410q_log* out) {
  zb410q_log rec{};
  if (msg) {
    // A message of 11 bytes or more fills the field with no terminator; a shorter one leaves the
    // zeros from rec{} after it.
    size_t len = strnlen(msg, sizeof rec.stErrDetail.ucMsg);
    memcpy(rec.stErrDetail.ucMsg, msg, len);
  }
  char cwd[256];
  if (getcwd(cwd, sizeof cwd))
    Error_Log_Write(cwd, tid, pos0, pos1, pos2, ident, &rec);
  else
    Error_Log_Set(tid, pos0, pos1, pos2, ident, &rec);
  if (out) *out = rec;
  return 1;
}

// ---- async-signal-safe writer --------------------------------------------

namespace {
char g_safe_path[256];
long g_safe_utc_offset = 0;  // seconds east of UTC, captured at prepare time

// Days since 1970-01-01 to civil date (proleptic Gregorian).
void civil_from_days(long z, int* y, int* m, int* d) {
  // Moves the count to start on 0000-03-01 so that a leap day ends the counted year, then splits
  // it into 400-year eras of 146097 days; days 0 gives 1970/01/01.
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long yy = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = int(yy + (*m <= 2));
}
}  // namespace

void Log_SignalSafe_Prepare(const char* cwd) {
  g_safe_path[0] = 0;
  // The path is cleared first, so after a failed prepare the writer returns 1 without touching any
  // file.
  if (!cwd || strlen(cwd) + 10 > 255) return;
  if (!sidecar::join_path(g_safe_path, sizeof g_safe_path, cwd, LOG_FILE_NAME)) g_safe_path[0] = 0;
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  // The offset is fixed here; a later change of local time offset is not seen by the writer.
  g_safe_utc_offset = tm.tm_gmtoff;
}

int Error_Log_Write_SignalSafe(const zb410q_log* rec) {
  if (!g_safe_path[0]) return 1;
  // A missing file is created here; this writer shares the line numbering but takes no lock and
  // collapses no repeats.
  int fd = open(g_safe_path, O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) return 1;
  char hdr[LOG_LINE];
  ssize_t got = pread(fd, hdr, LOG_LINE, 0);
  int last = got == LOG_LINE ? parse_header(hdr) : 0;
  int n = (last <= 0 || last >= LOG_RECORDS) ? 1 : last + 1;
  // Header by hand (snprintf is not on the async-signal-safe list).
  memset(hdr, ' ', LOG_LINE);
  char digits[8];
  int nd = 0;
  // n is at least 1, so there is at least one digit, and at most four for LOG_RECORDS 3000.
  for (int v = n; v > 0; v /= 10) digits[nd++] = char('0' + v % 10);
  for (int i = 0; i < nd; ++i) hdr[i] = digits[nd - 1 - i];
  hdr[LOG_LINE - 1] = '\n';
  bool ok = pwrite(fd, hdr, LOG_LINE, 0) == LOG_LINE;

  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  long t = long(ts.tv_sec) + g_safe_utc_offset;
  long days = t / 86400, sod = t % 86400;
  // For times before 1970 the remainder is negative; this keeps sod in 0..86399 and moves the day
  // back.
  if (sod < 0) { sod += 86400; --days; }
  struct tm tm{};
  int y, m, d;
  civil_from_days(days, &y, &m, &d);
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = int(sod / 3600);
  tm.tm_min = int(sod / 60 % 60);
  tm.tm_sec = int(sod % 60);
  // Formatted by hand: snprintf is not async-signal-safe.  Crash records are
  // of the SW class; other classes get the blank line of an unknown class.
  char line[LOG_LINE];
  memset(line, ' ', LOG_LINE);
  line[LOG_LINE - 1] = '\n';
  uint8_t cls = rec->ucErrIdent & 0xF0;
  if (cls == LOG_CLASS_SW || cls == LOG_CLASS_SW2) {
    char* p = line;
    auto dec = [&p](long v, int width) {
      // Writes the digits right to left with zero padding, then advances p; dec(7, 2) writes "07".
      for (int i = width - 1; i >= 0; --i) { p[i] = char('0' + v % 10); v /= 10; }
      p += width;
    };
    auto hex = [&p](uint8_t v) {
      static const char h[] = "0123456789abcdef";
      *p++ = h[v >> 4];
      *p++ = h[v & 15];
    };
    auto lit = [&p](const char* s) { while (*s) *p++ = *s++; };
    long us = ts.tv_nsec / 1000;
    dec(y, 4); lit("/"); dec(m, 2); lit("/"); dec(d, 2); lit(" ");
    dec(tm.tm_hour, 2); lit(":"); dec(tm.tm_min, 2); lit(":"); dec(tm.tm_sec, 2); lit(":");
    // Same layout as the SW case of Error_Log_Format; the longest such text is 59 bytes, well
    // inside the 135 before the line feed.
    dec(us / 1000, 3); lit("."); dec(us % 1000, 3); lit(" SW     ");
    hex(rec->ucTid); lit("-"); hex(rec->ucErrIdent); lit("-");
    hex(rec->ucPos0); hex(rec->ucPos1); hex(rec->ucPos2);
    size_t len = strnlen(rec->stErrDetail.ucMsg, sizeof rec->stErrDetail.ucMsg);
    if (len) {
      lit("-");
      for (size_t i = 0; i < len; ++i) *p++ = rec->stErrDetail.ucMsg[i];
    }
  }
  // The line is written only after the header write succeeded; either failure returns 1.
  if (ok) ok = pwrite(fd, line, LOG_LINE, off_t(n) * LOG_LINE) == LOG_LINE;
  close(fd);
  return ok ? 0 : 1;
}
