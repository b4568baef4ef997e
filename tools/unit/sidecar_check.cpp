// sidecar-check DIR: what a unit in DIR needs before it starts.
//
//   - the radio port named in System_File exists and opens for reading and
//     writing (a missing radio stops the start: exit 1);
//   - the GPS port (a missing one is a warning: the unit runs without GPS);
//   - Platform.conf: unknown keys, refused values and malformed lines, one
//     warning each (the programs use the default for them).
// Each finding is printed as one line and written to DIR/Errlog.txt.
//
// sidecar-check --remove-directory DIR removes the unit's process directory
// (the System V segment) when no program is attached to it any more: the
// clean-up after a start that failed half way.
#include <fcntl.h>
#include <getopt.h>
#include <sys/ipc.h>
#include <sys/shm.h>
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
    "usage: sidecar-check [--quiet] DIR | --remove-directory DIR\n"
    "Checks the ports named in DIR/System_File and DIR/Platform.conf before a start;\n"
    "prints one line per finding and logs it to DIR/Errlog.txt.  Exit 0 when the unit\n"
    "can start (warnings included), 1 when it cannot, 2 on a usage error.\n"
    "--remove-directory removes the unit's process directory when no program uses it.\n";

// The process directory of the unit, removed when nobody is attached.
int remove_directory(const system_tbl& sys) {
  const int id = shmget(key_t(sys.key), 0, 0);
  if (id < 0) return 0;
  struct shmid_ds ds;
  if (shmctl(id, IPC_STAT, &ds) != 0) {
    perror("sidecar-check: process directory");
    return 1;
  }
  if (ds.shm_nattch != 0) {
    fprintf(stderr, "sidecar-check: the process directory is still in use (%lu attached)\n",
            (unsigned long)ds.shm_nattch);
    return 1;
  }
  if (shmctl(id, IPC_RMID, nullptr) != 0) {
    perror("sidecar-check: removing the process directory");
    return 1;
  }
  return 0;
}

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

// A port name for the log record's 11 bytes: its end says most (ttyUSB0).
std::string port_tail(const std::string& port) { return port.size() > 11 ? port.substr(port.size() - 11) : port; }

}  // namespace

int main(int argc, char** argv) {
  static const option opts[] = {{"help", no_argument, nullptr, 'h'},
                                {"quiet", no_argument, nullptr, 'q'},
                                {"remove-directory", no_argument, nullptr, 'r'},
                                {nullptr, 0, nullptr, 0}};
  bool quiet = false, remove = false;
  for (int c; (c = getopt_long(argc, argv, "hq", opts, nullptr)) != -1;) {
    if (c == 'h') {
      fputs(kUsage, stdout);
      return 0;
    }
    if (c == 'q' || c == 'r') {
      (c == 'q' ? quiet : remove) = true;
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
  if (remove) return remove_directory(sys);
  int rc = 0;
  const std::string radio = field(sys.cSioPort, sizeof sys.cSioPort);
  if (std::string why = port_problem(radio); !why.empty()) {
    printf("error: the radio port %s %s; connect the radio, or name its port with ./sidecar init %s --radio DEV\n",
           radio.c_str(), why.c_str(), dir.c_str());
    log_finding(dir, CHECK_LOG_NO_RADIO, 0, port_tail(radio));
    rc = 1;
  }
  // An empty GPS port means the station has no receiver: nothing to say.
  const std::string gps = field(sys.cGpsPort, sizeof sys.cGpsPort);
  if (std::string why = gps.empty() ? "" : port_problem(gps); !why.empty()) {
    if (!quiet) printf("warning: the GPS port %s %s; the unit runs without GPS\n", gps.c_str(), why.c_str());
    log_finding(dir, CHECK_LOG_NO_GPS, 0, port_tail(gps));
  }
  PlatformConf conf;
  conf.Load(dir);
  for (const PlatformConfWarning& w : conf.Check()) {
    printf("warning: %s\n", w.text.c_str());
    log_finding(dir, uint8_t(w.kind), uint8_t(w.line > 255 ? 255 : w.line), w.key);
  }
  return rc;
}
