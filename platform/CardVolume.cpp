/*
 * Makes the memory card reachable, either as a plain folder or by mounting a block device, and
 * reads /proc/self/mountinfo to see what is mounted where. Mount resolves paths with realpath,
 * checks them against the working directory, and looks up the top mount-table entry at the mount
 * point before it calls mount(2). Mount and Unmount share active_, we_mounted_ and mounted_at_, so
 * Unmount only removes a mount that Mount made, at the exact path it recorded.
 */
#include "platform/CardVolume.h"

#include <dirent.h>
#include <fcntl.h>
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
  // When realpath fails, for example because the path does not exist yet, the path is returned
  // unchanged.
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

bool is_dir(const std::string& p) {
  struct stat st;
  // lstat does not follow a final symlink, so a symlink to a folder is not a directory here. Mount
  // therefore also tests the resolved path.
  return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when a is b or lies inside b, or b lies inside a.
bool overlaps(const std::string& a, const std::string& b) {
  auto inside = [](const std::string& x, const std::string& y) {
    // The '/' test keeps "/ab" from counting as inside "/a", while "/a/b" does count.
    return x == y || (x.size() > y.size() && x.compare(0, y.size(), y) == 0 && x[y.size()] == '/');
  };
  return inside(a, b) || inside(b, a);
}

bool dir_is_empty(const std::string& p) {
  // O_NOFOLLOW makes a symlink fail to open, and a failure of any kind reports the directory as
  // not empty.
  int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return false;
  }
  bool empty = true;
  while (struct dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    empty = false;
    break;
  }
  closedir(d);
  return empty;
}

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' &&
        s[i + 3] <= '7') {
      // The first digit is limited to 0–3, which keeps the value at most 255. For example "\040"
      // gives 4*8 = 32, a space.
      out.push_back(char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}
}  // namespace

// 36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
// (1)(2)(3)   (4)   (5)      (6)      (7...)  sep (8)   (9)       (10)
std::vector<MountEntry> MountInfo_Parse(std::string_view text) {
  std::vector<MountEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    std::vector<std::string_view> w;
    size_t i = 0;
    // Splits on runs of spaces into at most 64 words. Any words after that are dropped, along with
    // a "-" that falls among them.
    while (i < line.size() && w.size() < 64) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t b = i;
      while (i < line.size() && line[i] != ' ') ++i;
      if (i > b) w.push_back(line.substr(b, i - b));
    }
    // Optional fields start at word 6, so the "-" separator is searched for from there. On the
    // sample line it is found at 7, which gives fstype "ext3" and source "/dev/root".
    size_t sep = 6;
    while (sep < w.size() && w[sep] != "-") ++sep;
    if (w.size() < 6 || sep + 2 >= w.size() || w[4].empty() || w[4][0] != '/') continue;
    out.push_back(MountEntry{unescape(w[4]), unescape(w[sep + 1]), unescape(w[sep + 2])});
  }
  return out;
}

const MountEntry* MountInfo_Find(const std::vector<MountEntry>& m, const std::string& path) {
  const MountEntry* hit = nullptr;
  for (const MountEntry& e : m)
    if (e.mount_point == path) hit = &e;  // later lines are mounted on top
  return hit;
}

std::string CardVolume_MountPointProblem(const std::string& path, const std::string& workdir,
                                         bool dir_empty) {
  if (path.empty() || path[0] != '/') return "refusing mount point " + path + ": not an absolute path";
  if (path == "/") return "refusing mount point /";
  if (overlaps(path, workdir)) return "refusing mount point " + path + ": overlaps the working directory";
  if (!dir_empty) return "refusing mount point " + path + ": not an empty directory";
  return "";
}

CardVolume::CardVolume(const PlatformConf& conf) {
  // In directory mode no device is used, and root_ is only tested for existence.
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

bool CardVolume::ReadMountInfo(std::vector<MountEntry>* m) {
  int fd = open(mountinfo_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Stops on EOF or on a read error and parses whatever was read. Once more than 8 MiB has been
    // read, the loop also stops. Only a failed open returns false.
    if (n <= 0 || text.size() > (8u << 20)) break;
    text.append(buf, size_t(n));
  }
  close(fd);
  *m = MountInfo_Parse(text);
  return true;
}

CardVolume::Result CardVolume::Mount() {
  error_.clear();
  if (active_) return OK;
  if (!device_mode_) {
    // Either the path itself or its resolved target must be a directory.
    if (!is_dir(root_) && !is_dir(real(root_))) {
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
  // Checked before anything is created: "/" and the working directory are
  // refused even when they do not look like mount points.
  std::string mp = real(root_);
  std::string wd = real(workdir_);
  if (mp == "/" || overlaps(mp, wd)) {
    // dir_empty is passed as true here, so only the "/" or overlap message can come back.
    error_ = CardVolume_MountPointProblem(mp, wd, true);
    Log_Sw(TID_PLATFORM, POS0, 1, 0, LOG_ID_RANGE, "mountpoint");
    return FAILED;
  }
  if (!is_dir(mp)) {
    if (mkdir(mp.c_str(), 0755) != 0) {
      error_ = "cannot create " + mp + ": " + strerror(errno);
      Log_Errno(TID_PLATFORM, POS0, 1, 1, errno);
      return FAILED;
    }
    // The new directory is resolved again, so the table lookup compares against its real path.
    mp = real(mp);
  }
  std::vector<MountEntry> table;
  if (!ReadMountInfo(&table)) {
    error_ = "cannot read " + mountinfo_;
    Log_Errno(TID_PLATFORM, POS0, 1, 3, errno);
    return FAILED;
  }
  if (const MountEntry* e = MountInfo_Find(table, mp)) {
    // The card's own device already there (mounted by hand or by a run that
    // died): use it and leave it as found.  Anything else is not ours.
    if (e->source == device_ || real(e->source) == real(device_)) {
      active_ = true;
      // we_mounted_ = false makes Unmount leave this mount in place.
      we_mounted_ = false;
      return OK;
    }
    error_ = "refusing mount point " + mp + ": already holds " + e->source + " (" + e->fstype + ")";
    Log_Sw(TID_PLATFORM, POS0, 1, 4, LOG_ID_RANGE, "mountpoint busy");
    return FAILED;
  }
  std::string problem = CardVolume_MountPointProblem(mp, wd, dir_is_empty(mp));
  if (!problem.empty()) {
    error_ = problem;
    Log_Sw(TID_PLATFORM, POS0, 1, 5, LOG_ID_RANGE, "mountpoint");
    return FAILED;
  }
  // The card is mounted without setuid, device files or execution.
  if (mount(device_.c_str(), mp.c_str(), fstype_.c_str(), MS_NOSUID | MS_NODEV | MS_NOEXEC,
            nullptr) != 0) {
    int e = errno;
    // EBUSY included: whatever appeared there meanwhile is not used.
    error_ = "mount " + device_ + " on " + mp + ": " + strerror(e);
    Log_Errno(TID_PLATFORM, POS0, 1, 2, e);
    return FAILED;
  }
  mounted_at_ = mp;
  active_ = true;
  we_mounted_ = true;
  return OK;
}

CardVolume::Result CardVolume::Unmount() {
  if (!active_) return OK;
  // The flags are cleared before anything can fail, so a failed unmount is not tried again by the
  // destructor.
  active_ = false;
  if (!we_mounted_) return OK;
  we_mounted_ = false;
  std::string at;
  at.swap(mounted_at_);
  // Pending writes are flushed before the card is detached.
  sync();
  // Only when our device is still the top mount at that exact path.
  std::vector<MountEntry> table;
  // If mountinfo cannot be read, this check is skipped and umount2 still runs.
  if (ReadMountInfo(&table)) {
    const MountEntry* e = MountInfo_Find(table, at);
    if (!e || (e->source != device_ && real(e->source) != real(device_))) {
      error_ = "card no longer mounted at " + at;
      Log_Sw(TID_PLATFORM, POS0, 2, 1, LOG_ID_RANGE, "umount");
      return FAILED;
    }
  }
  // UMOUNT_NOFOLLOW refuses a path whose final component is a symlink.
  if (umount2(at.c_str(), UMOUNT_NOFOLLOW) != 0) {
    error_ = "umount " + at + ": " + strerror(errno);
    Log_Errno(TID_PLATFORM, POS0, 2, 0, errno);
    return FAILED;
  }
  return OK;
}
