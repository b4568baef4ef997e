// A temporary working directory with a card folder, removed whole.
#pragma once
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bktest {

// Makes a fresh, uniquely named directory under /tmp and, on destruction, deletes it with
// everything inside.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/sidecar-backup-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    // FTW_DEPTH visits a folder's contents before the folder, so each folder is already empty when
    // remove reaches it. FTW_PHYS removes symbolic links rather than following them.
    nftw(path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  const std::string& path() const { return path_; }
  // The mkdir result is ignored, so asking for an existing folder just returns its path. A nested
  // name needs its parent made first.
  std::string Sub(const std::string& name) const {
    std::string p = path_ + "/" + name;
    mkdir(p.c_str(), 0755);
    return p;
  }

 private:
  std::string path_;
};

// A missing file yields an empty vector.
inline std::vector<uint8_t> ReadAll(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
inline void WriteAll(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace bktest
