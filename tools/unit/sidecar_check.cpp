// sidecar-check DIR: what a unit in DIR needs before it starts.
//
//   - the radio port named in System_File exists and opens for reading and
//     writing (a missing radio stops the start: exit 1);
//   - the GPS port (a missing one is a warning: the unit runs without GPS);
//   - Platform.conf: unknown keys, refused values and malformed lines, one
//     warning each (the programs use the default for them).
// Each finding is printed as one line and written to DIR/Errlog.txt.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/Log.h"
#include "common/System_File.h"
#include "platform/PlatformConf.h"
#include "tools/unit/CheckLog.h"

namespace {

const char kUsage[] =
    "usage: sidecar-check [--quiet] DIR\n"
    "Checks the ports named in DIR/System_File and DIR/Platform.conf before a start;\n"
    "prints one line per finding and logs it to DIR/Errlog.txt.  Exit 0 when the unit\n"
    "can start (warnings included), 1 when it cannot, 2 on a usage error.\n";

void log_finding(const std::string& dir, uint8_t pos1, uint8_t pos2, const std::string& msg) {
  zb410q_log rec{};
  memcpy(rec.stErrDetail.ucMsg, msg.data(), msg.size() < sizeof rec.stErrDetail.ucMsg ? msg.size()
                                                                                       : sizeof rec.stErrDetail.ucMsg);
  Error_Log_Write(dir.c_str(), CHECK_LOG_TID, CHECK_LOG_POS0, pos1, pos2, LOG_ID_RANGE, &rec);
}

// "" when the port can be used, else why not.
std::string port_problem(const std::string& port) {
  if (port.empty()) return "no port is named";
  struct stat st;
  if (stat(port.c_str(), &st) != 0) return std::string("does not exist (") + strerror(errno) + ")";
  if (!S_ISCHR(st.st_mode)) return "is not a character device";
  int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be opened for reading and writing (") + strerror(errno) + ")";
  close(fd);
  return "";
}

std::string field(const char* f, size_t n) { return std::string(f, strnlen(f, n)); }

}  // namespace

int main(int argc, char** argv) {
  static const option opts[] = {{"help", no_argument, nullptr, 'h'},
                                {"quiet", no_argument, nullptr, 'q'},
                                {nullptr, 0, nullptr, 0}};
  bool quiet = false;
  for (int c; (c = getopt_long(argc, argv, "hq", opts, nullptr)) != -1;) {
    if (c == 'h') {
      fputs(kUsage, stdout);
      return 0;
    }
    if (c == 'q') {
      quiet = true;
      continue;
    }
    fputs(kUsage, stderr);
    return 2;
  }
  if (optind + 1 != argc) {
    fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = argv[optind];
  system_tbl sys{};
  if (System_Info_Get(dir.c_str(), &sys) != 0) {
    fprintf(stderr, "%s has no readable System_File: not a working directory (./sidecar init %s)\n", dir.c_str(),
            dir.c_str());
    return 1;
  }
  int rc = 0;
  const std::string radio = field(sys.cSioPort, sizeof sys.cSioPort);
  if (std::string why = port_problem(radio); !why.empty()) {
    printf("error: the radio port %s %s; connect the radio, or name its port with ./sidecar init %s --radio DEV\n",
           radio.c_str(), why.c_str(), dir.c_str());
    log_finding(dir, CHECK_LOG_NO_RADIO, 0, radio);
    rc = 1;
  }
  const std::string gps = field(sys.cGpsPort, sizeof sys.cGpsPort);
  if (std::string why = port_problem(gps); !why.empty()) {
    if (!quiet) printf("warning: the GPS port %s %s; the unit runs without GPS\n", gps.c_str(), why.c_str());
    log_finding(dir, CHECK_LOG_NO_GPS, 0, gps);
  }
  PlatformConf conf;
  conf.Load(dir);
  for (const PlatformConfWarning& w : conf.Check()) {
    printf("warning: %s\n", w.text.c_str());
    log_finding(dir, uint8_t(w.kind), uint8_t(w.line > 255 ? 255 : w.line), w.key);
  }
  return rc;
}
