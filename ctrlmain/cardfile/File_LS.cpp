/*
 * Card-file layer: lists, saves, loads, checks and deletes files in one feature folder described
 * by a table that File_LS_MakeFileInfoTbl fills. Each operation runs inside a Session, which
 * mounts the card when the table asks for it and unmounts at the end. Between those steps the
 * folder is opened as a descriptor, and all file work is done relative to it. Results go out
 * through *result as an FLS_ code, with return 0 for FLS_OK and 1 otherwise. Saves write a
 * temporary file, fsync it and rename it into place. Two atomics let tests fake a write budget and
 * the free space.
 */
#include "ctrlmain/cardfile/File_LS.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/Log.h"
#include "common/Packed.h"
#include "platform/CardVolume.h"

namespace {

// Error records: module bytes 247, 247; operation; step.
enum : uint8_t { MOD = 247, OP_SAVE = 1, OP_LOAD = 2, OP_LIST = 3 };

// Bytes a save may write before it reports disk full; -1 turns this off.
std::atomic<long> g_fail_after{-1};
// Free space a save should assume; -1 asks the file system instead.
std::atomic<long> g_free_bytes{-1};

void log_sys(uint8_t op, uint8_t step, int err) { Log_Errno(MOD, MOD, op, step, err); }
void log_arg(uint8_t op, uint8_t step, const char* what) { Log_Sw(MOD, MOD, op, step, LOG_ID_RANGE, what); }

// Matches exactly "." and "..", not other names starting with a dot.
bool is_dot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// Temporary files of a save: ".sctmp" + six characters, renamed into place
// when the data is on disk.  One that has not been written to for a while was
// left by an interrupted save and is removed.
constexpr char kTmpPrefix[] = ".sctmp";
constexpr time_t kTmpStaleSec = 60;
// sizeof kTmpPrefix - 1 is 6, leaving out the NUL, so this is a prefix test.
bool is_tmp(const char* n) { return strncmp(n, kTmpPrefix, sizeof kTmpPrefix - 1) == 0; }

// Removes the entry when it is a stale temporary file; true when the entry is
// a temporary file (stale or not), which never counts as a file of the folder.
bool sweep_tmp(int dfd, const char* n) {
  if (!is_tmp(n)) return false;
  struct stat st;
  struct timespec now;
  // The realtime clock is used because st_mtime is wall-clock time.
  clock_gettime(CLOCK_REALTIME, &now);
  // Only regular files not written for 60 s are removed, so the temporary file of a save still in
  // progress stays.
  if (fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
      now.tv_sec - st.st_mtime >= kTmpStaleSec)
    unlinkat(dfd, n, 0);
  return true;
}

void sleep_ms(long ms) {
  struct timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // On EINTR nanosleep stores the time left in ts, so the sleep resumes rather than restarting.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// One operation on a feature folder: makes the card accessible when the
// feature lives there and releases it at the end, folding a failed release
// into the result code.
class Session {
 public:
  Session(zb410q_file_ls_info_tbl* t, uint8_t op) : t_(t), op_(op) {}
  // Unmounts if the caller did not call End; the result code is then not touched.
  ~Session() { End(); }

  // Returns false with *code set when the card cannot be had.
  bool Begin(uint8_t* code) {
    // Without flag 1 no card is involved, and End does nothing because card_ stays false.
    if (t_->ucMountNeedFlag != 1) return true;
    if (!t_->pstCard) {
      log_arg(op_, 2, "no card");
      *code = FLS_MOUNT;
      return false;
    }
    if (t_->pstCard->Mount() != CardVolume::OK) {
      log_arg(op_, 2, "mount");
      *code = FLS_MOUNT;
      return false;
    }
    card_ = true;
    return true;
  }
  // Releases the card; 129 overrides the code when that fails.
  void End(uint8_t* code = nullptr) {
    if (!card_) return;
    // Cleared before unmounting, so a second End, such as the destructor after an explicit call,
    // does nothing.
    card_ = false;
    if (t_->pstCard->Unmount() != CardVolume::OK) {
      log_arg(op_, 9, "umount");
      // FLS_UNMOUNT replaces whatever code the operation had, including an earlier error.
      if (code) *code = FLS_UNMOUNT;
    }
  }
  std::string Folder() const { return t_->cFilePath; }

 private:
  zb410q_file_ls_info_tbl* t_;
  uint8_t op_;
  bool card_ = false;
};

int finish(uint8_t* result, uint8_t code) {
  *result = code;
  return code == FLS_OK ? 0 : 1;
}

// Opens the folder (creating it on save); 64 on failure.
int open_folder(const std::string& path, bool create, uint8_t op) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The folder is created only for a save and only when it is missing; EEXIST below allows for
  // another process creating it in between.
  if (fd < 0 && create && errno == ENOENT) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      log_sys(op, 3, errno);
      return -1;
    }
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) log_sys(op, 4, errno);
  return fd;
}

bool check_name(const char* name, uint8_t op) {
  if (!File_LS_NameValid(name)) {
    // Logged as step 0 for a null or empty name and as step 1 otherwise.
    log_arg(op, name && name[0] ? 1 : 0, "file name");
    return false;
  }
  return true;
}

}  // namespace

bool File_LS_NameValid(const char* name) {
  // A leading dot is refused, so ".", "..", hidden names and temporary names cannot be used.
  if (!name || !name[0] || name[0] == '.') return false;
  size_t n = strnlen(name, FLS_NAME_MAX + 1);
  if (n > size_t(FLS_NAME_MAX)) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char ch = static_cast<unsigned char>(name[i]);
    // Refuses '/', control characters and DEL; any other byte, including non-ASCII, passes.
    if (ch == '/' || ch < 0x20 || ch == 0x7F) return false;
  }
  return true;
}

void File_LS_Fault_Set(long fail_after, long free_bytes) {
  g_fail_after = fail_after;
  g_free_bytes = free_bytes;
}

int File_LS_MakeFileInfoTbl(uint8_t mount, const char* suffix, const char* def_name, const char* ident,
                            const char* source, const char* target_suffix, const char* fstype,
                            zb410q_file_ls_info_tbl* t, const char* workdir, CardVolume* card) {
  // The table is zeroed first, so fields not set below are empty.
  memset(t, 0, sizeof *t);
  t->ucMountNeedFlag = mount;
  t->pstCard = card;
  char cwd[PATH_MAX];
  if (!workdir) {
    if (!getcwd(cwd, sizeof cwd)) return log_sys(OP_LIST, 0, errno), 1;
    workdir = cwd;
  }
  // ok collects every copy's result with &=, so all copies run and any single false fails the
  // table.
  bool ok = sidecar::copy_field(t->cSuffix, sizeof t->cSuffix, suffix ? suffix : "/");
  ok &= sidecar::copy_field(t->cDefaultFileName, sizeof t->cDefaultFileName, def_name ? def_name : "");
  ok &= sidecar::copy_field(t->cFileIdent, sizeof t->cFileIdent, ident ? ident : "");
  ok &= sidecar::copy_field(t->stMountInfoTbl.cSource, 256, source ? source : "");
  ok &= sidecar::copy_field(t->stMountInfoTbl.cFileSys, 256, fstype ? fstype : "");
  // The card has a root of its own; it is never laid over the working directory.
  std::string base = (mount == 1 && card) ? card->root() : std::string(workdir);
  std::string folder = base + (suffix ? suffix : "/");
  // Ensures a trailing slash: base "/mnt/sd" with suffix "/menu" gives "/mnt/sd/menu/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  ok &= sidecar::copy_field(t->cFilePath, sizeof t->cFilePath, folder.c_str());
  std::string target = base + (target_suffix ? target_suffix : "");
  ok &= sidecar::copy_field(t->stMountInfoTbl.cTarget, 256, target.c_str());
  if (!ok) {
    log_arg(OP_LIST, 1, "path long");
    return 1;
  }
  return 0;
}

int File_LS_Get_FileList(uint8_t* result, zb410q_file_ls_info_tbl* t, zb410q_filelist_tbl* list) {
  // The list is emptied first, so on any failure the caller sees no entries.
  list->ulFileListNum = 0;
  memset(list->cFileName, 0, sizeof list->cFileName);
  memset(list->ulFileTime, 0, sizeof list->ulFileTime);
  uint8_t code = FLS_OK;
  Session s(t, OP_LIST);
  if (!s.Begin(&code)) return finish(result, code);
  int dfd = open_folder(s.Folder(), false, OP_LIST);
  if (dfd < 0) {
    code = FLS_FOLDER;
    s.End(&code);
    return finish(result, code);
  }
  DIR* d = fdopendir(dfd);
  if (!d) {
    log_sys(OP_LIST, 5, errno);
    close(dfd);
    code = FLS_FOLDER;
    s.End(&code);
    return finish(result, code);
  }
  while (struct dirent* e = readdir(d)) {
    // Skips dot entries, temporary files (removing stale ones) and hidden names.
    if (is_dot(e->d_name) || sweep_tmp(dirfd(d), e->d_name) || e->d_name[0] == '.') continue;
    if (list->ulFileListNum >= uint32_t(FLS_MAX_ENTRIES)) break;
    // Names longer than FLS_NAME_MAX are left out rather than truncated.
    if (strlen(e->d_name) > size_t(FLS_NAME_MAX)) continue;
    // Status only: the file is not opened.  Only plain files are listed (a
    // FIFO, device or link named like a log is nothing to load).
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    uint32_t i = list->ulFileListNum++;
    sidecar::copy_field(list->cFileName[i], sizeof list->cFileName[i], e->d_name);
    list->ulFileTime[i] = uint32_t(st.st_mtime);
  }
  // closedir also closes dfd, which fdopendir took over.
  if (closedir(d) != 0) {
    log_sys(OP_LIST, 6, errno);
    code = FLS_FOLDER_CLOSE;
  }
  s.End(&code);
  return finish(result, code);
}

// Picks the first name not in the list among def_name, a number of at least three digits, a dot
// and ident: with "MENU" and "mep" it tries MENU000.mep, MENU001.mep and so on.
int File_LS_Get_FileName(char* name_out, const char* def_name, const char* ident,
                         const zb410q_filelist_tbl* list) {
  name_out[0] = 0;
  std::unordered_set<std::string_view> used;
  // Only the first FLS_LIST_SLOTS names are looked at.
  uint32_t n = list->ulFileListNum < uint32_t(FLS_LIST_SLOTS) ? list->ulFileListNum : FLS_LIST_SLOTS;
  used.reserve(n);
  for (uint32_t i = 0; i < n; ++i)
    used.insert(std::string_view(list->cFileName[i], strnlen(list->cFileName[i], 246)));
  char buf[600];
  // Tries FLS_MAX_ENTRIES + 1 numbers, one more than the list can hold, so a full list still
  // leaves a free number.
  for (long k = 0; k <= FLS_MAX_ENTRIES; ++k) {
    int len = snprintf(buf, sizeof buf, "%s%03ld.%s", def_name, k, ident);
    if (len < 0 || len > FLS_NAME_MAX) return 1;
    if (!used.count(std::string_view(buf, size_t(len)))) {
      memcpy(name_out, buf, size_t(len) + 1);
      return 0;
    }
  }
  return 1;
}

int File_LS_Save_ProvideFunc(uint8_t* result, const char* name, const void* data, size_t length,
                             zb410q_file_ls_info_tbl* t, const struct timespec* mtime) {
  if (!check_name(name, OP_SAVE)) return finish(result, FLS_BAD_NAME);
  uint8_t code = FLS_OK;
  Session s(t, OP_SAVE);
  if (!s.Begin(&code)) return finish(result, code);
  std::string folder = s.Folder();
  int dfd = open_folder(folder, true, OP_SAVE);
  if (dfd < 0) {
    code = FLS_FOLDER;
    s.End(&code);
    return finish(result, code);
  }

  // Entries already in the folder.
  {
    // A duplicate is handed to fdopendir because closedir closes the descriptor it owns, and dfd
    // is still needed for the rename.
    int cfd = dup(dfd);
    DIR* d = cfd >= 0 ? fdopendir(cfd) : nullptr;
    long count = 0;
    bool exists = false;
    if (d) {
      while (struct dirent* e = readdir(d)) {
        // Temporary files are not counted; hidden names and subfolders are counted.
        if (is_dot(e->d_name) || sweep_tmp(dfd, e->d_name)) continue;
        if (strcmp(e->d_name, name) == 0) exists = true;
        ++count;
      }
      closedir(d);
    } else if (cfd >= 0) {
      close(cfd);
    }
    // Refused only when the folder already holds more than the limit.
    if (!exists && count > FLS_MAX_ENTRIES) {
      log_arg(OP_SAVE, 4, "entries");
      close(dfd);
      code = FLS_TOO_MANY;
      s.End(&code);
      return finish(result, code);
    }
  }

  std::string tmp = folder + kTmpPrefix + "XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    log_sys(OP_SAVE, 6, e);
    close(dfd);
    code = (e == ENOSPC || e == EDQUOT) ? FLS_DISK_FULL : FLS_OPEN;
    s.End(&code);
    return finish(result, code);
  }
  // mkostemp creates the file with mode 0600; the saved file gets 0644.
  fchmod(fd, 0644);

  // Free space, as the card reports it (or as a test pretends).
  long fake_free = g_free_bytes.load();
  unsigned long long avail = 0;
  struct statvfs vfs;
  if (fake_free >= 0) avail = (unsigned long long)fake_free;
  else if (fstatvfs(fd, &vfs) == 0) avail = (unsigned long long)vfs.f_bavail * vfs.f_frsize;
  else avail = ~0ull;
  // A file as large as the free space is refused too; a zero-length save always goes ahead.
  if (length > 0 && length >= avail) code = FLS_DISK_FULL;

  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  long budget = g_fail_after.load();
  while (code == FLS_OK && done < length) {
    size_t want = length - done;
    if (budget >= 0) {
      // With a budget of 100 and 250 bytes to write, the first write is capped at 100, and the
      // next turn finds 0 bytes left and reports disk full.
      size_t left = done < size_t(budget) ? size_t(budget) - done : 0;
      if (left == 0) {
        code = FLS_DISK_FULL;
        break;
      }
      if (want > left) want = left;
    }
    ssize_t n = write(fd, p + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) code = FLS_DISK_FULL;
    else if (n <= 0) code = FLS_SHORT;
    else done += size_t(n);
  }
  // Data is synced before the rename, so the final name never points at unwritten data.
  if (code == FLS_OK && fsync(fd) != 0)
    code = (errno == ENOSPC || errno == EDQUOT) ? FLS_DISK_FULL : FLS_SHORT;
  struct stat st;
  if (code == FLS_OK && (fstat(fd, &st) != 0 || size_t(st.st_size) != length)) code = FLS_SHORT;
  if (close(fd) != 0 && code == FLS_OK) code = FLS_CLOSE;
  // The temporary name is passed without its folder prefix because renameat works relative to dfd;
  // an existing file of that name is replaced in one step.
  if (code == FLS_OK && renameat(dfd, tmp.c_str() + folder.size(), dfd, name) != 0) {
    log_sys(OP_SAVE, 8, errno);
    code = FLS_OPEN;
  }
  if (code != FLS_OK) {
    log_arg(OP_SAVE, 7, code == FLS_DISK_FULL ? "disk full" : "write");
    // On any failure the temporary file is removed, and an existing file under the name is left as
    // it was.
    unlinkat(dfd, tmp.c_str() + folder.size(), 0);
  } else {
    if (mtime) {
      // Both the access time and the modification time are set to *mtime.
      struct timespec ts[2] = {*mtime, *mtime};
      if (utimensat(dfd, name, ts, AT_SYMLINK_NOFOLLOW) != 0) log_sys(OP_SAVE, 9, errno);
    }
    // Syncing the folder makes the rename durable; its result does not change the code.
    fsync(dfd);
  }
  if (close(dfd) != 0 && code == FLS_OK) code = FLS_FOLDER_CLOSE;
  s.End(&code);
  return finish(result, code);
}

namespace {
// Common frame of load, check and delete: name check, card, folder; then
// work(dfd) returns its code.
template <class F>
int with_folder(uint8_t* result, const char* name, zb410q_file_ls_info_tbl* t, F&& work) {
  if (!check_name(name, OP_LOAD)) return finish(result, FLS_BAD_NAME);
  uint8_t code = FLS_OK;
  Session s(t, OP_LOAD);
  if (!s.Begin(&code)) return finish(result, code);
  int dfd = open_folder(s.Folder(), false, OP_LOAD);
  if (dfd < 0) {
    code = FLS_FOLDER;
    s.End(&code);
    return finish(result, code);
  }
  code = work(dfd);
  if (close(dfd) != 0 && code == FLS_OK) code = FLS_FOLDER_CLOSE;
  s.End(&code);
  return finish(result, code);
}

// Reads the file: at most cap bytes (exact: exactly cap bytes).
uint8_t read_file(int dfd, const char* name, void* buf, size_t cap, size_t* length, bool exact) {
  // Non-blocking so that a FIFO or device named like a file cannot stop the
  // caller; anything but a plain file is refused below.
  int fd = openat(dfd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // A missing file is not logged but still gives FLS_OPEN.
    if (errno != ENOENT) log_sys(OP_LOAD, 5, errno);
    return FLS_OPEN;
  }
  struct stat st;
  uint8_t code = FLS_OK;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) code = FLS_OPEN;
  // In exact mode cap bytes are read whatever the file size, so a shorter file ends with
  // FLS_SHORT. Otherwise a file larger than cap is refused before any read.
  size_t want = exact ? cap : size_t(st.st_size);
  if (code == FLS_OK && !exact && size_t(st.st_size) > cap) code = FLS_SHORT;
  size_t done = 0;
  while (code == FLS_OK && done < want) {
    ssize_t n = read(fd, static_cast<char*>(buf) + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 bytes before want is reached means the file ended early.
    if (n <= 0) code = FLS_SHORT;
    else done += size_t(n);
  }
  if (close(fd) != 0 && code == FLS_OK) code = FLS_CLOSE;
  // *length is 0 on any failure, never a partial count.
  if (length) *length = code == FLS_OK ? done : 0;
  if (code != FLS_OK) log_arg(OP_LOAD, 6, "read");
  return code;
}

uint8_t exists(int dfd, const char* name) {
  // The file is only opened and closed; nothing is read.
  int fd = openat(dfd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return FLS_OPEN;
  return close(fd) == 0 ? FLS_OK : FLS_CLOSE;
}
}  // namespace

int File_LS_Load_Func(uint8_t* result, size_t bufsize, const char* name, void* buf, size_t* length,
                      zb410q_file_ls_info_tbl* t) {
  if (length) *length = 0;
  return with_folder(result, name, t,
                     [&](int dfd) { return read_file(dfd, name, buf, bufsize, length, false); });
}

int File_LS_Load_ProvideFunc(uint8_t* result, const char* name, void* buf, size_t length,
                             zb410q_file_ls_info_tbl* t) {
  return with_folder(result, name, t,
                     [&](int dfd) { return read_file(dfd, name, buf, length, nullptr, true); });
}

// Existence check only; the buffer and size arguments are ignored.
int File_LS_Load_ProvideFunc_1(uint8_t* result, const char* name, void*, size_t,
                               zb410q_file_ls_info_tbl* t) {
  return with_folder(result, name, t, [&](int dfd) { return exists(dfd, name); });
}

int File_LS_Load_Func_1(uint8_t* result, size_t, const char* name, void*, size_t*,
                        zb410q_file_ls_info_tbl* t) {
  return with_folder(result, name, t, [&](int dfd) { return exists(dfd, name); });
}

int File_LS_Del(uint8_t* result, int, const char* name, int, zb410q_file_ls_info_tbl* t) {
  return with_folder(result, name, t, [&](int dfd) -> uint8_t {
    // Retried up to 10 more times, 100 ms apart, while the file is busy.
    for (int i = 0; i <= 10; ++i) {
      if (unlinkat(dfd, name, 0) == 0) return FLS_OK;
      int e = errno;
      if (e != EBUSY && e != EINTR && e != EAGAIN) {
        // ENOENT is not logged, yet it still returns FLS_OPEN.
        if (e != ENOENT) log_sys(OP_LOAD, 7, e);
        return FLS_OPEN;
      }
      if (i < 10) sleep_ms(100);
    }
    return FLS_OPEN;
  });
}
