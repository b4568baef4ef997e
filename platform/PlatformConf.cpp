/*
 * Reads Platform.conf into a map from key to value and line number, and checks each value against
 * the key table of PlatformKeys.cpp whenever it is read. Load resets all state and then calls
 * Parse. Get, GetInt and Path go through Has, so a refused value behaves like a missing one. Check
 * reports bad lines, unknown keys and refused values in line order.
 */
#include "platform/PlatformConf.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}
}  // namespace

bool PlatformConf::Load(const std::string& dir) {
  dir_ = dir;
  values_.clear();
  bad_lines_.clear();
  error_.clear();
  std::ifstream in(dir + "/" + PLATFORM_CONF);
  // A file that cannot be opened leaves the map empty, so every getter returns its default.
  if (!in) return true;
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str());
}

// Parse does not clear earlier values, so a direct call adds to what is already loaded.
bool PlatformConf::Parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool ok = true;
  while (std::getline(in, line)) {
    ++n;
    size_t hash = line.find('#');
    // '#' ends the line wherever it appears, so a value cannot contain one.
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    size_t eq = line.find('=');
    std::string key = eq == std::string::npos ? "" : trim(line.substr(0, eq));
    if (key.empty()) {
      // Only the first bad line sets error_, and every bad line is recorded for Check.
      if (ok) error_ = "Platform.conf line " + std::to_string(n) + ": expected key = value";
      ok = false;
      bad_lines_.push_back(n);
      continue;
    }
    // For a repeated key the later line wins, together with its line number.
    values_[key] = Entry{trim(line.substr(eq + 1)), n};
  }
  return ok;
}

bool PlatformConf::Has(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  const PlatformKey* k = PlatformKey_Find(key);
  // A key the table does not know is accepted as written.
  return !k || PlatformKey_Accepts(*k, it->second.value, nullptr);
}

bool PlatformConf::Refused(const std::string& key) const {
  return values_.count(key) != 0 && !Has(key);
}

std::string PlatformConf::Get(const std::string& key, const std::string& def) const {
  return Has(key) ? values_.find(key)->second.value : def;
}

long PlatformConf::GetInt(const std::string& key, long def) const {
  if (!Has(key)) return def;
  const std::string& s = values_.find(key)->second.value;
  errno = 0;
  char* end = nullptr;
  // Base 0 lets a 0x prefix read as hex. Trailing text or overflow gives def.
  long v = strtol(s.c_str(), &end, 0);
  if (errno || end == s.c_str() || *end) return def;
  return v;
}

std::string PlatformConf::Path(const std::string& key, const std::string& def) const {
  std::string v = Get(key, def);
  // An empty value stays empty, and an absolute one is kept as it is.
  if (v.empty() || v[0] == '/') return v;
  return dir_ + "/" + v;
}

std::vector<PlatformConfWarning> PlatformConf::Check() const {
  std::vector<PlatformConfWarning> out;
  for (int n : bad_lines_)
    out.push_back({PlatformConfWarning::BAD_LINE, n, "",
                   "Platform.conf line " + std::to_string(n) + ": not a `key = value` line; ignored"});
  for (const auto& [key, e] : values_) {
    const std::string at = "Platform.conf line " + std::to_string(e.line) + ": ";
    const PlatformKey* k = PlatformKey_Find(key);
    std::string why;
    if (!k)
      out.push_back({PlatformConfWarning::UNKNOWN_KEY, e.line, key, at + "unknown key \"" + key + "\"; ignored"});
    else if (!PlatformKey_Accepts(*k, e.value, &why))
      out.push_back({PlatformConfWarning::BAD_VALUE, e.line, key,
                     at + key + " = \"" + e.value + "\" is " + why + "; the default is used"});
  }
  // Bad lines come first and then keys in map order. The stable sort by line puts them in file
  // order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  return out;
}
