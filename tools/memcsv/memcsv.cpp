// memcsv: a saved memory-channel set (MemChNNN.mcl and its MemChNNN.mcltag)
// as CSV (channel,frequency,mode,tag) for editing on a desktop, and back.
//
//   memcsv to-csv FILE.mcl [FILE.mcltag]            CSV on standard output
//   memcsv from-csv IN.csv OUT.mcl [--base OLD.mcl]
//                   writes OUT.mcl and OUT.mcltag; --base keeps the bytes
//                   of each channel the CSV does not carry
//
// Files are written whole (temporary file, fsync, rename).  Exit status 0
// done, 1 a file could not be read or written, 2 bad usage or content.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ctrlmain/backup/core/MemCsv.h"

namespace {

bool read_all(const std::string& p, BkBytes* out, size_t max) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return out->size() <= max;
}

bool write_all(const std::string& p, const void* data, size_t n) {
  const std::string tmp = p + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto* b = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = write(fd, b + done, n - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  const bool ok = done == n && fsync(fd) == 0;
  if (close(fd) != 0 || !ok || rename(tmp.c_str(), p.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

int usage() {
  fprintf(stderr,
          "usage: memcsv to-csv FILE.mcl [FILE.mcltag]\n"
          "       memcsv from-csv IN.csv OUT.mcl [--base OLD.mcl]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string cmd = argv[1];
  std::string err;
  if (cmd == "to-csv" && (argc == 3 || argc == 4)) {
    BkBytes file, tagimg;
    if (!read_all(argv[2], &file, BK_MEM_FILE_MAX)) {
      fprintf(stderr, "memcsv: cannot read %s (or larger than %d bytes)\n", argv[2], BK_MEM_FILE_MAX);
      return 1;
    }
    char tags[BK_CHANNELS][BK_TAG_CHARS] = {};
    if (argc == 4) {
      if (!read_all(argv[3], &tagimg, BK_TAG_FILE) || Bk_TagsFromFile(tagimg.data(), tagimg.size(), tags) < 0) {
        fprintf(stderr, "memcsv: %s is not a tag file of %d bytes\n", argv[3], BK_TAG_FILE);
        return 2;
      }
    }
    std::string csv;
    if (!MemCsv_FromFile(file, argc == 4 ? tags : nullptr, &csv, &err)) {
      fprintf(stderr, "memcsv: %s: %s\n", argv[2], err.c_str());
      return 2;
    }
    fwrite(csv.data(), 1, csv.size(), stdout);
    return 0;
  }
  if (cmd == "from-csv" && (argc == 4 || argc == 6)) {
    BkBytes csv, base;
    if (!read_all(argv[2], &csv, 1 << 20)) {
      fprintf(stderr, "memcsv: cannot read %s\n", argv[2]);
      return 1;
    }
    if (argc == 6) {
      if (strcmp(argv[4], "--base") != 0) return usage();
      if (!read_all(argv[5], &base, BK_MEM_FILE_MAX)) {
        fprintf(stderr, "memcsv: cannot read %s\n", argv[5]);
        return 1;
      }
    }
    BkBytes file;
    char tags[BK_CHANNELS][BK_TAG_CHARS] = {};
    if (!MemCsv_ToFile(std::string(csv.begin(), csv.end()), base, &file, tags, &err)) {
      fprintf(stderr, "memcsv: %s: %s\n", argv[2], err.c_str());
      return 2;
    }
    const std::string out = argv[3];
    if (!write_all(out, file.data(), file.size()) || !write_all(out + "tag", tags, sizeof tags)) {
      fprintf(stderr, "memcsv: cannot write %s\n", out.c_str());
      return 1;
    }
    return 0;
  }
  return usage();
}
