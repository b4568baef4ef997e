// The memory card as a volume that is made accessible for one card operation
// at a time.
//
//   card.mode = directory   (default) the card is the folder card.dir
//                           (default "card" under the working directory);
//                           it is present when that folder exists.
//   card.mode = device      card.device (e.g. /dev/sda1) of type card.fstype
//                           (default vfat) is mounted with mount(2) at
//                           card.mountpoint for the operation and unmounted
//                           afterwards.  Only what this layer mounted is
//                           unmounted, and never on top of the working
//                           directory.
#pragma once
#include <string>

#include "platform/PlatformConf.h"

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

 private:
  bool device_mode_;
  std::string root_;
  std::string device_, fstype_, workdir_;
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
