/*
 * Turns the in-memory working log into one byte image (a 29-byte header, then one 228-byte record
 * image per counted record) and back, and moves that image through File_LS. Loading clears the
 * list first and fills it only from an image whose count and size agree; a file that fails that
 * check is renamed aside rather than overwritten. Writing encodes the whole list and hands the
 * image to a single File_LS save. Loading, writing and clearing all work through a File_LS info
 * table such as the one LogBook_Ini_MakeTbl builds, and clearing empties the list and the folder
 * named by that table's path.
 */
#include "ctrlmain/logbook/LogIni.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <cstring>
#include <memory>
#include <new>

#include "common/Log.h"
#include "common/Retry.h"
#include "common/System_File.h"
#include "ctrlmain/logbook/LogBook.h"

namespace {
// Tag and position codes passed to every Log_Errno and Log_Sw call in this file.
enum : uint8_t { TID_LOGBOOK = 0xB6, POS0 = 0x61 };
}

std::string LogBook_Ini_SetAside(const std::string& from, const std::string& bad) {
  // link() never replaces an existing name, so two damaged files in a row
  // both survive: "x.bad", then "x.bad.1", "x.bad.2", ...
  for (int k = 0; k < 1000; ++k) {
    // k runs 0..999, so the names tried are bad, then bad.1 up to bad.999.
    std::string to = k == 0 ? bad : bad + "." + std::to_string(k);
    // The file gets its new name before it loses the old one, so it always has at least one name;
    // a failed unlink leaves both names and still reports success.
    if (link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return to;
    }
    // EEXIST means this suffix is already taken, so the next one is tried.
    if (errno == EEXIST) continue;
    // A file system without hard links: look first, then rename.
    if (access(to.c_str(), F_OK) == 0) continue;
    // rename() replaces an existing target, which is why access() is checked first.
    if (rename(from.c_str(), to.c_str()) == 0) return to;
    // Any other failure is logged, an empty name is returned and the file stays where it was.
    Log_Errno(TID_LOGBOOK, POS0, 2, 1, errno);
    return std::string();
  }
  // Every name up to bad.999 is taken: nothing is renamed.
  return std::string();
}

std::vector<uint8_t> LogBook_Ini_Encode(const zb410q_rog_list_tbl& l) {
  // Clamped to 5000, so the scratch slot is never written to the file.
  uint32_t n = l.ulCount < ROG_LIST_MAX ? l.ulCount : ROG_LIST_MAX;
  // Zero-filled; e.g. 3 records give 29 + 3 * 228 = 713 bytes.
  std::vector<uint8_t> img(LOG_INI_HEADER + size_t(n) * ROG_RECORD_SIZE, 0);
  memcpy(img.data(), l.cName, ROG_NAME_LEN);
  // Byte 20 is written as 0 whatever cName[20] holds.
  img[20] = 0;
  sidecar::put_le32(&img[21], n);
  // Always 5001; Decode never reads this field.
  sidecar::put_le32(&img[25], ROG_LIST_CAPACITY);
  // Rog_Record_Put writes the integers little-endian whatever the host order.
  for (uint32_t i = 0; i < n; ++i)
    Rog_Record_Put(l.stRecord[i], &img[LOG_INI_HEADER + size_t(i) * ROG_RECORD_SIZE]);
  return img;
}

bool LogBook_Ini_Decode(const uint8_t* data, size_t size, zb410q_rog_list_tbl* l) {
  if (size < LOG_INI_HEADER) return false;
  uint32_t n = sidecar::get_le32(data + 21);
  // The count is checked before the size so that n * 228 stays small.
  if (n > ROG_LIST_MAX) return false;
  // The size must match exactly: for n = 3 only 713 is accepted, and one trailing byte rejects the
  // image.
  if (size != LOG_INI_HEADER + size_t(n) * ROG_RECORD_SIZE) return false;
  // The list is cleared only after every check has passed, so a rejected image leaves it as it
  // was.
  Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, l);
  memcpy(l->cName, data, ROG_NAME_LEN);
  // The terminator comes from this code, not from byte 20 of the file.
  l->cName[ROG_NAME_LEN] = 0;
  for (uint32_t i = 0; i < n; ++i)
    Rog_Record_Get(data + LOG_INI_HEADER + size_t(i) * ROG_RECORD_SIZE, &l->stRecord[i]);
  l->ulCount = n;
  return true;
}

int LogBook_Ini_MakeTbl(zb410q_file_ls_info_tbl* t, const char* workdir) {
  return File_LS_MakeFileInfoTbl(0, "/LogBookINI/", "LogBookInit", "ini", "", "", "", t, workdir);
}

LogIniLoad Ind_AreaC_LogBook_Init_RogListTbl_LoadIniFile(zb410q_file_ls_info_tbl* t,
                                                         zb410q_rog_list_tbl* l) {
  // Cleared first, so every return other than INI_LOADED leaves an empty list.
  Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, l);
  uint8_t code;
  // A nonzero result from this first File_LS call is taken to mean there is no file.
  if (File_LS_Load_Func_1(&code, 0, LOG_INI_NAME, nullptr, nullptr, t) != 0) return INI_MISSING;
  std::unique_ptr<uint8_t[]> buf;
  Retry_Alloc([&] {
    // LOG_INI_MAX is 29 + 228 * 5000 = 1,140,029 bytes, the largest valid image.
    buf.reset(new (std::nothrow) uint8_t[LOG_INI_MAX]);
    return buf != nullptr;
  });
  // A null buf after Retry_Alloc means no buffer could be had.
  if (!buf) {
    Log_Sw(TID_LOGBOOK, POS0, 1, 0, LOG_ID_ALLOC, "ini buf");
    return INI_ERROR;
  }
  size_t len = 0;
  // A nonzero result with code FLS_SHORT does not return here; since only FLS_OK reaches Decode
  // below, such a file goes down the set-aside path.
  if (File_LS_Load_Func(&code, LOG_INI_MAX, LOG_INI_NAME, buf.get(), &len, t) != 0 &&
      code != FLS_SHORT) {
    return INI_ERROR;  // could not be read this time; left where it is
  }
  if (code == FLS_OK && LogBook_Ini_Decode(buf.get(), len, l)) return INI_LOADED;
  // Malformed (or larger than any log can be): keep it for inspection and
  // start with an empty log, so the next write does not destroy it.
  Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, l);
  // The result of the rename is not checked: INI_BAD is returned even when the file kept its name.
  LogBook_Ini_SetAside(std::string(t->cFilePath) + LOG_INI_NAME,
                       std::string(t->cFilePath) + LOG_INI_BAD_NAME);
  Log_Sw(TID_LOGBOOK, POS0, 2, 0, LOG_ID_RANGE, "bad ini");
  return INI_BAD;
}

int Ind_AreaC_LogBook_RogBook_Write_IniFile(const zb410q_rog_list_tbl* l, zb410q_file_ls_info_tbl* t) {
  std::vector<uint8_t> img;
  // The image can reach about 1.1 MB; a failed allocation is logged and the Log_Sw result is
  // returned.
  try {
    img = LogBook_Ini_Encode(*l);
  } catch (const std::bad_alloc&) {
    return Log_Sw(TID_LOGBOOK, POS0, 3, 0, LOG_ID_ALLOC, "ini img");
  }
  uint8_t code;
  // The File_LS result code goes into the log entry when the save fails.
  if (File_LS_Save_ProvideFunc(&code, LOG_INI_NAME, img.data(), img.size(), t) != 0)
    return Log_Sw(TID_LOGBOOK, POS0, 3, code, LOG_ID_FOLLOW, "ini write");
  return 0;
}

int LogBook_ClearWorkingLog(zb410q_rog_list_tbl* l, zb410q_file_ls_info_tbl* t) {
  Ind_AreaC_LogBook_Init_RogListTbl_Nml(0, l);
  std::string dir(t->cFilePath);
  // A trailing slash is dropped except when the path is a single "/": "/a/b/" becomes "/a/b".
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return Dir_Remove_Files(dir.c_str());
}
