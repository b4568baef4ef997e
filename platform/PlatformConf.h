// "Platform.conf": a small `key = value` file in the working directory that
// configures the layers standing in for hardware interfaces.  '#' starts a
// comment; a missing file or key gives the desktop default.
#pragma once
#include <map>
#include <string>

class PlatformConf {
 public:
  // Reads <dir>/Platform.conf.  A missing file is not an error (defaults).
  // Returns false, with a message in error(), on a malformed line.
  bool Load(const std::string& dir);
  bool Parse(const std::string& text);

  std::string Get(const std::string& key, const std::string& def = "") const;
  long GetInt(const std::string& key, long def) const;
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  const std::string& error() const { return error_; }
  const std::string& dir() const { return dir_; }

  // Resolves a path value: relative paths are taken from the working directory.
  std::string Path(const std::string& key, const std::string& def) const;

 private:
  std::map<std::string, std::string> values_;
  std::string error_;
  std::string dir_ = ".";
};

constexpr const char* PLATFORM_CONF = "Platform.conf";
