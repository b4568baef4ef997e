// Small helpers shared by the tests: temporary directories, whole-file reads.
#pragma once
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testutil {

inline int rm_entry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
 public:
  explicit TempDir(const char* tag = "sidecar") {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + tag + ".XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() { nftw(path_.c_str(), rm_entry, 16, FTW_DEPTH | FTW_PHYS); }
  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Changes the working directory for a scope (the error log writes into it).
class ChDir {
 public:
  explicit ChDir(const std::string& to) {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) throw std::runtime_error("getcwd");
    old_ = buf;
    if (chdir(to.c_str()) != 0) throw std::runtime_error("chdir " + to);
  }
  ~ChDir() { (void)!chdir(old_.c_str()); }

 private:
  std::string old_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

}  // namespace testutil
