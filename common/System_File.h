// File primitives and the settings files.  Every file is a 68-byte version
// header followed by one fixed-size table image, little-endian and packed.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/Packed.h"

constexpr int PATH_MAX_LEN = 128;  // longest path any caller builds
constexpr int HEADER_SIZE = 68;

SIDECAR_PACKED_BEGIN
// 0..39 zero, 40..63 "Version 1.0(Build 0001)", 64..67 int32 200
struct version_header {
  uint8_t ucReserve[40];
  char ucVersion_No[24];
  int32_t bBuildVersion;
};

// System_File table (192 bytes).
struct system_tbl {
  char cTident[8];
  int32_t key;
  char cCurrent[129];   // data directory
  char cSioPort[25];    // radio serial device
  char cGpsPort[25];    // GPS serial device
  uint8_t ucReserve;
};

// World clock time modes (9 bytes).
struct zb410q_worldclock_timemode {
  uint8_t ucDSTMode;
  uint8_t ucALocalTimeMode;
  uint8_t ucAPointTimeMode;
  uint8_t ucAUtcTimeMode;
  uint8_t ucBLocalTimeMode;
  uint8_t ucBPointTimeMode;
  uint8_t ucBSelectTimeMode;
  uint8_t ucCSelectTimeMode;
  uint8_t ucSunLightMode;
};

// Factory default and user settings (3128 bytes).  Sections whose layout
// belongs to a subsystem are kept as raw bytes here; the subsystem overlays its
// own packed structure on them.
struct system_set_tbl {
  char cTident[8];
  zb410q_worldclock_timemode WorldMap_TimeMode;
  uint8_t Sel_Setting_Info[1075];
  uint8_t Logbook_Config_Setup_Info[284];
  uint8_t Timer_Action_Info[32];
  uint8_t stRotatorMemory[63];
  uint8_t Gps_Info[364];
  uint8_t stMemChTagData[1287];
  uint8_t gps_longlat_setting_data[4];
  uint8_t gps_icon_ctrl[2];
};
using user_system_tbl = system_set_tbl;

struct user_tbl {
  char cTident[8];
};
SIDECAR_PACKED_END

static_assert(sizeof(version_header) == 68);
SIDECAR_OFFSET(version_header, ucVersion_No, 40);
SIDECAR_OFFSET(version_header, bBuildVersion, 64);
static_assert(sizeof(system_tbl) == 192);
SIDECAR_OFFSET(system_tbl, key, 8);
SIDECAR_OFFSET(system_tbl, cCurrent, 12);
SIDECAR_OFFSET(system_tbl, cSioPort, 141);
SIDECAR_OFFSET(system_tbl, cGpsPort, 166);
static_assert(sizeof(zb410q_worldclock_timemode) == 9);
static_assert(sizeof(system_set_tbl) == 3128);
SIDECAR_OFFSET(system_set_tbl, WorldMap_TimeMode, 8);
SIDECAR_OFFSET(system_set_tbl, Sel_Setting_Info, 17);
SIDECAR_OFFSET(system_set_tbl, Logbook_Config_Setup_Info, 1092);
SIDECAR_OFFSET(system_set_tbl, Timer_Action_Info, 1376);
SIDECAR_OFFSET(system_set_tbl, stRotatorMemory, 1408);
SIDECAR_OFFSET(system_set_tbl, Gps_Info, 1471);
SIDECAR_OFFSET(system_set_tbl, stMemChTagData, 1835);
SIDECAR_OFFSET(system_set_tbl, gps_longlat_setting_data, 3122);
SIDECAR_OFFSET(system_set_tbl, gps_icon_ctrl, 3126);
static_assert(sizeof(user_tbl) == 8);

constexpr const char* SYSTEM_FILE = "System_File";
constexpr const char* SYSTEM_SET_FILE = "System_Set_File";
constexpr const char* USER_SYSTEM_FILE = "User_System_File";
constexpr const char* USER_FILE = "User_File";
constexpr int SYSTEM_FILE_SIZE = HEADER_SIZE + int(sizeof(system_tbl));       // 260
constexpr int SYSTEM_SET_FILE_SIZE = HEADER_SIZE + int(sizeof(system_set_tbl));  // 3196
constexpr int USER_FILE_SIZE = HEADER_SIZE + int(sizeof(user_tbl));           // 76

// File_Open modes.
enum : int { FILE_MODE_READ = 1, FILE_MODE_WRITE = 2, FILE_MODE_RDWR = 3, FILE_MODE_CREATE = 4 };

// ---- primitives: 0 success, 1 failure (logged) ----
int File_Name_Create(const char* dir, const char* name, int max_len, char* out_path);
int File_Open(int mode, int* fd, const char* dir, const char* name);
int File_Read(int fd, int size, void* buf);
int File_Write(int fd, int size, const void* buf);
int File_Close(int fd);
int File_Lseek(int fd, off_t offset);
int File_Stat(const char* dir, const char* name);
void File_header_Create(uint8_t* header68);

// Replace dir/name with the given bytes atomically: write a temporary file in
// the same directory, fsync it, rename it over the target and fsync the
// directory.  A failure leaves the old file untouched.
int File_Write_Atomic(const char* dir, const char* name, const void* data, size_t size);
// Replaces a group of files of dir as one: every new file is written and
// synced under a temporary name before the first one replaces its target.
// A failure (disk full, a write error) leaves every old file as it was.
struct FileImage {
  const char* name;
  const void* data;
  size_t size;
};
int File_Write_Atomic_Group(const char* dir, const FileImage* files, int n);
// Reads exactly size bytes from the start of dir/name; also fails when the file
// is not exactly expect_size bytes long (0: no size check).
int File_Read_Exact(const char* dir, const char* name, off_t offset, void* buf, size_t size,
                    off_t expect_size);

// ---- per-file families (directory first) ----
int System_File_Stat(const char* dir);
int System_File_Write(const char* dir, const uint8_t* image260);
int System_File_Read(const char* dir, uint8_t* image260);
int System_Info_Get(const char* dir, system_tbl* tbl);

int System_Set_File_Stat(const char* dir);
int System_Set_File_Write(const char* dir, const uint8_t* image3196);
int System_Set_File_Read(const char* dir, uint8_t* image3196);
int System_Set_Info_Get(const char* dir, system_set_tbl* tbl);

int User_System_File_Stat(const char* dir);
int User_System_Write(const char* dir, const uint8_t* image3196);
int User_System_Read(const char* dir, uint8_t* image3196);
int User_System_Info_Get(const char* dir, user_system_tbl* tbl);
int User_System_Info_Put(const char* dir, const user_system_tbl* tbl);

// The one way to change part of User_System_File while other threads and
// programs change other parts of it.  Under a process-wide mutex and an
// advisory lock on ".User_System_File.lock" beside the file (other
// programs), the file is read as it is now, `patch` changes the fields its
// caller owns, and the result replaces the file atomically.  `patch`
// returns false when nothing changed (the file is then left alone).  Fails
// (1, logged) when the file cannot be read whole or written; the file is
// then as it was.  `patch` runs with the lock held: it must not write the
// settings itself.
using UserSysPatchFn = bool (*)(user_system_tbl* u, void* ctx);
int User_System_Info_Update(const char* dir, UserSysPatchFn patch, void* ctx);
// The same with a callable taking user_system_tbl& and returning bool.
template <class F>
int User_System_Info_Update(const char* dir, F&& f) {
  using Fn = std::remove_reference_t<F>;
  return User_System_Info_Update(
      dir, [](user_system_tbl* u, void* c) -> bool { return (*static_cast<Fn*>(c))(*u); },
      const_cast<void*>(static_cast<const void*>(&f)));
}

int User_File_Stat(const char* dir);
int User_File_Write(const char* dir, const uint8_t* image76);
int User_File_Read(const char* dir, uint8_t* image76);
int User_Info_Get(const char* dir, user_tbl* tbl);
int User_Info_Put(const char* dir, const user_tbl* tbl);

// ---- settings life cycle ----
struct Settings {
  system_tbl sys;
  system_set_tbl defaults;
  user_system_tbl user_sys;
  user_tbl user;
  // user_sys as last read from or written to the file: a section of
  // user_sys that differs from it is a change of this copy's owner, every
  // other section is left to the threads that write it themselves.
  user_system_tbl user_sys_base;
};
// Steps 1..4 at start: read System_File from cwd, the defaults from the data
// directory, and read or create User_System_File and User_File.
int Settings_Load(const char* cwd, Settings* s);
// Writes the sections of s->user_sys that differ from s->user_sys_base into
// dir's User_System_File in one locked update (each section whole), and
// takes them as the new base.  The file's other sections keep what other
// writers put there, so an old copy never undoes their changes.
int Settings_User_Sys_Commit(Settings* s, const char* dir);
// A section of user_sys was copied from the file (a merge of what another
// writer stored): it is no change of this copy's own.
template <class M>
void Settings_Adopt(Settings* s, M user_system_tbl::*field) {
  memcpy(&(s->user_sys_base.*field), &(s->user_sys.*field), sizeof(M));
}
// At the end: write back this copy's changes of the user settings (as
// Settings_User_Sys_Commit, into the data directory) and the user record.
int Settings_Save(Settings* s);
// Settings reset: delete User_File, User_System_File and the files in the
// LogBook and LogBookINI folders of the data directory (no shell), then write
// fresh settings from the defaults.  The new files are complete before they
// replace anything.
int Settings_Reset(const char* datadir, Settings* s);
// Deletes every regular file directly inside dir (not recursive). Missing dir is fine.
int Dir_Remove_Files(const char* dir);
