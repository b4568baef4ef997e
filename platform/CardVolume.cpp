#include "platform/CardVolume.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Event.h"
#include "common/Log.h"

namespace {
enum : uint8_t { TID_PLATFORM = 0xF6, POS0 = 0x01 };

std::string real(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

bool is_dir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when a is b or lies inside b, or b lies inside a.
bool overlaps(const std::string& a, const std::string& b) {
  auto inside = [](const std::string& x, const std::string& y) {
    return x == y || (x.size() > y.size() && x.compare(0, y.size(), y) == 0 && x[y.size()] == '/');
  };
  return inside(a, b) || inside(b, a);
}
}  // namespace

CardVolume::CardVolume(const PlatformConf& conf) {
  device_mode_ = conf.Get("card.mode", "directory") == "device";
  workdir_ = conf.dir();
  if (device_mode_) {
    device_ = conf.Get("card.device", "/dev/sda1");
    fstype_ = conf.Get("card.fstype", "vfat");
    root_ = conf.Path("card.mountpoint", "/media/sidecar-card");
  } else {
    root_ = conf.Path("card.dir", "card");
  }
}

CardVolume::~CardVolume() {
  if (active_) Unmount();
}

CardVolume::Result CardVolume::Mount() {
  error_.clear();
  if (active_) return OK;
  if (!device_mode_) {
    if (!is_dir(root_)) {
      error_ = "no card at " + root_;
      return NO_CARD;
    }
    active_ = true;
    return OK;
  }
  struct stat st;
  if (stat(device_.c_str(), &st) != 0) {
    error_ = "no card device " + device_;
    return NO_CARD;
  }
  std::string mp = real(root_);
  if (mp == "/" || overlaps(mp, real(workdir_))) {
    error_ = "refusing mount point " + mp;
    Log_Sw(TID_PLATFORM, POS0, 1, 0, LOG_ID_RANGE, "mountpoint");
    return FAILED;
  }
  if (!is_dir(mp) && mkdir(mp.c_str(), 0755) != 0) {
    error_ = "cannot create " + mp + ": " + strerror(errno);
    Log_Errno(TID_PLATFORM, POS0, 1, 1, errno);
    return FAILED;
  }
  if (mount(device_.c_str(), mp.c_str(), fstype_.c_str(), MS_NOSUID | MS_NODEV | MS_NOEXEC,
            nullptr) != 0) {
    int e = errno;
    if (e == EBUSY) {
      // Already mounted there by someone else: use it, but leave it mounted.
      active_ = true;
      we_mounted_ = false;
      return OK;
    }
    error_ = "mount " + device_ + ": " + strerror(e);
    Log_Errno(TID_PLATFORM, POS0, 1, 2, e);
    return FAILED;
  }
  active_ = true;
  we_mounted_ = true;
  return OK;
}

CardVolume::Result CardVolume::Unmount() {
  if (!active_) return OK;
  active_ = false;
  if (!we_mounted_) return OK;
  we_mounted_ = false;
  sync();
  if (umount(real(root_).c_str()) != 0) {
    error_ = std::string("umount: ") + strerror(errno);
    Log_Errno(TID_PLATFORM, POS0, 2, 0, errno);
    return FAILED;
  }
  return OK;
}
