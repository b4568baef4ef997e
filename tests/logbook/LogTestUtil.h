// Shared helpers of the logbook tests: temporary folders, record builders.
#pragma once
#include <stdlib.h>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/System_File.h"
#include "ctrlmain/logbook/LogBook.h"
#include "ctrlmain/logbook/LogConvert.h"

namespace logtest {

// Frees a list made by LogBook_AllocList, so ListPtr pairs the two calls.
struct ListDeleter {
  void operator()(zb410q_rog_list_tbl* l) const { LogBook_FreeList(l); }
};
using ListPtr = std::unique_ptr<zb410q_rog_list_tbl, ListDeleter>;
inline ListPtr NewList() { return ListPtr(LogBook_AllocList()); }

struct CtrlDeleter {
  void operator()(zb410q_rog_ctrl_tbl* c) const { delete c; }
};
using CtrlPtr = std::unique_ptr<zb410q_rog_ctrl_tbl, CtrlDeleter>;
// Value-initialises a control table, then runs the logbook's own init on it with cfg and on its
// embedded list.
inline CtrlPtr NewCtrl(zb410q_config_info* cfg) {
  CtrlPtr c(new zb410q_rog_ctrl_tbl{});
  Ind_AreaC_LogBook_Init_RogCtrlTbl(c.get(), cfg);
  Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, &c->stList);
  return c;
}

// A temporary folder removed (files only, one level of subfolders) at the end.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/sidecar-logbook-XXXXXX";
    // mkdtemp fills the X's in place and returns tmpl, which is copied into path_ before tmpl goes
    // out of scope.
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { Remove(path_); }
  const std::string& path() const { return path_; }
  // Creates the subfolder, ignoring the mkdir error when it already exists, and returns its path.
  std::string Sub(const std::string& name) const {
    std::string p = path_ + "/" + name;
    mkdir(p.c_str(), 0755);
    return p;
  }

 private:
  static void Remove(const std::string& dir);
  std::string path_;
};

inline void TempDir::Remove(const std::string& dir) {
  // Subfolders first (one level is all the tests create), then the folder.
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (d) {
    while (struct dirent* e = readdir(d.get())) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      std::string p = dir + "/" + n;
      struct stat st;
      // lstat, so a link is unlinked and never followed into its target.
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A tmpfs a test mounted on a subfolder is detached before its files go; on an unmounted
        // folder the call only fails.
        umount2(p.c_str(), MNT_DETACH);
        Dir_Remove_Files(p.c_str());
        rmdir(p.c_str());
      } else {
        unlink(p.c_str());
      }
    }
  }
  rmdir(dir.c_str());
}

// A file that cannot be opened yields an empty string.
inline std::string ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
inline void WriteFile(const std::string& p, const std::string& s) {
  std::ofstream f(p, std::ios::binary);
  f << s;
}

// Packs two decimal digits per byte, high digit first: "20051225" gives 0x20 0x05 0x12 0x25; the
// string needs an even length.
inline void SetBcd(uint8_t* out, const char* digits) {
  for (size_t i = 0; digits[2 * i]; ++i)
    out[i] = uint8_t((digits[2 * i] - '0') * 16 + (digits[2 * i + 1] - '0'));
}

// A fully filled record as an import would give it.
inline zb410q_rog_record Sample(int i) {
  zb410q_rog_record r{};
  char buf[32];
  SetBcd(r.StartDate, "20051225");
  SetBcd(r.EndDate, "20051225");
  // Hours and minutes from i: i = 75 gives "011500", packed as 0x01 0x15 0x00.
  snprintf(buf, sizeof buf, "%02d%02d%02d", (i / 60) % 24, i % 60, 0);
  SetBcd(r.StartTime, buf);
  SetBcd(r.EndTime, buf);
  // Frequency and mode cycle together every 6 records; i % 6 == 1 is the CW record with reports
  // 599 and 579.
  static const char* const kFreq[] = {"14.02", "7.05", "21.25", "3.52", "28.40", "144.10"};
  static const char* const kMode[] = {"USB", "CW", "RTTY-R", "LSB", "FM-N", "PKT-L"};
  const char* f = kFreq[i % 6];
  memcpy(r.Freq, f, strlen(f));
  // At most 5 characters of the frequency: "144.10" gives a band of "144.1".
  memcpy(r.Band, f, strlen(f) < 5 ? strlen(f) : 5);
  strcpy(r.Mode, kMode[i % 6]);
  strcpy(r.Prefix, "JA1");
  strcpy(r.SelfCallSign, "JA1SC");
  r.SelfRST = (i % 6 == 1) ? 599 : 59;
  r.SelfCQZoneNo = 25;
  r.SelfITUZ = 45;
  strcpy(r.SelfGL, "PM95");
  snprintf(r.OtherCallSign, sizeof r.OtherCallSign, "W%dAW", i % 10);
  r.OtherRST = (i % 6 == 1) ? 579 : 57;
  r.OtherCQZoneNo = 5;
  r.OtherITUZ = 8;
  strcpy(r.OtherGL, "FN31");
  strcpy(r.Entity, "United States");
  strcpy(r.OtherCountry, "Connecticut");
  strcpy(r.OtherCity, "Newington");
  strcpy(r.QRA, "Hiram");
  snprintf(r.LogNumCount, sizeof r.LogNumCount, "%d", 100 + i);
  strcpy(r.REM, "tnx qso");
  return r;
}

// Resets the list before writing records 0 to n - 1 and sets ulCount to n last.
inline void FillList(zb410q_rog_list_tbl* l, uint32_t n) {
  Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, l);
  for (uint32_t i = 0; i < n; ++i) l->stRecord[i] = Sample(int(i));
  l->ulCount = n;
}

}  // namespace logtest
