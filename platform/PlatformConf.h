// "Platform.conf": a small `key = value` file in the working directory that
// configures the layers standing in for hardware interfaces.  '#' starts a
// comment; a missing file or key gives the desktop default.
//
// Every key the programs read is listed, with what its value may be, in the
// key table of PlatformKeys.cpp (one line per key: add yours there).  A value
// that the table refuses reads as missing, so the caller's default is used;
// Check() names every unknown key and refused value once, and the start of a
// unit reports them (sidecar-check).
#pragma once
#include <map>
#include <string>
#include <vector>

// What a key's value may be.
enum class PlatformValue {
  TEXT,    // any text
  PATH,    // a file name; relative names are taken from the working directory
  CHOICE,  // one of the words in `choices` ("a|b|c")
  INT,     // a whole number (decimal or 0x hex) in [min, max]
  NUMBER,  // a decimal number in (min, max] (min exclusive)
};

struct PlatformKey {
  const char* key;
  PlatformValue kind;
  const char* choices;  // CHOICE only
  double min, max;      // INT and NUMBER only
};

// The table of known keys (PlatformKeys.cpp); nullptr when the key is unknown.
const PlatformKey* PlatformKey_Find(const std::string& key);
// Whether value is acceptable for k; when not, why in *why.
bool PlatformKey_Accepts(const PlatformKey& k, const std::string& value, std::string* why);

// One problem found by Check().
struct PlatformConfWarning {
  enum Kind { UNKNOWN_KEY = 1, BAD_VALUE = 2, BAD_LINE = 3 } kind;
  int line;          // line number in the file (1-based)
  std::string key;   // the key (empty for BAD_LINE)
  std::string text;  // the whole warning, one line, for people
};

class PlatformConf {
 public:
  // Reads <dir>/Platform.conf.  A missing file is not an error (defaults).
  // Returns false, with a message in error(), on a malformed line.
  bool Load(const std::string& dir);
  bool Parse(const std::string& text);

  // The value, or def when the key is missing or its value is refused by the
  // key table.  Keys the table does not know are returned as written.
  std::string Get(const std::string& key, const std::string& def = "") const;
  long GetInt(const std::string& key, long def) const;
  bool Has(const std::string& key) const;
  // The key is in the file with a value the key table refuses.
  bool Refused(const std::string& key) const;
  const std::string& error() const { return error_; }
  const std::string& dir() const { return dir_; }

  // Resolves a path value: relative paths are taken from the working directory.
  std::string Path(const std::string& key, const std::string& def) const;

  // Unknown keys, refused values and malformed lines, in file order.
  std::vector<PlatformConfWarning> Check() const;

 private:
  struct Entry {
    std::string value;
    int line = 0;
  };
  std::map<std::string, Entry> values_;
  std::vector<int> bad_lines_;
  std::string error_;
  std::string dir_ = ".";
};

constexpr const char* PLATFORM_CONF = "Platform.conf";
