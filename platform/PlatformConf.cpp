#include "platform/PlatformConf.h"

#include <cerrno>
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
  error_.clear();
  std::ifstream in(dir + "/" + PLATFORM_CONF);
  if (!in) return true;
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str());
}

bool PlatformConf::Parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool ok = true;
  while (std::getline(in, line)) {
    ++n;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    size_t eq = line.find('=');
    std::string key = eq == std::string::npos ? "" : trim(line.substr(0, eq));
    if (key.empty()) {
      if (ok) error_ = "Platform.conf line " + std::to_string(n) + ": expected key = value";
      ok = false;
      continue;
    }
    values_[key] = trim(line.substr(eq + 1));
  }
  return ok;
}

std::string PlatformConf::Get(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  return it == values_.end() ? def : it->second;
}

long PlatformConf::GetInt(const std::string& key, long def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  errno = 0;
  char* end = nullptr;
  long v = strtol(it->second.c_str(), &end, 0);
  if (errno || end == it->second.c_str() || *end) return def;
  return v;
}

std::string PlatformConf::Path(const std::string& key, const std::string& def) const {
  std::string v = Get(key, def);
  if (v.empty() || v[0] == '/') return v;
  return dir_ + "/" + v;
}
