/*
 * Imports the six reference text files from the card into table images and writes them into the
 * working directory, recording every failure for display. DbUpdate_Import_Card loads the platform
 * settings, opens the card and points the error file at the card root before calling
 * DbUpdate_Import_Files. That function resets the run's log state, allocates one image buffer and,
 * for each file present, reads it, parses it with DbUpdate_Parse and writes the resulting table.
 * Each failure adds a line to the error file and the run's lines, plus a detail string. Per-group
 * statuses in the run decide the popup text that SystemFile_Update_PopupText returns.
 */
#include "ctrlmain/refdb/DbImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/Event.h"
#include "common/Log.h"
#include "common/Retry.h"
#include "common/System_File.h"
#include "ctrlmain/refdb/RefTables.h"
#include "platform/CardVolume.h"
#include "platform/PlatformConf.h"

// Position gives the file number used by kTarget and DbUpdate_Group: the first three belong to the
// entity-list group, the rest to the city-list group.
const char* const cDbUpdateFileName[DB_FILE_COUNT] = {
    "HXA_PREFIX.txt", "HXA_ENTITY.txt", "HXA_GLNO.txt",
    "HXA_COUNTRY.txt", "HXA_COUNTRY_COUNTY.txt", "HXA_COUNTRY_CITY.txt",
};
// Indexed by message code 0..9; SystemFile_Update_Logging turns any other code into DBMSG_ERROR9.
const char* const cDbUpdateLogMesTbl[10] = {
    "Memory allocate error.", "Current pass error.", "Error2.", "Data exceeds.", "Data does not exist.",
    "Write error.", "Zone No. invalid.", "Country data exceeds.", "Write error.(Earth_Zone_Vs_Country_File)",
    "Error9.",
};
// Indexed by group; entry 0 is empty.
const char* const cUpdateLogTitle[3] = {"", "ENTITY LIST UPDATE ERR", "CITY LIST UPDATE ERR"};

std::atomic<uint8_t> ucUpdateKindSts[3];
std::atomic<uint8_t> ucAreaA_AutoUpdateSts{0};
std::atomic<uint16_t> usAutoUpdateDispCnt{0};

namespace {

// Log positions: the controller's task id, pos0 0x22 (import).
constexpr uint8_t TID_IMPORT = TID_CTRL, POS0_IMPORT = 0x22;

struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

// Appends one line (LF added) to the error file; the line is kept in the run
// either way so callers can show it.
void append_line(DbUpdateRun* run, const std::string& text) {
  // The line is stored before the error file is opened, so it is kept even when there is no
  // err_dir or the write fails.
  run->lines.push_back(text);
  if (run->err_dir.empty()) return;
  std::string path = run->err_dir + "/" + DB_UPDATE_ERR_FILE;
  // O_APPEND makes each call add to the end; the file is created when absent.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log_Errno(TID_IMPORT, POS0_IMPORT, 1, 0, errno);
    return;
  }
  std::string line = text + "\n";
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 is reported as ENOSPC and ends the loop instead of repeating forever.
    if (n <= 0) {
      Log_Errno(TID_IMPORT, POS0_IMPORT, 1, 1, n < 0 ? errno : ENOSPC);
      break;
    }
    done += size_t(n);
  }
  close(fd);
}

// Reads a whole card file; false with a message code (and a reason for a
// person) when it cannot.  Only regular files are read: a FIFO or device
// named like a card file would block the start, a symbolic link could point
// anywhere.
bool read_file(const std::string& path, std::string* out, int* code, bool* missing, std::string* why) {
  *missing = false;
  // O_NONBLOCK keeps a FIFO from blocking the open and O_NOFOLLOW makes a symbolic link fail with
  // ELOOP; only ENOENT counts as missing.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    *code = DBMSG_ERROR9;
    *why = errno == ELOOP ? "a symbolic link, not read" : strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *code = DBMSG_ERROR9;
    *why = "not a regular file";
    return false;
  }
  // The reason text shows the limit in whole megabytes, rounded down.
  if (size_t(st.st_size) > DB_FILE_MAX_BYTES) {
    close(fd);
    *code = DBMSG_EXCEEDS;
    *why = "larger than " + std::to_string(DB_FILE_MAX_BYTES >> 20) + " MB";
    return false;
  }
  out->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = strerror(errno);
      close(fd);
      *code = DBMSG_ERROR9;
      return false;
    }
    if (n == 0) break;
    // The limit is checked again while reading because the file can grow after fstat.
    if (out->size() + size_t(n) > DB_FILE_MAX_BYTES) {
      close(fd);
      *code = DBMSG_EXCEEDS;
      *why = "larger than " + std::to_string(DB_FILE_MAX_BYTES >> 20) + " MB";
      return false;
    }
    out->append(buf, size_t(n));
  }
  close(fd);
  return true;
}

const RefTableId kTarget[DB_FILE_COUNT] = {REF_PREFIX, REF_ENTITY, REF_GL, REF_COUNTRY, REF_COUNTY, REF_CITY};

}  // namespace

// Files 0 to 2 are group 1 and files 3 up to DB_FILE_COUNT - 1 are group 2; group picks both the
// title and the status slot.
int DbUpdate_Group(int fileno) { return fileno >= 0 && fileno < 3 ? 1 : (fileno < DB_FILE_COUNT ? 2 : 0); }

void SystemFile_Update_LogInit(DbUpdateRun* run) {
  if (!run->err_dir.empty()) {
    std::string path = run->err_dir + "/" + DB_UPDATE_ERR_FILE;
    // A missing error file is normal. Any other unlink failure is only logged, and new lines are
    // then appended to the old file.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) Log_Errno(TID_IMPORT, POS0_IMPORT, 2, 0, errno);
  }
  // Reset so the first message of the run writes the date, and each group's title, again.
  run->date_written = false;
  for (bool& b : run->title_written) b = false;
}

void SystemFile_Update_Logging(DbUpdateRun* run, int fileno, int code) {
  // Keeps the code inside the 10-entry message table.
  if (code < 0 || code > 9) code = DBMSG_ERROR9;
  if (!run->date_written) {
    run->date_written = true;
    time_t now = time(nullptr);
    struct tm tm;
    // Left as the zero date when localtime_r fails.
    char date[40] = "0000/00/00 00:00:00";
    if (localtime_r(&now, &tm))
      snprintf(date, sizeof date, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
               tm.tm_hour, tm.tm_min, tm.tm_sec);
    append_line(run, date);
  }
  // A message with no file number is written bare, with no file name and no group title.
  if (fileno < 0 || fileno >= DB_FILE_COUNT) {
    append_line(run, cDbUpdateLogMesTbl[code]);
    return;
  }
  int g = DbUpdate_Group(fileno);
  if (!run->title_written[g]) {
    run->title_written[g] = true;
    append_line(run, cUpdateLogTitle[g]);
  }
  append_line(run, std::string(cDbUpdateFileName[fileno]) + " " + cDbUpdateLogMesTbl[code]);
}

int SystemFile_Update_File(DbUpdateRun* run, int fileno, const char* workdir, uint8_t* image, const char* text,
                           size_t len) {
  if (fileno < 0 || fileno >= DB_FILE_COUNT) return 0;
  // Parse fills this earth-zone image alongside image; only file 3 writes it.
  uint8_t ez[RefFileSize(sizeof(earth_zone_vs_country_tbl))];
  int line = 0;
  int code = DbUpdate_Parse(fileno, text, len, image, ez, &line);
  if (code != DBMSG_NONE) {
    SystemFile_Update_Logging(run, fileno, code);
    std::string where = cDbUpdateFileName[fileno];
    // The line number is added only when the parse reported one.
    if (line > 0) where += " line " + std::to_string(line);
    run->details.push_back(where + ": " + cDbUpdateLogMesTbl[code]);
    return 0;
  }
  // Writing happens only after a clean parse, so a bad file leaves its table in workdir as it was.
  if (Ref_File_Write(workdir, kTarget[fileno], image) != 0) {
    SystemFile_Update_Logging(run, fileno, DBMSG_WRITE);
    run->details.push_back(std::string(cDbUpdateFileName[fileno]) + ": cannot write " + kRefTables[kTarget[fileno]].file +
                           " in " + workdir + " (" + cDbUpdateLogMesTbl[DBMSG_WRITE] + ")");
    return 0;
  }
  // If the country table is written but the earth-zone table is not, the country table is already
  // replaced and the file still counts as failed.
  if (fileno == 3 && Ref_File_Write(workdir, REF_EARTH_ZONE_VS_COUNTRY, ez) != 0) {
    SystemFile_Update_Logging(run, fileno, DBMSG_WRITE_EZ);
    run->details.push_back(std::string(cDbUpdateFileName[fileno]) + ": " + cDbUpdateLogMesTbl[DBMSG_WRITE_EZ]);
    return 0;
  }
  return 1;
}

// Fixed file numbers 0 to 5, in the order of cDbUpdateFileName.
int SystemFile_Update_Prefix(DbUpdateRun* r, const char* w, uint8_t* img, const char* t, size_t n) { return SystemFile_Update_File(r, 0, w, img, t, n); }
int SystemFile_Update_Entity(DbUpdateRun* r, const char* w, uint8_t* img, const char* t, size_t n) { return SystemFile_Update_File(r, 1, w, img, t, n); }
int SystemFile_Update_GLNO(DbUpdateRun* r, const char* w, uint8_t* img, const char* t, size_t n) { return SystemFile_Update_File(r, 2, w, img, t, n); }
int SystemFile_Update_Country(DbUpdateRun* r, const char* w, uint8_t* img, const char* t, size_t n) { return SystemFile_Update_File(r, 3, w, img, t, n); }
int SystemFile_Update_County(DbUpdateRun* r, const char* w, uint8_t* img, const char* t, size_t n) { return SystemFile_Update_File(r, 4, w, img, t, n); }
int SystemFile_Update_City(DbUpdateRun* r, const char* w, uint8_t* img, const char* t, size_t n) { return SystemFile_Update_File(r, 5, w, img, t, n); }

void DbUpdate_Import_Files(DbUpdateRun* run, const char* card_root, const char* workdir) {
  // Group 0 is set at once, while groups 1 and 2 stay 0 until one of their files is tried.
  run->ucUpdateKindSts[0] = 1;
  run->ucUpdateKindSts[1] = run->ucUpdateKindSts[2] = 0;
  run->popup = 0;
  SystemFile_Update_LogInit(run);
  // Returns before any file is read, so both groups stay 0 and there is no popup.
  if (!workdir || !*workdir) {
    SystemFile_Update_Logging(run, -1, DBMSG_CWD);
    return;
  }
  // One image buffer as large as the largest target, header filled once.
  void* p = nullptr;
  // One zeroed buffer sized for the largest target is reused for all six files, and text is reused
  // the same way.
  if (!Retry_Alloc([&] { return (p = calloc(1, REF_IMAGE_MAX)) != nullptr; })) {
    Log_Errno(TID_IMPORT, POS0_IMPORT, 3, 0, ENOMEM);
    SystemFile_Update_Logging(run, -1, DBMSG_ALLOC);
    return;
  }
  std::unique_ptr<uint8_t, FreeDeleter> image(static_cast<uint8_t*>(p));
  File_header_Create(image.get());
  std::string text;
  for (int f = 0; f < DB_FILE_COUNT; ++f) {
    std::string path = std::string(card_root) + "/" + cDbUpdateFileName[f];
    int code = DBMSG_NONE;
    bool missing = false;
    int ok = 0;
    std::string why;
    if (read_file(path, &text, &code, &missing, &why)) {
      ok = SystemFile_Update_File(run, f, workdir, image.get(), text.data(), text.size());
    } else if (missing) {
      // A missing file leaves its group status and popup unchanged, so a card with none of the
      // files shows no popup.
      continue;  // not on the card: nothing to do, no message
    } else {
      SystemFile_Update_Logging(run, f, code);
      run->details.push_back(std::string(cDbUpdateFileName[f]) + ": " + why + " (" + cDbUpdateLogMesTbl[code] + ")");
    }
    int g = DbUpdate_Group(f);
    // Status 2 sticks: if ENTITY succeeds and GLNO fails, group 1 ends at 2 whatever the order.
    if (ok && run->ucUpdateKindSts[g] != 2) run->ucUpdateKindSts[g] = 1;
    else if (!ok) run->ucUpdateKindSts[g] = 2;
    run->popup = 1;
  }
}

bool DbUpdate_Import_Card(const char* workdir, DbUpdateRun* run) {
  run->ucUpdateKindSts[0] = 1;
  run->ucUpdateKindSts[1] = run->ucUpdateKindSts[2] = 0;
  run->popup = 0;
  PlatformConf conf;
  // A null workdir reads settings from "." but then reaches DbUpdate_Import_Files as null, which
  // logs DBMSG_CWD.
  if (!conf.Load(workdir ? workdir : ".")) {
    Log_Sw(TID_IMPORT, POS0_IMPORT, 4, 0, LOG_ID_FOLLOW, "conf");
    return false;
  }
  CardVolume vol(conf);
  CardSession card(vol);  // released on every path
  if (card.result() != CardVolume::OK) return false;
  // The error file goes to the card root.
  run->err_dir = card.root();
  // True even when files fail; the failures are in run.
  DbUpdate_Import_Files(run, card.root().c_str(), workdir);
  return true;
}

const char* SystemFile_Update_PopupText(int group, uint8_t status) {
  static const char* const kMes[3][2] = {
      {"UPDATE", "UPDATE"},
      {"ENTITY LIST COMPLETED", "ENTITY LIST ERROR"},
      {"CITY LIST COMPLETED", "CITY LIST ERROR"},
  };
  // Status 0 gives no text, 2 the error text, and any other value the completed text.
  if (group < 0 || group > 2 || status == 0) return nullptr;
  return kMes[group][status == 2 ? 1 : 0];
}

void SystemFile_Update_DispStart() {
  // Acts only from state 1: it sets the count to 5 and moves to state 2, so repeated calls do not
  // restart the count.
  if (ucAreaA_AutoUpdateSts.load() != 1) return;
  usAutoUpdateDispCnt = 5;
  ucAreaA_AutoUpdateSts = 2;
}
