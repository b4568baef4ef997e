// logbook convert IN OUT   read a log (ADIF .adi, text .txt, CSV .csv,
//                          Cabrillo .CabrilloLog, or a LogBookInit.ini) and
//                          write it in the format of OUT's extension
// logbook show FILE        print the records of a log, one a line
//
// The same code as the unit: formats by extension (case matters), at most
// 5000 records, files written atomically.  Errors go to standard error and
// the exit status is non-zero.
#include <libgen.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctrlmain/cardfile/File_LS.h"
#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logbook/LogFormat.h"
#include "ctrlmain/logbook/LogIni.h"

namespace {

constexpr int FMT_INI = 100;

int usage() {
  fprintf(stderr,
          "usage: logbook convert IN OUT\n"
          "       logbook show FILE\n"
          "formats by extension: .adi (ADIF), .txt (text), .csv (CSV), .CabrilloLog (Cabrillo),\n"
          "                      .ini (the unit's LogBookInit.ini)\n");
  return 2;
}

int format_of(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && base.substr(dot + 1) == "ini") return FMT_INI;
  return LogBook_FormatFromName(base.c_str());
}

// Folder table for the directory of path (internal memory, never mounted).
bool table_for(const std::string& path, zb410q_file_ls_info_tbl* t, std::string* name) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  return File_LS_MakeFileInfoTbl(0, "/", "Log", "adi", "", "", "", t, dir.c_str()) == 0;
}

const char* code_text(uint8_t code) {
  switch (code) {
    case FLS_TOO_MANY: return "folder holds too many files";
    case FLS_DISK_FULL: return "disk full";
    case FLS_BAD_NAME: return "invalid file name";
    case FLS_SHORT: return "file too large or short read/write";
    case FLS_OPEN: return "cannot open the file";
    case FLS_CLOSE: return "cannot close the file";
    case FLS_FOLDER: return "cannot open the folder";
    case FLS_FOLDER_CLOSE: return "cannot close the folder";
    default: return "failed";
  }
}

bool read_log(const std::string& path, zb410q_rog_list_tbl* l) {
  int fmt = format_of(path);
  if (fmt == FMT_UNKNOWN) {
    fprintf(stderr, "logbook: %s: unknown extension (adi, txt, csv, CabrilloLog or ini)\n", path.c_str());
    return false;
  }
  zb410q_file_ls_info_tbl t;
  std::string name;
  if (!table_for(path, &t, &name)) {
    fprintf(stderr, "logbook: %s: path too long\n", path.c_str());
    return false;
  }
  size_t cap = fmt == FMT_INI ? LOG_INI_MAX : LOG_LOAD_BUFFER;
  std::vector<char> buf(cap);
  size_t len = 0;
  uint8_t code;
  if (File_LS_Load_Func(&code, cap, name.c_str(), buf.data(), &len, &t) != 0) {
    fprintf(stderr, "logbook: %s: %s\n", path.c_str(), code_text(code));
    return false;
  }
  if (fmt == FMT_INI) {
    if (!LogBook_Ini_Decode(reinterpret_cast<const uint8_t*>(buf.data()), len, l)) {
      fprintf(stderr, "logbook: %s: not a valid LogBookInit.ini (count does not match the size)\n",
              path.c_str());
      return false;
    }
    return true;
  }
  LogBook_Import(fmt, std::string_view(buf.data(), len), l);
  if (l->ulCount == 0) {
    fprintf(stderr, "logbook: %s: no QSO records found\n", path.c_str());
    return false;
  }
  return true;
}

int convert(const std::string& in, const std::string& out) {
  int fmt = format_of(out);
  if (fmt == FMT_UNKNOWN) {
    fprintf(stderr, "logbook: %s: unknown extension (adi, txt, csv, CabrilloLog or ini)\n", out.c_str());
    return 1;
  }
  zb410q_rog_list_tbl* l = LogBook_AllocList();
  if (!l) {
    fprintf(stderr, "logbook: out of memory\n");
    return 1;
  }
  int rc = 1;
  if (read_log(in, l)) {
    zb410q_file_ls_info_tbl t;
    std::string name;
    if (!table_for(out, &t, &name)) {
      fprintf(stderr, "logbook: %s: path too long\n", out.c_str());
    } else {
      uint8_t code = FLS_OK;
      int r;
      if (fmt == FMT_INI) {
        std::vector<uint8_t> img = LogBook_Ini_Encode(*l);
        r = File_LS_Save_ProvideFunc(&code, name.c_str(), img.data(), img.size(), &t);
      } else {
        r = Convert_Save(&code, fmt, l, nullptr, &t, name.c_str());
      }
      if (r != 0) fprintf(stderr, "logbook: %s: %s\n", out.c_str(), code_text(code));
      else rc = 0;
    }
  }
  LogBook_FreeList(l);
  return rc;
}

std::string bcd(const uint8_t* b, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(buf, sizeof buf, "%02x", b[i]);
    s += buf;
  }
  return s;
}

int show(const std::string& path) {
  zb410q_rog_list_tbl* l = LogBook_AllocList();
  if (!l) return 1;
  int rc = 1;
  if (read_log(path, l)) {
    for (uint32_t i = 0; i < l->ulCount; ++i) {
      const zb410q_rog_record& r = l->stRecord[i];
      printf("%4u %s %s %-6.*s %-5.*s %-6.*s %-10.*s %3u %3u %-10.*s %.*s\n", i + 1,
             bcd(r.EndDate, 4).c_str(), bcd(r.EndTime, 3).c_str(), int(FieldView(r.Freq).size()),
             r.Freq, int(FieldView(r.Band).size()), r.Band, int(FieldView(r.Mode).size()), r.Mode,
             int(FieldView(r.OtherCallSign).size()), r.OtherCallSign, unsigned(r.OtherRST),
             unsigned(r.SelfRST), int(FieldView(r.LogNumCount).size()), r.LogNumCount,
             int(FieldView(r.REM).size()), r.REM);
    }
    rc = 0;
  }
  LogBook_FreeList(l);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "convert") == 0) return convert(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "show") == 0) return show(argv[2]);
  return usage();
}
