// sidecar-init [--radio DEV] [--gps DEV] [--key KEY] [--data DATADIR] DIR
//
// Creates a working directory the programs can start in: "System_File" (a
// System V key derived from the directory's path, the data directory and the
// port names), "System_Set_File" with factory defaults, "Platform.conf" with
// the desktop defaults, and the folders the unit uses.  An existing
// "Platform.conf" and the user's own settings are kept.  The reference tables
// are built by the unit's own import from the data folder (--data, else
// $SIDECAR_DATA, else the source tree's data/ found above the executable).
#include <ftw.h>
#include <getopt.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/SettingsDefaults.h"
#include "ctrlmain/refdb/RefDbInit.h"
#include "common/System_File.h"
#include "platform/PlatformConf.h"

namespace {

const char kPlatformConf[] =
    "# Platform layers of this unit.  Missing keys take the desktop defaults.\n"
    "#\n"
    "# The memory card: a folder on the desktop, a block device on a unit.\n"
    "card.mode = directory\n"
    "card.dir = card\n"
    "# card.mode = device\n"
    "# card.device = /dev/sda1\n"
    "# card.fstype = vfat\n"
    "# card.mountpoint = /media/sidecar-card\n"
    "#\n"
    "# Vertical origin of the screens: auto is 0 on a 480-line screen, else 10.\n"
    "# display.origin_y = auto\n";

// FNV-1a of the path: a key that differs between working directories, so
// several units can run side by side on one machine.
key_t key_for(const std::string& path) {
  uint32_t h = 2166136261u;
  for (unsigned char c : path) h = (h ^ c) * 16777619u;
  h &= 0x7FFFFFFF;
  if (h == 0) h = 1;
  return key_t(h);
}

const char kUsage[] =
    "usage: sidecar-init [--radio DEV] [--gps DEV] [--key KEY] [--data DATADIR] DIR\n"
    "Creates the working directory DIR of a unit (or refreshes an existing one).\n"
    "  --radio DEV    serial port of the radio (default /dev/ttyS1)\n"
    "  --gps DEV      serial port of the GPS receiver (default: none)\n"
    "  --key KEY      System V key of the unit's process directory, 1..0x7fffffff\n"
    "                 (decimal or 0x hex; default: derived from DIR's path)\n"
    "  --data DATADIR folder of the reference data (default $SIDECAR_DATA, else the\n"
    "                 source tree's data/)\n"
    "A new DIR is built in a temporary folder beside it and renamed into place\n"
    "at the end, so a failed run leaves nothing behind.\n";

int usage(const char* why = nullptr) {
  if (why) fprintf(stderr, "sidecar-init: %s\n", why);
  fputs(kUsage, stderr);
  return 2;
}

// A whole number in [1, 0x7fffffff], decimal or 0x hex, nothing else.
bool parse_key(const char* s, long* out) {
  if (!*s || *s == '-' || *s == '+' || *s == ' ') return false;
  errno = 0;
  char* end = nullptr;
  long v = strtol(s, &end, 0);
  if (*end || errno || v < 1 || v > 0x7FFFFFFFL) return false;
  *out = v;
  return true;
}

// Removes a folder this run made, with everything in it.
void remove_tree(const std::string& path) {
  nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
       FTW_DEPTH | FTW_PHYS);
}

bool mkdir_p(const std::string& p) {
  if (mkdir(p.c_str(), 0755) == 0 || errno == EEXIST) return true;
  fprintf(stderr, "sidecar-init: cannot create %s: %s\n", p.c_str(), strerror(errno));
  return false;
}

// The data folder: $SIDECAR_DATA, else data/ of the source tree above the
// executable (build/<type>/tools/sidecar-init), or share/sidecar/data of
// the prefix it is installed in.
std::string default_data_dir() {
  if (const char* e = getenv("SIDECAR_DATA"); e && *e) return e;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "data";
  std::string d(exe, size_t(n));
  for (int up = 0; up < 5; ++up) {
    size_t slash = d.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    d.resize(slash);
    struct stat st;
    if (stat((d + "/data/HXA_PREFIX.txt").c_str(), &st) == 0) return d + "/data";
    // Installed: PREFIX/bin/sidecar-init and PREFIX/share/sidecar/data.
    if (stat((d + "/share/sidecar/data/HXA_PREFIX.txt").c_str(), &st) == 0) return d + "/share/sidecar/data";
  }
  return "data";
}

}  // namespace

// Writes the working directory's files into `build` (the final folder, or
// the temporary one a new folder is built in); the files name `wd`.
int make_workdir(const std::string& wd, const std::string& build, const std::string& radio,
                 const std::string& gps, long key, const std::string& data) {
  system_tbl sys{};
  memcpy(sys.cTident, "SYSTEM", 6);
  sys.key = key > 0 ? key_t(key) : key_for(wd);
  // Paths must fit their fields whole: a cut path would name another place.
  if (!sidecar::copy_field(sys.cCurrent, sizeof sys.cCurrent, wd.c_str()) || wd.size() > 111) {
    fprintf(stderr, "sidecar-init: working directory path too long (%zu characters, at most 111)\n", wd.size());
    return 1;
  }
  if (!sidecar::copy_field(sys.cSioPort, sizeof sys.cSioPort, radio.c_str()) ||
      !sidecar::copy_field(sys.cGpsPort, sizeof sys.cGpsPort, gps.c_str())) {
    fprintf(stderr, "sidecar-init: port name too long (at most 24 characters)\n");
    return 1;
  }
  uint8_t img[SYSTEM_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, &sys, sizeof sys);
  if (System_File_Write(build.c_str(), img) != 0) {
    fprintf(stderr, "sidecar-init: cannot write %s/System_File\n", wd.c_str());
    return 1;
  }

  system_set_tbl def;
  SettingsDefaults_Fill(&def);
  uint8_t simg[SYSTEM_SET_FILE_SIZE];
  File_header_Create(simg);
  memcpy(simg + HEADER_SIZE, &def, sizeof def);
  if (System_Set_File_Write(build.c_str(), simg) != 0) {
    fprintf(stderr, "sidecar-init: cannot write %s/System_Set_File\n", wd.c_str());
    return 1;
  }

  if (File_Stat(build.c_str(), PLATFORM_CONF) != 0 &&
      File_Write_Atomic(build.c_str(), PLATFORM_CONF, kPlatformConf, sizeof kPlatformConf - 1) != 0) {
    fprintf(stderr, "sidecar-init: cannot write %s/Platform.conf\n", wd.c_str());
    return 1;
  }
  for (const char* sub : {"card", "LogBook", "LogBookINI"})
    if (!mkdir_p(build + "/" + sub)) return 1;

  // Reference tables: the six card files through the unit's import, the
  // others through our writers.
  DbUpdateRun run;
  std::string err;
  if (RefDb_Init_Workdir(data.c_str(), build.c_str(), &run, &err) != 0) {
    for (const std::string& l : run.lines) fprintf(stderr, "sidecar-init: %s\n", l.c_str());
    fprintf(stderr, "sidecar-init: reference tables from %s: %s\n", data.c_str(), err.c_str());
    return 1;
  }

  // The colour table the screens use, from assets/ beside the data folder;
  // an operator's own edited copy is kept.
  if (File_Stat(build.c_str(), "ColorDef.txt") != 0) {
    std::string colours = data + "/../assets/ColorDef.txt";
    std::ifstream in(colours, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty() ||
        File_Write_Atomic(build.c_str(), "ColorDef.txt", text.str().data(), text.str().size()) != 0) {
      fprintf(stderr, "sidecar-init: cannot copy %s into %s\n", colours.c_str(), wd.c_str());
      return 1;
    }
  }

  // The day/night maps, made at build time into <build>/worldmap/ (beside
  // tools/); without them the world map shows a plain map.
  char exe[PATH_MAX];
  ssize_t exe_n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string maps = exe_n > 0 ? std::string(exe, size_t(exe_n)) : std::string();
  maps = maps.substr(0, maps.rfind('/') == std::string::npos ? 0 : maps.rfind('/')) + "/../worldmap/";
  for (const char* m : {"ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd", "ZB410Q_AREA_C_WORLDMAP_SUNLIGHT_YELLOW.xwd"}) {
    std::ifstream in(maps + m, std::ios::binary);
    std::stringstream img;
    img << in.rdbuf();
    if (!in || img.str().empty() || File_Write_Atomic(wd.c_str(), m, img.str().data(), img.str().size()) != 0)
      fprintf(stderr, "sidecar-init: no world map %s%s (the map stays plain)\n", maps.c_str(), m);
  }

  printf("%s: key 0x%08x, radio %s, gps %s\n", wd.c_str(), unsigned(sys.key), radio.c_str(), gps.empty() ? "none" : gps.c_str());
  return 0;
}

int main(int argc, char** argv) {
  static const option opts[] = {{"radio", required_argument, nullptr, 'r'},
                                {"gps", required_argument, nullptr, 'g'},
                                {"key", required_argument, nullptr, 'k'},
                                {"data", required_argument, nullptr, 'd'},
                                {"help", no_argument, nullptr, 'h'},
                                {nullptr, 0, nullptr, 0}};
  std::string radio = "/dev/ttyS1", gps;  // no GPS receiver unless given
  long key = -1;
  std::string data;
  for (int c; (c = getopt_long(argc, argv, "h", opts, nullptr)) != -1;) {
    switch (c) {
      case 'r': radio = optarg; break;
      case 'g': gps = optarg; break;
      case 'k':
        if (!parse_key(optarg, &key))
          return usage(("--key needs a number from 1 to 0x7fffffff, not \"" + std::string(optarg) + "\"").c_str());
        break;
      case 'd': data = optarg; break;
      case 'h': fputs(kUsage, stdout); return 0;
      default: return usage();
    }
  }
  if (optind + 1 != argc) return usage(optind >= argc ? "no working directory given" : "more than one directory given");
  std::string dir = argv[optind];
  if (dir.empty()) return usage("empty directory name");
  if (data.empty()) data = default_data_dir();
  struct stat dst;
  if (stat(data.c_str(), &dst) != 0) {
    fprintf(stderr, "sidecar-init: data folder %s: %s\n", data.c_str(), strerror(errno));
    return 1;
  }
  if (!S_ISDIR(dst.st_mode)) {
    fprintf(stderr, "sidecar-init: data folder %s: not a folder\n", data.c_str());
    return 1;
  }

  // The final path of the working directory; a new one is built in a
  // temporary folder beside it (same file system) and renamed at the end.
  std::string wd, build;
  char real[PATH_MAX];
  if (realpath(dir.c_str(), real)) {
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
      fprintf(stderr, "sidecar-init: %s exists and is not a folder\n", dir.c_str());
      return 1;
    }
    wd = build = real;
  } else {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const size_t slash = dir.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    const std::string base = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (base == "." || base == ".." || !realpath(parent.c_str(), real)) {
      fprintf(stderr, "sidecar-init: cannot create %s: %s\n", dir.c_str(),
              base == "." || base == ".." ? "not a folder name" : strerror(errno));
      return 1;
    }
    wd = std::string(real) + (std::string(real) == "/" ? "" : "/") + base;
    std::string tmpl = std::string(real) + (std::string(real) == "/" ? "" : "/") + ".init.XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      fprintf(stderr, "sidecar-init: cannot create a folder beside %s: %s\n", wd.c_str(), strerror(errno));
      return 1;
    }
    chmod(tmpl.c_str(), 0755);
    build = tmpl;
  }
  const bool fresh = build != wd;
  const int rc = make_workdir(wd, build, radio, gps, key, data);
  if (fresh) {
    if (rc == 0 && rename(build.c_str(), wd.c_str()) != 0) {
      fprintf(stderr, "sidecar-init: cannot move the new working directory to %s: %s\n", wd.c_str(), strerror(errno));
      remove_tree(build);
      return 1;
    }
    if (rc != 0) remove_tree(build);
  }
  return rc;
}
