// sidecar-init DIR [--radio DEV] [--gps DEV] [--key KEY] [--data DATADIR]
//
// Creates a working directory the programs can start in: "System_File" (a
// System V key derived from the directory's path, the data directory and the
// port names), "System_Set_File" with factory defaults, "Platform.conf" with
// the desktop defaults, and the folders the unit uses.  An existing
// "Platform.conf" and the user's own settings are kept.  The reference tables
// are built by the unit's own import from the data folder (--data, else
// $SIDECAR_DATA, else the source tree's data/ found above the executable).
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

int usage() {
  fprintf(stderr, "usage: sidecar-init DIR [--radio DEV] [--gps DEV] [--key KEY] [--data DATADIR]\n");
  return 2;
}

bool mkdir_p(const std::string& p) {
  if (mkdir(p.c_str(), 0755) == 0 || errno == EEXIST) return true;
  fprintf(stderr, "sidecar-init: cannot create %s: %s\n", p.c_str(), strerror(errno));
  return false;
}

// The data folder: $SIDECAR_DATA, else data/ of the source tree above the
// executable (build/<type>/tools/sidecar-init).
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
  }
  return "data";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string dir = argv[1];
  std::string radio = "/dev/ttyS1", gps;  // no GPS receiver unless given
  long key = -1;
  std::string data;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--radio") radio = argv[++i];
    else if (a == "--gps") gps = argv[++i];
    else if (a == "--key") key = strtol(argv[++i], nullptr, 0);
    else if (a == "--data") data = argv[++i];
    else return usage();
  }
  if (!mkdir_p(dir)) return 1;
  char real[PATH_MAX];
  if (!realpath(dir.c_str(), real)) {
    fprintf(stderr, "sidecar-init: %s: %s\n", dir.c_str(), strerror(errno));
    return 1;
  }
  std::string wd = real;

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
  if (System_File_Write(wd.c_str(), img) != 0) {
    fprintf(stderr, "sidecar-init: cannot write %s/System_File\n", wd.c_str());
    return 1;
  }

  system_set_tbl def;
  SettingsDefaults_Fill(&def);
  uint8_t simg[SYSTEM_SET_FILE_SIZE];
  File_header_Create(simg);
  memcpy(simg + HEADER_SIZE, &def, sizeof def);
  if (System_Set_File_Write(wd.c_str(), simg) != 0) {
    fprintf(stderr, "sidecar-init: cannot write %s/System_Set_File\n", wd.c_str());
    return 1;
  }

  if (File_Stat(wd.c_str(), PLATFORM_CONF) != 0 &&
      File_Write_Atomic(wd.c_str(), PLATFORM_CONF, kPlatformConf, sizeof kPlatformConf - 1) != 0) {
    fprintf(stderr, "sidecar-init: cannot write %s/Platform.conf\n", wd.c_str());
    return 1;
  }
  for (const char* sub : {"card", "LogBook", "LogBookINI"})
    if (!mkdir_p(wd + "/" + sub)) return 1;

  // Reference tables: the six card files through the unit's import, the
  // others through our writers.
  if (data.empty()) data = default_data_dir();
  DbUpdateRun run;
  std::string err;
  if (RefDb_Init_Workdir(data.c_str(), wd.c_str(), &run, &err) != 0) {
    for (const std::string& l : run.lines) fprintf(stderr, "sidecar-init: %s\n", l.c_str());
    fprintf(stderr, "sidecar-init: reference tables from %s: %s\n", data.c_str(), err.c_str());
    return 1;
  }

  // The colour table the screens use, from assets/ beside the data folder;
  // an operator's own edited copy is kept.
  if (File_Stat(wd.c_str(), "ColorDef.txt") != 0) {
    std::string colours = data + "/../assets/ColorDef.txt";
    std::ifstream in(colours, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty() ||
        File_Write_Atomic(wd.c_str(), "ColorDef.txt", text.str().data(), text.str().size()) != 0) {
      fprintf(stderr, "sidecar-init: cannot copy %s into %s\n", colours.c_str(), wd.c_str());
      return 1;
    }
  }

  printf("%s: key 0x%08x, radio %s, gps %s\n", wd.c_str(), unsigned(sys.key), radio.c_str(), gps.empty() ? "none" : gps.c_str());
  return 0;
}
