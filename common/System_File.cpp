/*
 * Handles every settings file operation of the program. It provides logged wrappers of the POSIX
 * file calls and whole-file replacement through a synced temporary file and rename. It also serves
 * four file families, each a HEADER_SIZE header followed by one table. Settings_Load reads the
 * system file to find the data folder, then loads the defaults and loads, creates or rebuilds the
 * two user files. Settings_Save writes back only the user-system sections that differ from the
 * loaded base, merged under a lock into the file's current content. Settings_Reset rewrites the
 * user files from the defaults and empties the log folders.
 */
#include "common/System_File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>

#include "common/Event.h"
#include "common/Log.h"

namespace {

// Log positions: tid 0xF5, pos0 0xF5, pos1 names the function.
enum : uint8_t {
  // pos1 names the failing function in the log; the pos2 passed with it tells which step of that
  // function failed.
  P_NAME_CREATE = 0x01, P_OPEN = 0x02, P_READ = 0x03, P_WRITE = 0x04, P_CLOSE = 0x05,
  P_LSEEK = 0x06, P_STAT = 0x07,
  P_SYSTEM_FILE_WRITE = 0x08, P_SYSTEM_FILE_READ = 0x09, P_SYSTEM_INFO_GET = 0x0A,
  P_SYSTEM_SET_STAT = 0x0B, P_SYSTEM_SET_WRITE = 0x0C, P_SYSTEM_SET_READ = 0x0D,
  P_SYSTEM_SET_INFO_GET = 0x0E, P_USER_SYSTEM_STAT = 0x0F, P_USER_SYSTEM_WRITE = 0x10,
  P_USER_SYSTEM_READ = 0x11, P_USER_SYSTEM_INFO_GET = 0x12, P_USER_SYSTEM_INFO_PUT = 0x13,
  P_USER_FILE_STAT = 0x14, P_USER_FILE_WRITE = 0x15, P_USER_FILE_READ = 0x16,
  P_USER_INFO_GET = 0x17, P_USER_INFO_PUT = 0x18, P_ATOMIC = 0x19, P_SETTINGS = 0x1A,
  P_REMOVE_FILES = 0x1B, P_USER_SYSTEM_UPDATE = 0x1C,
};

// sys_fail logs an errno and sw_fail logs a message. Both return what the logger returns, and
// callers pass that on as their own result.
int sys_fail(uint8_t pos1, uint8_t pos2, int err) {
  return Log_Errno(TID_LOG_FILE, TID_LOG_FILE, pos1, pos2, err);
}
int sw_fail(uint8_t pos1, uint8_t pos2, const char* msg) {
  return Log_Sw(TID_LOG_FILE, TID_LOG_FILE, pos1, pos2, LOG_ID_FOLLOW, msg);
}

bool make_path(const char* dir, const char* name, char* out) {
  return File_Name_Create(dir, name, PATH_MAX_LEN, out) == 0;
}

// Whole-image write of a settings file.
int write_image(uint8_t pos1, const char* dir, const char* name, const uint8_t* img, int size) {
  if (File_Write_Atomic(dir, name, img, size_t(size)) != 0) return sw_fail(pos1, 0, name);
  return 0;
}
int read_image(uint8_t pos1, const char* dir, const char* name, uint8_t* img, int size) {
  if (File_Read_Exact(dir, name, 0, img, size_t(size), size) != 0) return sw_fail(pos1, 0, name);
  return 0;
}
int read_table(uint8_t pos1, const char* dir, const char* name, void* tbl, int tsize) {
  // Skips the header and requires the file to be exactly HEADER_SIZE + tsize bytes, so a file
  // whose table has a different size reads as damaged.
  if (File_Read_Exact(dir, name, HEADER_SIZE, tbl, size_t(tsize), HEADER_SIZE + tsize) != 0)
    return sw_fail(pos1, 0, name);
  return 0;
}
// Rewrites the table behind the file's own header (fresh header when the old
// one cannot be read), atomically.
int put_table(uint8_t pos1, const char* dir, const char* name, const void* tbl, int tsize) {
  uint8_t img[SYSTEM_SET_FILE_SIZE];
  if (HEADER_SIZE + tsize > int(sizeof img)) return sw_fail(pos1, 1, "size");
  // An expected size of 0 disables the size check, so the header of a file of any size is kept.
  if (File_Read_Exact(dir, name, 0, img, HEADER_SIZE, 0) != 0) File_header_Create(img);
  memcpy(img + HEADER_SIZE, tbl, size_t(tsize));
  return write_image(pos1, dir, name, img, HEADER_SIZE + tsize);
}

}  // namespace

int File_Name_Create(const char* dir, const char* name, int max_len, char* out_path) {
  if (!dir || !name || !out_path) return sw_fail(P_NAME_CREATE, 0, "null");
  // For dir "/data" (5) and name "a.dat" (5), len is 11, which must not exceed max_len. out_path
  // needs max_len+1 bytes for the terminator.
  size_t len = strlen(dir) + 1 + strlen(name);
  if (len > size_t(max_len)) return sw_fail(P_NAME_CREATE, 1, "too long");
  sidecar::join_path(out_path, size_t(max_len) + 1, dir, name);
  return 0;
}

int File_Open(int mode, int* fd, const char* dir, const char* name) {
  int flags;
  mode_t perm = 0;
  switch (mode) {
    case FILE_MODE_READ: flags = O_RDONLY; break;
    case FILE_MODE_WRITE: flags = O_WRONLY; break;
    case FILE_MODE_RDWR: flags = O_RDWR; break;
    // O_APPEND puts every write at the end regardless of File_Lseek; mode 0660 applies only when
    // the file is newly made.
    case FILE_MODE_CREATE: flags = O_RDWR | O_CREAT | O_TRUNC | O_APPEND; perm = 0660; break;
    default: return 0;  // unknown mode: nothing opened
  }
  char path[PATH_MAX_LEN + 1];
  if (!make_path(dir, name, path)) return sw_fail(P_OPEN, 0, "path");
  int f = open(path, flags | O_CLOEXEC, perm);
  if (f < 0) return sys_fail(P_OPEN, 1, errno);
  *fd = f;
  return 0;
}

int File_Read(int fd, int size, void* buf) {
  size_t done = 0;
  while (done < size_t(size)) {
    // A signal interruption is retried. End of file before size bytes counts as a failure, so the
    // caller gets either all size bytes or an error.
    ssize_t n = read(fd, static_cast<char*>(buf) + done, size_t(size) - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sys_fail(P_READ, 0, errno);
    if (n == 0) return sw_fail(P_READ, 1, "short read");
    done += size_t(n);
  }
  return 0;
}

int File_Write(int fd, int size, const void* buf) {
  size_t done = 0;
  while (done < size_t(size)) {
    ssize_t n = write(fd, static_cast<const char*>(buf) + done, size_t(size) - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sys_fail(P_WRITE, 0, errno);
    if (n == 0) return sw_fail(P_WRITE, 1, "short write");
    done += size_t(n);
  }
  return 0;
}

int File_Close(int fd) {
  if (close(fd) != 0) return sys_fail(P_CLOSE, 0, errno);
  return 0;
}

int File_Lseek(int fd, off_t offset) {
  if (lseek(fd, offset, SEEK_SET) != offset) return sys_fail(P_LSEEK, 0, errno);
  return 0;
}

int File_Stat(const char* dir, const char* name) {
  char path[PATH_MAX_LEN + 1];
  if (!make_path(dir, name, path)) return 1;
  struct stat st;
  // Returns 0 when the file exists and 1 otherwise. Only faults other than absence are logged
  // here; a too-long path is logged by File_Name_Create.
  if (stat(path, &st) != 0) {
    // A missing file is an answer, not a fault.
    if (errno != ENOENT) sys_fail(P_STAT, 0, errno);
    return 1;
  }
  return 0;
}

void File_header_Create(uint8_t* h) {
  memset(h, 0, HEADER_SIZE);
  static const char ver[] = "Version 1.0(Build 0001)";
  static_assert(sizeof ver == 24);
  // The version text fills bytes 40..63, terminator included, and a little-endian 32-bit 200
  // follows at 64, so HEADER_SIZE must be at least 68.
  memcpy(h + 40, ver, sizeof ver);
  sidecar::put_le32(h + 64, 200);
}

namespace {
// Writes data into a new temporary file beside dir/name and syncs it; 0 or
// the errno (the temporary file is then gone).
int write_synced_temp(const char* tmp, const void* data, size_t size, bool* made = nullptr) {
  int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0) return errno;
  // made tells the caller the file was created, which separates a failed open from a later write
  // or sync failure.
  if (made) *made = true;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  int err = 0;
  while (done < size) {
    ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 is treated as a full disk, so the loop cannot spin.
    if (n <= 0) { err = n < 0 ? errno : ENOSPC; break; }
    done += size_t(n);
  }
  // The data is synced before the caller renames it, so after a crash the target holds either the
  // old content or the complete new content.
  if (!err && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (err) unlink(tmp);
  return err;
}
void sync_dir(const char* dir) {
  int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}
}  // namespace

int File_Write_Atomic(const char* dir, const char* name, const void* data, size_t size) {
  char path[PATH_MAX_LEN + 1];
  if (!make_path(dir, name, path)) return sw_fail(P_ATOMIC, 0, "path");
  // A temporary name of this write alone: threads of one program (the
  // display manager, the status strip, the GPS task, the screens) write the
  // same settings file.
  static std::atomic<unsigned> seq{0};
  char tmp[PATH_MAX + 48];
  // The leading dot hides the file from listings, and keeping it in dir keeps the rename inside
  // one file system. Pid and counter make the name unique across programs and threads, as in
  // "dir/.name.tmp1234.7".
  snprintf(tmp, sizeof tmp, "%s/.%s.tmp%d.%u", dir, name, int(getpid()), seq.fetch_add(1));
  bool made = false;
  int err = write_synced_temp(tmp, data, size, &made);
  if (!made) return sys_fail(P_ATOMIC, 1, err);  // the temporary file could not be made
  // rename replaces the target in one step, so readers see either the old file or the whole new
  // one. On failure the temporary file is removed.
  if (err == 0 && rename(tmp, path) != 0) {
    err = errno;
    unlink(tmp);
  }
  if (err) return sys_fail(P_ATOMIC, 2, err);
  sync_dir(dir);
  return 0;
}


// Replaces several files of one folder as a group. All new contents are first written and synced,
// the old files are then linked to a second name, and the renames follow. If one rename fails, the
// files already renamed get their old content back wherever it was kept.
int File_Write_Atomic_Group(const char* dir, const FileImage* files, int n) {
  if (!dir || n < 0 || (n > 0 && !files)) return sw_fail(P_ATOMIC, 3, "args");
  struct Paths {
    char path[PATH_MAX_LEN + 1];
    char tmp[PATH_MAX + 40];
    char old[PATH_MAX + 40];
    bool had_old = false;  // the old file kept under `old`
    bool existed = false;  // there was an old file
  };
  // The spare element makes n == 0 still allocate. nothrow turns an allocation failure into a null
  // pointer, which is logged as ENOMEM.
  std::unique_ptr<Paths[]> ps(new (std::nothrow) Paths[size_t(n) + 1]);
  if (!ps) return sys_fail(P_ATOMIC, 4, ENOMEM);
  // 1. Every new file written and synced beside its target.
  int err = 0, written = 0;
  for (; written < n; ++written) {
    Paths& q = ps[written];
    if (!make_path(dir, files[written].name, q.path)) { err = ENAMETOOLONG; break; }
    snprintf(q.tmp, sizeof q.tmp, "%s/.%s.tmp%d", dir, files[written].name, int(getpid()));
    snprintf(q.old, sizeof q.old, "%s/.%s.old%d", dir, files[written].name, int(getpid()));
    if ((err = write_synced_temp(q.tmp, files[written].data, files[written].size)) != 0) break;
  }
  if (err) {
    for (int i = 0; i < written; ++i) unlink(ps[i].tmp);
    return sys_fail(P_ATOMIC, 5, err);
  }
  // 2. The old files kept under a second name until every new one is in
  // place, so that a failed rename can put the group back as it was.
  for (int i = 0; i < n && !err; ++i) {
    // A stale second name left by an earlier run is removed first, because link never replaces an
    // existing name.
    unlink(ps[i].old);
    struct stat st;
    ps[i].existed = lstat(ps[i].path, &st) == 0;
    if (!ps[i].existed) continue;
    if (link(ps[i].path, ps[i].old) == 0) ps[i].had_old = true;
    else if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) err = errno;
    // (a file system without hard links: replaced without the way back)
  }
  int renamed = 0;
  for (; !err && renamed < n; ++renamed)
    if (rename(ps[renamed].tmp, ps[renamed].path) != 0) { err = errno; break; }
  if (err) {
    for (int i = 0; i < renamed; ++i) {
      // A target that had no old file is removed again. One that existed but could not be linked
      // keeps its new content.
      if (ps[i].had_old) rename(ps[i].old, ps[i].path);
      else if (!ps[i].existed) unlink(ps[i].path);
    }
    // Removes the temporaries of files not yet renamed, and every kept old link.
    for (int i = 0; i < n; ++i) {
      unlink(ps[i].tmp);
      if (ps[i].had_old) unlink(ps[i].old);
    }
    sync_dir(dir);
    return sys_fail(P_ATOMIC, 6, err);
  }
  for (int i = 0; i < n; ++i)
    if (ps[i].had_old) unlink(ps[i].old);
  sync_dir(dir);
  return 0;
}

int File_Read_Exact(const char* dir, const char* name, off_t offset, void* buf, size_t size,
                    off_t expect_size) {
  int fd = -1;
  if (File_Open(FILE_MODE_READ, &fd, dir, name) != 0) return 1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return sys_fail(P_READ, 2, e);
  }
  if (expect_size > 0 && st.st_size != expect_size) {
    close(fd);
    return sw_fail(P_READ, 3, "bad size");
  }
  int rc = File_Lseek(fd, offset);
  if (rc == 0) rc = File_Read(fd, int(size), buf);
  close(fd);
  return rc;
}

// ---- families ----

namespace {
// Writers of User_System_File take this pair: the mutex orders the threads
// of this program, the advisory lock on a file beside the settings orders
// programs.  (flock belongs to the open file, so each holder opens its own.)
class UserSysLock {
 public:
  // g_ is declared before fd_, so the mutex is taken before the file lock. The destructor closes
  // fd_ before g_ is destroyed, so on release the file lock goes first.
  explicit UserSysLock(const char* dir) : g_(mu()) {
    char path[PATH_MAX + 48];
    snprintf(path, sizeof path, "%s/.%s.lock", dir, USER_SYSTEM_FILE);
    fd_ = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd_ < 0) {
      // A read-only or missing folder: the write that follows fails anyway.
      sys_fail(P_USER_SYSTEM_UPDATE, 0, errno);
      return;
    }
    // A signal interruption is retried. Any other flock error is logged, and the writer continues
    // holding only the mutex.
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      sys_fail(P_USER_SYSTEM_UPDATE, 1, errno);
      break;
    }
  }
  ~UserSysLock() {
    if (fd_ >= 0) close(fd_);  // releases the flock
  }
  UserSysLock(const UserSysLock&) = delete;
  UserSysLock& operator=(const UserSysLock&) = delete;

 private:
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> g_;
  int fd_ = -1;
};
}  // namespace


int System_File_Stat(const char* dir) { return File_Stat(dir, SYSTEM_FILE); }
int System_File_Write(const char* dir, const uint8_t* img) {
  return write_image(P_SYSTEM_FILE_WRITE, dir, SYSTEM_FILE, img, SYSTEM_FILE_SIZE);
}
int System_File_Read(const char* dir, uint8_t* img) {
  return read_image(P_SYSTEM_FILE_READ, dir, SYSTEM_FILE, img, SYSTEM_FILE_SIZE);
}
int System_Info_Get(const char* dir, system_tbl* t) {
  return read_table(P_SYSTEM_INFO_GET, dir, SYSTEM_FILE, t, int(sizeof *t));
}

int System_Set_File_Stat(const char* dir) { return File_Stat(dir, SYSTEM_SET_FILE); }
int System_Set_File_Write(const char* dir, const uint8_t* img) {
  return write_image(P_SYSTEM_SET_WRITE, dir, SYSTEM_SET_FILE, img, SYSTEM_SET_FILE_SIZE);
}
int System_Set_File_Read(const char* dir, uint8_t* img) {
  return read_image(P_SYSTEM_SET_READ, dir, SYSTEM_SET_FILE, img, SYSTEM_SET_FILE_SIZE);
}
int System_Set_Info_Get(const char* dir, system_set_tbl* t) {
  return read_table(P_SYSTEM_SET_INFO_GET, dir, SYSTEM_SET_FILE, t, int(sizeof *t));
}

int User_System_File_Stat(const char* dir) { return File_Stat(dir, USER_SYSTEM_FILE); }
int User_System_Write(const char* dir, const uint8_t* img) {
  if (!dir) return sw_fail(P_USER_SYSTEM_WRITE, 1, "null");
  UserSysLock lock(dir);
  // The user-system file has the size of the system-set file, as the static_assert in
  // User_System_Info_Update requires.
  return write_image(P_USER_SYSTEM_WRITE, dir, USER_SYSTEM_FILE, img, SYSTEM_SET_FILE_SIZE);
}
int User_System_Read(const char* dir, uint8_t* img) {
  return read_image(P_USER_SYSTEM_READ, dir, USER_SYSTEM_FILE, img, SYSTEM_SET_FILE_SIZE);
}
int User_System_Info_Get(const char* dir, user_system_tbl* t) {
  return read_table(P_USER_SYSTEM_INFO_GET, dir, USER_SYSTEM_FILE, t, int(sizeof *t));
}

int User_System_Info_Put(const char* dir, const user_system_tbl* t) {
  if (!dir) return sw_fail(P_USER_SYSTEM_INFO_PUT, 2, "null");
  UserSysLock lock(dir);
  return put_table(P_USER_SYSTEM_INFO_PUT, dir, USER_SYSTEM_FILE, t, int(sizeof *t));
}

// Read, patch and write all happen under one lock, so an update made by another thread or program
// cannot slip in between and be lost. A patch that returns false leaves the file unchanged and
// returns 0.
int User_System_Info_Update(const char* dir, UserSysPatchFn patch, void* ctx) {
  if (!dir || !patch) return sw_fail(P_USER_SYSTEM_UPDATE, 2, "null");
  UserSysLock lock(dir);
  uint8_t img[SYSTEM_SET_FILE_SIZE];
  if (File_Read_Exact(dir, USER_SYSTEM_FILE, 0, img, sizeof img, SYSTEM_SET_FILE_SIZE) != 0)
    return sw_fail(P_USER_SYSTEM_UPDATE, 3, USER_SYSTEM_FILE);
  user_system_tbl u;
  static_assert(sizeof u == SYSTEM_SET_FILE_SIZE - HEADER_SIZE);
  memcpy(&u, img + HEADER_SIZE, sizeof u);
  if (!patch(&u, ctx)) return 0;
  memcpy(img + HEADER_SIZE, &u, sizeof u);  // the file's own header stays
  return write_image(P_USER_SYSTEM_UPDATE, dir, USER_SYSTEM_FILE, img, SYSTEM_SET_FILE_SIZE);
}

int User_File_Stat(const char* dir) { return File_Stat(dir, USER_FILE); }
int User_File_Write(const char* dir, const uint8_t* img) {
  return write_image(P_USER_FILE_WRITE, dir, USER_FILE, img, USER_FILE_SIZE);
}
int User_File_Read(const char* dir, uint8_t* img) {
  return read_image(P_USER_FILE_READ, dir, USER_FILE, img, USER_FILE_SIZE);
}
int User_Info_Get(const char* dir, user_tbl* t) {
  return read_table(P_USER_INFO_GET, dir, USER_FILE, t, int(sizeof *t));
}
int User_Info_Put(const char* dir, const user_tbl* t) {
  return put_table(P_USER_INFO_PUT, dir, USER_FILE, t, int(sizeof *t));
}

// ---- life cycle ----

namespace {
// Keeps a damaged file for inspection under "<name>.bad", or ".bad.1",
// ".bad.2", ... when earlier ones are there: link() never replaces a name.
void set_aside(const char* dir, const char* name) {
  char path[PATH_MAX_LEN + 1];
  if (!make_path(dir, name, path)) return;
  for (int k = 0; k < 1000; ++k) {
    char aside[PATH_MAX + 32];
    if (k == 0) snprintf(aside, sizeof aside, "%s.bad", path);
    else snprintf(aside, sizeof aside, "%s.bad.%d", path, k);
    if (link(path, aside) == 0) {
      unlink(path);
      return;
    }
    // The access test also skips a name that is taken when link failed for some other reason.
    if (errno == EEXIST || access(aside, F_OK) == 0) continue;
    rename(path, aside);  // a file system without hard links
    return;
  }
}

int create_user_system(const char* dir, const system_set_tbl& defaults, user_system_tbl* out) {
  *out = defaults;
  memset(out->cTident, 0, sizeof out->cTident);
  memcpy(out->cTident, "USERSYS", 7);
  uint8_t img[SYSTEM_SET_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, out, sizeof *out);
  return User_System_Write(dir, img);
}
int create_user(const char* dir, user_tbl* out) {
  memset(out, 0, sizeof *out);
  memcpy(out->cTident, "USER", 4);
  uint8_t img[USER_FILE_SIZE];
  File_header_Create(img);
  memcpy(img + HEADER_SIZE, out, sizeof *out);
  return User_File_Write(dir, img);
}
}  // namespace

int Settings_Load(const char* cwd, Settings* s) {
  memset(s, 0, sizeof *s);
  if (System_Info_Get(cwd, &s->sys) != 0) return sw_fail(P_SETTINGS, 0, "system");
  s->sys.cCurrent[sizeof s->sys.cCurrent - 1] = 0;
  const char* data = s->sys.cCurrent;
  // The user files live in the folder the system file names, not in cwd. Without readable defaults
  // nothing can be rebuilt, so loading fails.
  if (System_Set_Info_Get(data, &s->defaults) != 0) return sw_fail(P_SETTINGS, 1, "defaults");
  if (User_System_File_Stat(data) != 0) {
    if (create_user_system(data, s->defaults, &s->user_sys) != 0) return sw_fail(P_SETTINGS, 2, "usersys");
  } else if (User_System_Info_Get(data, &s->user_sys) != 0) {
    // A damaged user file is set aside and rebuilt from the defaults, so the
    // unit always starts with usable settings.
    set_aside(data, USER_SYSTEM_FILE);
    if (create_user_system(data, s->defaults, &s->user_sys) != 0) return sw_fail(P_SETTINGS, 3, "usersys");
  }
  if (User_File_Stat(data) != 0 || User_Info_Get(data, &s->user) != 0) {
    // The second stat separates a missing file, which is simply created, from a damaged one, which
    // is set aside first.
    if (User_File_Stat(data) == 0) set_aside(data, USER_FILE);  // damaged: kept
    if (create_user(data, &s->user) != 0) return sw_fail(P_SETTINGS, 4, "user");
  }
  // The base is the file content as loaded; Settings_User_Sys_Commit compares against it to find
  // what the program changed.
  s->user_sys_base = s->user_sys;
  return 0;
}

namespace {
// The sections of the user settings, each written whole by its owner.
struct UserSysSection {
  size_t off, size;
};
#define SIDECAR_USER_SYS_SECTION(m) \
  UserSysSection { offsetof(user_system_tbl, m), sizeof(user_system_tbl::m) }
constexpr UserSysSection kUserSysSections[] = {
    SIDECAR_USER_SYS_SECTION(cTident),
    SIDECAR_USER_SYS_SECTION(WorldMap_TimeMode),
    SIDECAR_USER_SYS_SECTION(Sel_Setting_Info),
    SIDECAR_USER_SYS_SECTION(Logbook_Config_Setup_Info),
    SIDECAR_USER_SYS_SECTION(Timer_Action_Info),
    SIDECAR_USER_SYS_SECTION(stRotatorMemory),
    SIDECAR_USER_SYS_SECTION(Gps_Info),
    SIDECAR_USER_SYS_SECTION(stMemChTagData),
    SIDECAR_USER_SYS_SECTION(gps_longlat_setting_data),
    SIDECAR_USER_SYS_SECTION(gps_icon_ctrl),
};
#undef SIDECAR_USER_SYS_SECTION
constexpr size_t sections_total() {
  size_t n = 0;
  for (const UserSysSection& c : kUserSysSections) n += c.size;
  return n;
}
// The sections must add up to the table's size byte for byte, so a member added without a section
// entry stops the build.
static_assert(sections_total() == sizeof(user_system_tbl), "every byte in one section");
}  // namespace

// Finds the sections that differ from the base and copies only those over the file's current
// content, under the lock. A section changed by another thread or program since loading is
// therefore kept. With only Gps_Info changed, only its bytes are written over what the file holds.
int Settings_User_Sys_Commit(Settings* s, const char* dir) {
  const auto* cur = reinterpret_cast<const uint8_t*>(&s->user_sys);
  auto* base = reinterpret_cast<uint8_t*>(&s->user_sys_base);
  bool changed[std::size(kUserSysSections)] = {};
  bool any = false;
  for (size_t i = 0; i < std::size(kUserSysSections); ++i) {
    const UserSysSection& c = kUserSysSections[i];
    changed[i] = memcmp(cur + c.off, base + c.off, c.size) != 0;
    any |= changed[i];
  }
  if (!any) return 0;
  const int rc = User_System_Info_Update(dir, [&](user_system_tbl& u) {
    auto* out = reinterpret_cast<uint8_t*>(&u);
    for (size_t i = 0; i < std::size(kUserSysSections); ++i)
      if (changed[i]) memcpy(out + kUserSysSections[i].off, cur + kUserSysSections[i].off, kUserSysSections[i].size);
    return true;
  });
  if (rc != 0) return rc;  // still changes of the copy: tried again next time
  // On success the base takes the written sections, so they count as saved; the other sections
  // stay as they were.
  for (size_t i = 0; i < std::size(kUserSysSections); ++i)
    if (changed[i]) memcpy(base + kUserSysSections[i].off, cur + kUserSysSections[i].off, kUserSysSections[i].size);
  return 0;
}

int Settings_Save(Settings* s) {
  const char* data = s->sys.cCurrent;
  int rc = Settings_User_Sys_Commit(s, data);
  // The results are or-ed, so the user file is written even when the commit failed, and any
  // failure makes rc nonzero.
  rc |= User_Info_Put(data, &s->user);
  return rc;
}

int Dir_Remove_Files(const char* dir) {
  DIR* d = opendir(dir);
  if (!d) return errno == ENOENT ? 0 : sys_fail(P_REMOVE_FILES, 0, errno);
  int dfd = dirfd(d);
  int rc = 0;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
      continue;
    struct stat st;
    // Entries that vanish meanwhile are skipped. AT_SYMLINK_NOFOLLOW makes a symbolic link count
    // as a file, so the link itself is removed, not its target.
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) continue;
    // A failed removal does not stop the loop; rc keeps the last failure.
    if (unlinkat(dfd, e->d_name, 0) != 0) rc = sys_fail(P_REMOVE_FILES, 1, errno);
  }
  closedir(d);
  return rc;
}

int Settings_Reset(const char* datadir, Settings* s) {
  system_set_tbl defaults;
  if (System_Set_Info_Get(datadir, &defaults) != 0) return sw_fail(P_SETTINGS, 5, "defaults");
  // The new files replace the old ones atomically, so there is no moment
  // without settings; the log folders are emptied after that.
  user_system_tbl us;
  user_tbl u;
  if (create_user_system(datadir, defaults, &us) != 0) return sw_fail(P_SETTINGS, 6, "usersys");
  // Each file is replaced atomically on its own. If the user file fails, the new user-system file
  // is already in place.
  if (create_user(datadir, &u) != 0) return sw_fail(P_SETTINGS, 7, "user");
  char sub[PATH_MAX_LEN + 1];
  int rc = 0;
  if (make_path(datadir, "LogBook", sub)) rc |= Dir_Remove_Files(sub);
  if (make_path(datadir, "LogBookINI", sub)) rc |= Dir_Remove_Files(sub);
  // The caller's copy is updated only when both files were written. The base is set equal to the
  // new content, so nothing counts as changed.
  if (s) {
    s->defaults = defaults;
    s->user_sys = us;
    s->user_sys_base = us;
    s->user = u;
  }
  return rc;
}
