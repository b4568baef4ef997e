// The memory card as a volume that is made accessible for one card operation
// at a time.
//
//   card.mode = directory   (default) the card is the folder card.dir
//                           (default "card" under the working directory);
//                           it is present when that folder exists.
//   card.mode = device      card.device (e.g. /dev/sda1) of type card.fstype
//                           (default vfat) is mounted with mount(2) at
//                           card.mountpoint for the operation and unmounted
//                           afterwards.
//
// The mount point must be dedicated to the card: an empty directory (it is
// created when missing), not "/", not the working directory nor a folder
// inside or above it, and nothing else mounted there (/proc/self/mountinfo).
// The card's own device found already mounted there is used and left
// mounted.  Unmounting takes exactly the path that was mounted, checked
// against mountinfo first, never a path resolved again.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformConf.h"

// One line of /proc/self/mountinfo (the fields this layer needs).
struct MountEntry {
  std::string mount_point;  // unescaped (\040 is a space)
  std::string fstype;
  std::string source;
};
// Parses mountinfo text; malformed lines are skipped.
std::vector<MountEntry> MountInfo_Parse(std::string_view text);
// The last (top) entry mounted at path, or null.
const MountEntry* MountInfo_Find(const std::vector<MountEntry>& m, const std::string& path);

// Why path (already resolved) cannot be the card's mount point, or "" when
// it can.  dir_empty: the directory holds nothing; workdir resolved too.
std::string CardVolume_MountPointProblem(const std::string& path, const std::string& workdir,
                                         bool dir_empty);

class CardVolume {
 public:
  enum Result { OK = 0, NO_CARD = 1, FAILED = 2 };

  explicit CardVolume(const PlatformConf& conf);
  ~CardVolume();
  CardVolume(const CardVolume&) = delete;
  CardVolume& operator=(const CardVolume&) = delete;

  // Makes the card accessible; root() is then its top folder.
  Result Mount();
  // Releases it (unmounts only when Mount mounted it).
  Result Unmount();
  const std::string& root() const { return root_; }
  bool mounted() const { return active_; }
  const std::string& error() const { return error_; }
  // Tests: read the mount table from this file instead of the process's.
  void SetMountInfoPath(const std::string& p) { mountinfo_ = p; }

 private:
  bool ReadMountInfo(std::vector<MountEntry>* m);

  bool device_mode_;
  std::string root_;
  std::string device_, fstype_, workdir_;
  std::string mountinfo_ = "/proc/self/mountinfo";
  std::string mounted_at_;  // the exact path this layer mounted
  bool active_ = false;
  bool we_mounted_ = false;
  std::string error_;
};

// RAII guard for one card operation.
class CardSession {
 public:
  explicit CardSession(CardVolume& v) : v_(v), r_(v.Mount()) {}
  ~CardSession() {
    if (r_ == CardVolume::OK) v_.Unmount();
  }
  CardVolume::Result result() const { return r_; }
  const std::string& root() const { return v_.root(); }

 private:
  CardVolume& v_;
  CardVolume::Result r_;
};
