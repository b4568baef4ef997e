// Console switch and suspend of the unit.
//
// Platform.conf:
//   power.mode    = none | system   -- none, the desktop default, skips both
//                                    jobs and logs that it did
//   power.vt      = ioctl | chvt    (ioctl VT_ACTIVATE/VT_WAITACTIVE on
//                                    power.tty, or execve of power.chvt N)
//   power.suspend = sysfs | apm     (write "mem" to power.state, or execve of
//                                    power.apm -s)
//   power.tty     = /dev/tty0       power.state = /sys/power/state
//   power.chvt    = /usr/bin/chvt   power.apm   = /usr/bin/apm
// Programs are started with a fixed argument vector, never through a shell.
#pragma once
#include <string>

class PlatformConf;

struct PowerConf {
  enum Mode { NONE, SYSTEM } mode = NONE;
  enum Vt { VT_IOCTL, VT_CHVT } vt = VT_IOCTL;
  enum Susp { SUSP_SYSFS, SUSP_APM } susp = SUSP_SYSFS;
  std::string tty = "/dev/tty0";
  std::string state = "/sys/power/state";
  std::string chvt = "/usr/bin/chvt";
  std::string apm = "/usr/bin/apm";
};

// Reads the power.* keys.  Returns false (defaults kept for the bad key) on an
// unknown value.
bool Power_Conf_Load(const PlatformConf& pc, PowerConf* out);

enum PowerResult { POWER_DONE = 0, POWER_SKIPPED = 1, POWER_FAILED = 2 };

// Switches to virtual console vt (1..63).  The switch is tried up to 10 times
// 100 ms apart while it fails.
PowerResult Power_VtSwitch(const PowerConf& c, int vt);
// Suspends the machine; returns when it has resumed.  Attempted once: a failed
// suspend is logged and not repeated.
PowerResult Power_Suspend(const PowerConf& c);

// Runs path with a fixed argument vector (argv[0] first, null-terminated) and
// waits for it.  Returns its exit status, or -1 when it could not be started.
int Power_Run(const char* path, const char* const argv[]);
