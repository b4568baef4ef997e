// The keys of Platform.conf and what their values may be.  Add a key with one
// line; readers take their defaults for refused values (PlatformConf::Get).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/PlatformConf.h"

namespace {

using V = PlatformValue;

// Search is linear and the first matching row wins. min and max are read only for INT and NUMBER,
// and choices only for CHOICE.
const PlatformKey kKeys[] = {
    // key                    kind       choices              min   max
    {"card.mode",             V::CHOICE, "directory|device",  0, 0},
    {"card.dir",              V::PATH,   nullptr,             0, 0},
    {"card.device",           V::PATH,   nullptr,             0, 0},
    {"card.fstype",           V::TEXT,   nullptr,             0, 0},
    {"card.mountpoint",       V::PATH,   nullptr,             0, 0},
    {"power.mode",            V::CHOICE, "none|system",       0, 0},
    {"power.vt",              V::CHOICE, "ioctl|chvt",        0, 0},
    {"power.suspend",         V::CHOICE, "sysfs|apm",         0, 0},
    {"power.tty",             V::PATH,   nullptr,             0, 0},
    {"power.state",           V::PATH,   nullptr,             0, 0},
    {"power.chvt",            V::PATH,   nullptr,             0, 0},
    {"power.apm",             V::PATH,   nullptr,             0, 0},
    {"version.file",          V::PATH,   nullptr,             0, 0},
    {"scope.stats",           V::PATH,   nullptr,             0, 0},
    {"trace.recv",            V::INT,    nullptr,             0, 1},
    {"display.origin_y",      V::TEXT,   nullptr,             0, 0},
    {"audio.source",          V::CHOICE, "oss|alsa|file",     0, 0},
    {"audio.device",          V::TEXT,   nullptr,             0, 0},
    {"audio.mixer",           V::PATH,   nullptr,             0, 0},
    {"audio.file",            V::PATH,   nullptr,             0, 0},
    {"audio.loop",            V::CHOICE, "yes|no",            0, 0},
    {"clock.mode",            V::CHOICE, "record|system",     0, 0},
    {"clock.rtc",             V::PATH,   nullptr,             0, 0},
    {"clock.record",          V::PATH,   nullptr,             0, 0},
    {"gps.baud",              V::INT,    nullptr,             1200, 115200},
    {"gps.set_clock",         V::CHOICE, "yes|no",            0, 0},
    {"gps.retry_ms",          V::INT,    nullptr,             100, 600000},
    {"gps.source",            V::CHOICE, "serial|gpsd",       0, 0},
    {"gps.gpsd_port",         V::INT,    nullptr,             1, 65535},
    {"rotator.target",        V::TEXT,   nullptr,             0, 0},
    // Test and benchmark switches; a unit never sets them.
    {"test.time_scale",       V::NUMBER, nullptr,             0, 1},
    {"test.standin.ind_fail", V::INT,    nullptr,             0, 1},
    {"test.standin.ind_hang", V::INT,    nullptr,             0, 1},
    {"test.standin.sio_fail", V::INT,    nullptr,             0, 1},
};

std::string fmt_num(double v) {
  char b[32];
  // %g drops trailing zeros, so bounds print as "1200" or "115200" in messages.
  snprintf(b, sizeof b, "%g", v);
  return b;
}

}  // namespace

// Returns a pointer into the static table, so it stays valid for the whole run.
const PlatformKey* PlatformKey_Find(const std::string& key) {
  for (const PlatformKey& k : kKeys)
    if (key == k.key) return &k;
  return nullptr;
}

bool PlatformKey_Accepts(const PlatformKey& k, const std::string& value, std::string* why) {
  std::string reason;
  switch (k.kind) {
    case V::TEXT:
      // TEXT accepts anything, including an empty value, and leaves *why untouched.
      return true;
    case V::PATH:
      if (value.empty()) reason = "an empty file name";
      break;
    case V::CHOICE: {
      // A null choices field becomes "", and then only an empty value matches.
      std::string choices = k.choices ? k.choices : "";
      size_t b = 0;
      for (;;) {
        size_t e = choices.find('|', b);
        // Each '|'-separated word is compared exactly and with case. For "directory|device" the
        // value "device" matches the second word, while "Device" matches neither.
        if (choices.substr(b, e == std::string::npos ? std::string::npos : e - b) == value) return true;
        if (e == std::string::npos) break;
        b = e + 1;
      }
      std::string list = choices;
      for (char& c : list)
        if (c == '|') c = ',';
      // The message lists the words separated by commas, for example "not one of yes,no".
      reason = "not one of " + list;
      break;
    }
    case V::INT: {
      errno = 0;
      char* end = nullptr;
      long v = strtol(value.c_str(), &end, 0);
      // The empty check is needed because strtol stops at the start of "" with *end == 0, which
      // would otherwise pass. The bounds are inclusive, so for gps.baud "300" gives "outside
      // 1200..115200".
      if (value.empty() || errno || *end) reason = "not a whole number";
      else if (v < k.min || v > k.max) reason = "outside " + fmt_num(k.min) + ".." + fmt_num(k.max);
      break;
    }
    case V::NUMBER: {
      errno = 0;
      char* end = nullptr;
      double v = strtod(value.c_str(), &end);
      if (value.empty() || errno || *end || !std::isfinite(v)) reason = "not a number";
      else if (!(v > k.min) || v > k.max)
        reason = "not above " + fmt_num(k.min) + " and at most " + fmt_num(k.max);
      break;
    }
  }
  if (reason.empty()) return true;
  // why is written only on refusal and may be null.
  if (why) *why = reason;
  return false;
}
