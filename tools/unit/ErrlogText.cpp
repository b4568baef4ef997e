#include "tools/unit/ErrlogText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Log.h"
#include "platform/PlatformConf.h"
#include "tools/unit/CheckLog.h"

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\0')) s.pop_back();
  return s;
}

bool hex2(const std::string& s, size_t at, unsigned* v) {
  if (at + 2 > s.size() || !isxdigit((unsigned char)s[at]) || !isxdigit((unsigned char)s[at + 1])) return false;
  *v = unsigned(strtoul(s.substr(at, 2).c_str(), nullptr, 16));
  return true;
}

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char b[8];
      snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    }
  }
  return out;
}

const char* ident_text(unsigned ident) {
  switch (ident) {
    case LOG_ID_SYSTEM: return "system call failed";
    case LOG_ID_ALLOC: return "out of memory";
    case LOG_ID_XLIB: return "X library call failed";
    case LOG_ID_XERROR: return "X protocol error";
    case LOG_ID_RANGE: return "value out of range, or a full or empty slot";
    case LOG_ID_FOLLOW: return "a called function failed";
    case LOG_ID_SEGV: return "crash";
    default: break;
  }
  switch (ident & 0xF0) {
    case LOG_CLASS_SYSTEM: return "system call failed";
    case LOG_CLASS_LIB: return "library call failed";
    case LOG_CLASS_XLIB: return "X library call failed";
    default: return "software check failed";
  }
}

const char* x_error_name(unsigned code) {
  static const char* const names[] = {"Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap",
                                      "BadAtom", "BadCursor", "BadFont", "BadMatch", "BadDrawable",
                                      "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice",
                                      "BadName", "BadLength", "BadImplementation"};
  return code < sizeof names / sizeof names[0] ? names[code] : "X error";
}

// Records this tool writes itself, said in words.
std::string known_position(const ErrlogFields& f) {
  if (f.pos0 != CHECK_LOG_POS0) return "";
  switch (f.pos1) {
    case PlatformConfWarning::UNKNOWN_KEY:
      return "Platform.conf line " + std::to_string(f.pos2) + ": unknown key \"" + f.detail + "\"";
    case PlatformConfWarning::BAD_VALUE:
      return "Platform.conf line " + std::to_string(f.pos2) + ": refused value of \"" + f.detail + "\"";
    case PlatformConfWarning::BAD_LINE:
      return "Platform.conf line " + std::to_string(f.pos2) + ": not a key = value line";
    case CHECK_LOG_NO_RADIO:
      return "radio port missing or unusable: " + f.detail;
    case CHECK_LOG_NO_GPS:
      return "GPS port missing or unusable: " + f.detail;
    default:
      return "";
  }
}

}  // namespace

std::string Errlog_TaskName(unsigned tid) {
  switch (tid) {
    case 0x10: return "OpeningRogo";
    case 0x11: return "CtrlMain";
    case 0x12: return "EndingRogo";
    case 0x13: return "TimerHandler";
    case 0x15: return "SoundRecorder";
    case 0x20: return "serial link";
    case 0x21: return "serial send";
    case 0x22: return "serial receive";
    case 0x50: return "display manager";
    case 0x60: return "full screen";
    case 0x70: return "area A";
    case 0x80: return "area B";
    case 0x90: return "area C";
    case 0xA0: return "area BC";
    case 0xB0: return "area D";
    case 0xC0: return "audio sampling";
    case 0xD0: return "GPS";
    case 0xF0: return "event bus";
    case 0xF1: return "event payload";
    case 0xF3: return "ring buffer";
    case 0xF4: return "shared memory";
    case 0xF5: return "file access";
    default: break;
  }
  char b[24];
  snprintf(b, sizeof b, "task 0x%02x", tid);
  return b;
}

int Errlog_Newest(const std::string& file) {
  int n = 0, i = 0;
  while (i < 10 && size_t(i) < file.size() && file[size_t(i)] >= '0' && file[size_t(i)] <= '9')
    n = n * 10 + (file[size_t(i++)] - '0');
  return n;
}

std::vector<ErrlogRecord> Errlog_Records(const std::string& file, int after) {
  std::vector<ErrlogRecord> out;
  const int count = int(file.size() / LOG_LINE) - 1;
  if (count <= 0) return out;
  const int last = count < LOG_RECORDS ? count : LOG_RECORDS;
  int newest = Errlog_Newest(file);
  if (newest < 1 || newest > last) newest = last;
  // Circular: the record after the newest is the oldest.
  int first = newest % last + 1;
  if (after >= 1 && after <= last) {
    if (after == newest) return out;
    first = after % last + 1;
  }
  for (int k = 0, i = first; k < last; ++k, i = i % last + 1) {
    std::string text = rtrim(file.substr(size_t(i) * LOG_LINE, LOG_LINE));
    if (!text.empty()) out.push_back({i, text});
    if (i == newest) break;
  }
  return out;
}

bool Errlog_Parse(const std::string& line, ErrlogFields* f) {
  // "YYYY/MM/DD hh:mm:ss:mmm.uuu CLASS  tt-ii-pppppp[-detail]"
  if (line.size() < 27 + 1 + 6 + 1 + 12) return false;
  const std::string t = line.substr(0, 27);
  if (t[4] != '/' || t[7] != '/' || t[10] != ' ' || t[13] != ':' || t[16] != ':' || t[19] != ':' || t[23] != '.')
    return false;
  f->time = t.substr(0, 19) + "." + t.substr(20, 3) + t.substr(24, 3);
  size_t p = 28;
  size_t sp = line.find(' ', p);
  if (sp == std::string::npos) return false;
  f->cls = line.substr(p, sp - p);
  if (f->cls != "SYSTEM" && f->cls != "LIB" && f->cls != "XLIB" && f->cls != "SW") return false;
  p = line.find_first_not_of(' ', sp);
  if (p == std::string::npos || p != 35) return false;
  if (!hex2(line, p, &f->tid) || line[p + 2] != '-' || !hex2(line, p + 3, &f->ident) || line[p + 5] != '-' ||
      !hex2(line, p + 6, &f->pos0) || !hex2(line, p + 8, &f->pos1) || !hex2(line, p + 10, &f->pos2))
    return false;
  p += 12;
  f->detail.clear();
  if (p < line.size()) {
    if (line[p] != '-') return false;
    f->detail = line.substr(p + 1);
  }
  return true;
}

std::string Errlog_Describe(const std::string& line) {
  ErrlogFields f;
  if (!Errlog_Parse(line, &f)) return "(not a log line) " + printable(line);
  char pos[32];
  snprintf(pos, sizeof pos, "%02x-%02x-%02x", f.pos0, f.pos1, f.pos2);
  std::string what;
  if (f.cls == "SYSTEM" || f.cls == "LIB") {
    char* end = nullptr;
    long e = strtol(f.detail.c_str(), &end, 10);
    what = ident_text(f.ident);
    if (!f.detail.empty() && end && !*end)
      what += ": " + (e > 0 ? std::string(strerror(int(e))) + " (errno " + f.detail + ")" : "result " + f.detail);
  } else if (f.cls == "XLIB") {
    unsigned code = 0, req = 0, minor = 0;
    what = ident_text(f.ident);
    if (hex2(f.detail, 0, &code) && hex2(f.detail, 2, &req) && hex2(f.detail, 4, &minor))
      what += std::string(": ") + x_error_name(code) + ", request " + std::to_string(req) + "." +
              std::to_string(minor);
  } else {
    what = known_position(f);
    if (what.empty()) {
      what = ident_text(f.ident);
      if (!f.detail.empty()) what += ": \"" + printable(f.detail) + "\"";
    }
  }
  char ident[8];
  snprintf(ident, sizeof ident, "%02x", f.ident);
  return f.time + "  " + f.cls + std::string(7 - f.cls.size(), ' ') + Errlog_TaskName(f.tid) + " at " + pos +
         " (ident " + ident + "): " + what;
}
