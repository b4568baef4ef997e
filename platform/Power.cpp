/*
 * Carries out the unit's console switch and suspend, or logs that it skipped them when power.mode
 * is none. Power_Conf_Load fills a PowerConf from the power.* keys, and the two actions read only
 * that struct. Each action uses either a direct system interface (VT ioctls, a write to the sysfs
 * state file) or an external program started through Power_Run with a fixed argument vector.
 * Failures are logged with this layer's error-log position.
 */
#include "platform/Power.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/vt.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/Event.h"
#include "common/Log.h"
#include "platform/PlatformConf.h"

extern char** environ;

namespace {
constexpr uint8_t P0 = 0x50, P1 = 0x70;  // error-log position of this layer

void sleep_ms(int ms) {
  struct timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // After an interruption nanosleep stores the remaining time in ts, so the loop sleeps only the
  // rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool vt_ioctl(const std::string& tty, int vt) {
  const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Log_Errno(TID_IND, P0, P1, 0x01, errno);
    return false;
  }
  // VT_WAITACTIVE blocks until the switch has taken effect, so success means the console is
  // active.
  bool ok = ioctl(fd, VT_ACTIVATE, vt) == 0 && ioctl(fd, VT_WAITACTIVE, vt) == 0;
  if (!ok) Log_Errno(TID_IND, P0, P1, 0x02, errno);
  close(fd);
  return ok;
}
}  // namespace

bool Power_Conf_Load(const PlatformConf& pc, PowerConf* out) {
  // A refused value reads as missing (the default); it still makes the load fail.
  bool ok = !pc.Refused("power.mode") && !pc.Refused("power.vt") && !pc.Refused("power.suspend");
  const std::string mode = pc.Get("power.mode", "none");
  if (mode == "system") out->mode = PowerConf::SYSTEM;
  else if (mode == "none") out->mode = PowerConf::NONE;
  else ok = false;
  const std::string vt = pc.Get("power.vt", "ioctl");
  if (vt == "chvt") out->vt = PowerConf::VT_CHVT;
  else if (vt == "ioctl") out->vt = PowerConf::VT_IOCTL;
  else ok = false;
  const std::string su = pc.Get("power.suspend", "sysfs");
  if (su == "apm") out->susp = PowerConf::SUSP_APM;
  else if (su == "sysfs") out->susp = PowerConf::SUSP_SYSFS;
  else ok = false;
  // The current field values serve as defaults, so a missing path key keeps what out already held.
  out->tty = pc.Get("power.tty", out->tty);
  out->state = pc.Get("power.state", out->state);
  out->chvt = pc.Get("power.chvt", out->chvt);
  out->apm = pc.Get("power.apm", out->apm);
  return ok;
}

int Power_Run(const char* path, const char* const argv[]) {
  pid_t pid;
  // posix_spawn runs the program with execve and this argument vector as is.
  const int rc = posix_spawn(&pid, path, nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (rc != 0) {
    // posix_spawn returns its error number instead of setting errno.
    Log_Errno(TID_IND, P0, P1, 0x03, rc);
    return -1;
  }
  int status = 0;
  // waitpid is retried after interruption, so the child is always reaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      Log_Errno(TID_IND, P0, P1, 0x04, errno);
      return -1;
    }
  }
  // A child ended by a signal gives -1, the same as a start failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PowerResult Power_VtSwitch(const PowerConf& c, int vt) {
  // "vt%d skip" is not range-checked on this path, and snprintf truncates anything too long for
  // the 12 bytes.
  char msg[12];
  if (c.mode == PowerConf::NONE) {
    snprintf(msg, sizeof msg, "vt%d skip", vt);
    Log_Sw(TID_IND, P0, P1, 0x10, LOG_ID_FOLLOW, msg);
    return POWER_SKIPPED;
  }
  if (vt < 1 || vt > 63) {
    Log_Sw(TID_IND, P0, P1, 0x11, LOG_ID_RANGE, "vt range");
    return POWER_FAILED;
  }
  // The range check above limits vt to two digits, which num holds with its terminator.
  char num[4];
  snprintf(num, sizeof num, "%d", vt);
  for (int i = 0; i < 10; ++i) {
    bool ok;
    if (c.vt == PowerConf::VT_IOCTL) {
      ok = vt_ioctl(c.tty, vt);
    } else {
      const char* const argv[] = {"chvt", num, nullptr};
      ok = Power_Run(c.chvt.c_str(), argv) == 0;
    }
    if (ok) return POWER_DONE;
    // The sleep follows every failure, the tenth included, so a switch that never succeeds takes
    // about a second before it is reported.
    sleep_ms(100);
  }
  Log_Sw(TID_IND, P0, P1, 0x12, LOG_ID_FOLLOW, "vt fail");
  return POWER_FAILED;
}

PowerResult Power_Suspend(const PowerConf& c) {
  if (c.mode == PowerConf::NONE) {
    Log_Sw(TID_IND, P0, P1, 0x20, LOG_ID_FOLLOW, "susp skip");
    return POWER_SKIPPED;
  }
  bool ok;
  if (c.susp == PowerConf::SUSP_SYSFS) {
    // The write returns once the machine has resumed.
    const int fd = open(c.state.c_str(), O_WRONLY | O_CLOEXEC);
    ok = fd >= 0;
    if (ok) {
      // Exactly the three bytes "mem" are written, without a terminator.
      ok = write(fd, "mem", 3) == 3;
      if (!ok) Log_Errno(TID_IND, P0, P1, 0x21, errno);
      close(fd);
    } else {
      Log_Errno(TID_IND, P0, P1, 0x22, errno);
    }
  } else {
    const char* const argv[] = {"apm", "-s", nullptr};
    ok = Power_Run(c.apm.c_str(), argv) == 0;
  }
  if (!ok) {
    Log_Sw(TID_IND, P0, P1, 0x23, LOG_ID_FOLLOW, "susp fail");
    return POWER_FAILED;
  }
  return POWER_DONE;
}
