// sidecar-log DIR: DIR/Errlog.txt oldest first, one line per record, with
// class, task, position and detail in words.
#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/unit/ErrlogText.h"

namespace {
const char kUsage[] =
    "usage: sidecar-log [--after N] [--raw] [--newest] DIR\n"
    "Prints DIR/Errlog.txt oldest first, one decoded line per record.\n"
    "  --after N   only the records written after record N (a --newest value read earlier)\n"
    "  --raw       the lines as written, in order\n"
    "  --newest    print the number of the newest record and nothing else\n";

bool parse_count(const char* s, int* out) {
  errno = 0;
  char* end = nullptr;
  long v = strtol(s, &end, 10);
  if (!*s || *end || errno || v < 0 || v > INT_MAX) return false;
  *out = int(v);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  static const option opts[] = {{"help", no_argument, nullptr, 'h'},
                                {"after", required_argument, nullptr, 'a'},
                                {"raw", no_argument, nullptr, 'r'},
                                {"newest", no_argument, nullptr, 'n'},
                                {nullptr, 0, nullptr, 0}};
  int after = 0;
  bool raw = false, newest = false;
  for (int c; (c = getopt_long(argc, argv, "ha:rn", opts, nullptr)) != -1;) {
    switch (c) {
      case 'h': fputs(kUsage, stdout); return 0;
      case 'a':
        if (!parse_count(optarg, &after)) {
          fprintf(stderr, "sidecar-log: --after needs a record number, not \"%s\"\n", optarg);
          fputs(kUsage, stderr);
          return 2;
        }
        break;
      case 'r': raw = true; break;
      case 'n': newest = true; break;
      default: fputs(kUsage, stderr); return 2;
    }
  }
  if (optind + 1 != argc) {
    fputs(kUsage, stderr);
    return 2;
  }
  const std::string path = std::string(argv[optind]) + "/Errlog.txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (newest) {
      puts("0");
      return 0;
    }
    if (errno == ENOENT) {
      printf("nothing logged: %s does not exist\n", path.c_str());
      return 0;
    }
    fprintf(stderr, "sidecar-log: %s: %s\n", path.c_str(), strerror(errno));
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string file = ss.str();
  if (newest) {
    printf("%d\n", Errlog_Newest(file));
    return 0;
  }
  for (const ErrlogRecord& r : Errlog_Records(file, after))
    printf("%s\n", raw ? r.line.c_str() : Errlog_Describe(r.line).c_str());
  return 0;
}
