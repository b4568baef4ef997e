// File_LS: whole-file transfer for the features that keep files in a folder
// of their own (menu and memory-channel backups, logbooks, logbook settings).
//
// Each feature has a location table.  Folders in internal memory are the
// working directory plus a suffix; folders on the card are the card volume's
// root plus the suffix, and the card is made accessible (CardVolume) only for
// the duration of one operation.  Every operation answers with a result code
// whose high bits double as the screens' message flags:
//
//   0 success   2 folder holds more than 15000 entries ("ERROR")
//   4 not enough space ("DISK FULL")   8 bad file name ("INVALID FILE NAME.")
//  16 short read/write or file larger than the buffer ("INVALID FILE.")
//  32/33 open/close of the file failed ("INVALID FILE.")
//  64/65 open or create/close of the folder failed ("INVALID HOLDER.")
// 128/129 card not accessible / not released ("CF CARD IS NOT READY.")
//
// Saves never destroy the old file first: the data go to a temporary file in
// the same folder, which is size-checked, synced and renamed over the target.
#pragma once
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

class CardVolume;

enum : uint8_t {
  FLS_OK = 0,
  FLS_TOO_MANY = 2,
  FLS_DISK_FULL = 4,
  FLS_BAD_NAME = 8,
  FLS_SHORT = 16,
  FLS_OPEN = 32,
  FLS_CLOSE = 33,
  FLS_FOLDER = 64,
  FLS_FOLDER_CLOSE = 65,
  FLS_MOUNT = 128,
  FLS_UNMOUNT = 129,
};

constexpr int FLS_MAX_ENTRIES = 15000;
constexpr int FLS_LIST_SLOTS = 15001;
constexpr int FLS_NAME_MAX = 245;  // longest file name accepted

struct zb410q_mount_info_tbl {
  char cSource[256];
  char cTarget[256];
  char cFileSys[256];
};

struct zb410q_file_ls_info_tbl {
  uint8_t ucMountNeedFlag;        // 1: the folder is on the card
  char cFilePath[491];            // folder, ends with "/"
  char cDefaultFileName[246];     // stem of proposed names
  char cFileIdent[21];            // extension of proposed names
  zb410q_mount_info_tbl stMountInfoTbl;
  CardVolume* pstCard;            // the card volume (features on the card)
  char cSuffix[64];               // folder suffix, e.g. "/LogBookExt/"
};

struct zb410q_filelist_tbl {
  uint32_t ulFileListNum;
  char cFileName[FLS_LIST_SLOTS][246];
  uint32_t ulFileTime[FLS_LIST_SLOTS];  // modification time of each file (seconds)
};

// Fills a location table.  workdir: the working directory (null: getcwd).
// card: the card volume for features with mount flag 1.
int File_LS_MakeFileInfoTbl(uint8_t mount, const char* suffix, const char* def_name,
                            const char* ident, const char* source, const char* target_suffix,
                            const char* fstype, zb410q_file_ls_info_tbl* t,
                            const char* workdir = nullptr, CardVolume* card = nullptr);

// True when the name may be used as a file name in a feature folder: 1..245
// characters, no "/", no leading ".", no control characters.
bool File_LS_NameValid(const char* name);

int File_LS_Get_FileList(uint8_t* result, zb410q_file_ls_info_tbl* t, zb410q_filelist_tbl* list);
int File_LS_Get_FileName(char* name_out, const char* def_name, const char* ident,
                         const zb410q_filelist_tbl* list);
// Writes the file whole.  mtime (optional) is set on the file while the card
// is still accessible.
int File_LS_Save_ProvideFunc(uint8_t* result, const char* name, const void* data, size_t length,
                             zb410q_file_ls_info_tbl* t, const struct timespec* mtime = nullptr);
// Reads a whole file of at most bufsize bytes; *length gets its size.
int File_LS_Load_Func(uint8_t* result, size_t bufsize, const char* name, void* buf, size_t* length,
                      zb410q_file_ls_info_tbl* t);
// Reads exactly length bytes from the start of the file.
int File_LS_Load_ProvideFunc(uint8_t* result, const char* name, void* buf, size_t length,
                             zb410q_file_ls_info_tbl* t);
// Existence checks: result 0 = exists, 32 = does not.
int File_LS_Load_ProvideFunc_1(uint8_t* result, const char* name, void*, size_t,
                               zb410q_file_ls_info_tbl* t);
int File_LS_Load_Func_1(uint8_t* result, size_t, const char* name, void*, size_t*,
                        zb410q_file_ls_info_tbl* t);
int File_LS_Del(uint8_t* result, int, const char* name, int, zb410q_file_ls_info_tbl* t);

// Test hook: make the next saves fail as a full card would.  fail_after: bytes
// that may still be written before ENOSPC (-1 = off); free_bytes: free space
// the layer believes the card has (-1 = ask the file system).
void File_LS_Fault_Set(long fail_after, long free_bytes);
