// logbook convert [--call CALL] IN OUT
//                          read a log (ADIF .adi/.adif, text .txt, CSV .csv,
//                          Cabrillo .CabrilloLog/.log/.cbr, or a
//                          LogBookInit.ini) and write it in the format of
//                          OUT's extension (any case)
// logbook show FILE        print the records of a log, one a line
//
// The same code as the unit: at most 5000 records, files written atomically.
// What a conversion cannot keep is said on standard error, one line per kind
// of loss with the number of records affected.  Exit status: 0 converted
// (possibly with warnings), 1 error, 2 usage, 3 written but records after the
// 5000th left out.
#include <getopt.h>
#include <libgen.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctrlmain/cardfile/File_LS.h"
#include "ctrlmain/logbook/LogConvert.h"
#include "ctrlmain/logbook/LogFormat.h"
#include "ctrlmain/logbook/LogIni.h"

namespace {

// Local format code for the unit's .ini list, which this file decodes and encodes itself instead
// of going through LogBook_Import or Convert_Save.
constexpr int FMT_INI = 100;

// Exit status when the output was written but the input held more records than the limit.
constexpr int RC_TRUNCATED = 3;

int usage(FILE* to, int rc) {
  fprintf(to,
          "usage: logbook convert [--call CALL] IN OUT\n"
          "       logbook show FILE\n"
          "       logbook --help\n"
          "formats by extension (any case): .adi .adif (ADIF), .txt (text), .csv (CSV),\n"
          "  .CabrilloLog .log .cbr (Cabrillo), .ini (the unit's LogBookInit.ini)\n"
          "  -c, --call CALL   own call sign for records that have none (Cabrillo needs one)\n"
          "  -h, --help        this text\n"
          "exit status: 0 done (warnings on stderr), 1 error, 2 usage, 3 records after the\n"
          "  5000th left out\n");
  return rc;
}

// The extension comes from the base name, so a dot in a directory does not count. Example:
// "a.v2/LOG" has no extension and gives FMT_UNKNOWN, while "x.ADIF" gives FMT_ADIF.
int format_of(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  size_t dot = base.find_last_of('.');
  if (dot == std::string::npos) return FMT_UNKNOWN;
  std::string ext = base.substr(dot + 1);
  for (char& c : ext) c = char(tolower(static_cast<unsigned char>(c)));
  if (ext == "ini") return FMT_INI;
  if (ext == "adi" || ext == "adif") return FMT_ADIF;
  if (ext == "txt") return FMT_TEXT;
  if (ext == "csv") return FMT_CSV;
  if (ext == "cabrillolog" || ext == "log" || ext == "cbr") return FMT_CABRILLO;
  return FMT_UNKNOWN;
}

// A call sign: letters, digits and '/', with a letter and a digit.
bool valid_call(const std::string& c) {
  // A call must be 3 to 10 characters with at least one letter and one digit. "W1AW" passes; "ABC"
  // and "W-1A" fail.
  if (c.size() < 3 || c.size() > 10) return false;
  bool a = false, d = false;
  for (char ch : c) {
    if (isalpha(static_cast<unsigned char>(ch))) a = true;
    else if (isdigit(static_cast<unsigned char>(ch))) d = true;
    else if (ch != '/') return false;
  }
  return a && d;
}

// Singular "record" only when n is 1.
void warn(const std::string& path, uint32_t n, const char* what) {
  fprintf(stderr, "logbook: %s: warning: %u record%s: %s\n", path.c_str(), unsigned(n),
          n == 1 ? "" : "s", what);
}

// Folder table for the directory of path (internal memory, never mounted).
bool table_for(const std::string& path, zb410q_file_ls_info_tbl* t, std::string* name) {
  // A path with no slash uses "." as the directory; a slash at the start uses "/". Example:
  // "/x.adi" gives dir "/" and name "x.adi".
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Callers report any failure here as a path that is too long.
  return File_LS_MakeFileInfoTbl(0, "/", "Log", "adi", "", "", "", t, dir.c_str()) == 0;
}

// Unknown codes fall back to "failed".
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

bool read_log(const std::string& path, zb410q_rog_list_tbl* l, LogImportNote* note = nullptr) {
  int fmt = format_of(path);
  if (fmt == FMT_UNKNOWN) {
    fprintf(stderr, "logbook: %s: unknown extension (adi, txt, csv, CabrilloLog, log, cbr or ini)\n",
            path.c_str());
    return false;
  }
  zb410q_file_ls_info_tbl t;
  std::string name;
  if (!table_for(path, &t, &name)) {
    fprintf(stderr, "logbook: %s: path too long\n", path.c_str());
    return false;
  }
  // The read buffer caps the file size: LOG_INI_MAX for .ini, LOG_LOAD_BUFFER otherwise. A larger
  // file fails the load.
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
  // A file that reads but yields no records is treated as an error, even if nothing failed during
  // the import.
  LogBook_Import(fmt, std::string_view(buf.data(), len), l, nullptr, note);
  if (l->ulCount == 0) {
    fprintf(stderr, "logbook: %s: no QSO records found\n", path.c_str());
    return false;
  }
  return true;
}

// rc stays 1 unless the save succeeds. The list is freed on every path past the allocation.
int convert(const std::string& in, const std::string& out, const std::string& call) {
  int fmt = format_of(out);
  if (fmt == FMT_UNKNOWN) {
    fprintf(stderr, "logbook: %s: unknown extension (adi, txt, csv, CabrilloLog, log, cbr or ini)\n",
            out.c_str());
    return 1;
  }
  zb410q_rog_list_tbl* l = LogBook_AllocList();
  if (!l) {
    fprintf(stderr, "logbook: out of memory\n");
    return 1;
  }
  LogImportNote note;
  int rc = 1;
  if (read_log(in, l, &note)) {
    zb410_rog_summary_tbl hdr{};
    // --call goes into the header and also fills each record that has no own call sign, limited to
    // 10 characters.
    if (!call.empty()) {
      sidecar::copy_field(hdr.cCallSign, sizeof hdr.cCallSign, call.c_str());
      for (uint32_t i = 0; i < l->ulCount; ++i)
        if (FieldView(l->stRecord[i].SelfCallSign).empty())
          LogBook_SetText(l->stRecord[i].SelfCallSign, sizeof l->stRecord[i].SelfCallSign, 10, call);
    }
    // Seconds: kept by the text and CSV formats only.
    if (fmt == FMT_ADIF || fmt == FMT_CABRILLO)
      for (uint32_t i = 0; i < l->ulCount; ++i)
        if (l->stRecord[i].StartTime[2] || l->stRecord[i].EndTime[2]) note.records[LOSS_SECONDS]++;
    // A Cabrillo QSO line needs an own call from the log or the header, so without one nothing is
    // written.
    zb410q_file_ls_info_tbl t;
    std::string name;
    if (fmt == FMT_CABRILLO && LogBook_CabrilloOwnCall(*l, &hdr).empty()) {
      fprintf(stderr, "logbook: %s: no own call sign in the log (a Cabrillo QSO line needs one): give --call CALL\n",
              in.c_str());
    } else if (!table_for(out, &t, &name)) {
      fprintf(stderr, "logbook: %s: path too long\n", out.c_str());
    } else {
      uint8_t code = FLS_OK;
      int r;
      // The .ini list is encoded into an image and saved directly; every other format is written
      // through Convert_Save.
      if (fmt == FMT_INI) {
        std::vector<uint8_t> img = LogBook_Ini_Encode(*l);
        r = File_LS_Save_ProvideFunc(&code, name.c_str(), img.data(), img.size(), &t);
      } else {
        r = Convert_Save(&code, fmt, l, &hdr, &t, name.c_str());
      }
      if (r != 0) {
        fprintf(stderr, "logbook: %s: %s\n", out.c_str(), code_text(code));
      } else {
        // Warnings are printed only once the file is written: one line per loss kind with its
        // record count, and one per unkept field name.
        rc = 0;
        for (int k = 0; k < LOSS_KINDS; ++k)
          if (note.records[k]) warn(in, note.records[k], LogBook_LossText(LogLoss(k)));
        for (const auto& u : note.unkept) {
          std::string what = u.first + " not kept (the log has no field for it)";
          warn(in, u.second, what.c_str());
        }
        // Hitting the record limit changes the exit status to 3 even though the output exists.
        if (note.records[LOSS_OVER_LIMIT]) {
          fprintf(stderr, "logbook: %s: only the first %u records were converted\n", in.c_str(),
                  unsigned(ROG_LIST_MAX));
          rc = RC_TRUNCATED;
        }
      }
    }
  }
  LogBook_FreeList(l);
  return rc;
}

// Each byte becomes two hex digits, so BCD date bytes 0x20 0x26 0x01 0x15 print as "20260115".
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
  LogImportNote note;
  if (read_log(path, l, &note)) {
    // Of the import losses, only the record limit is reported when showing a log.
    if (note.records[LOSS_OVER_LIMIT]) warn(path, note.records[LOSS_OVER_LIMIT], LogBook_LossText(LOSS_OVER_LIMIT));
    for (uint32_t i = 0; i < l->ulCount; ++i) {
      const zb410q_rog_record& r = l->stRecord[i];
      // Each text field prints with a precision equal to its FieldView length, so only the field's
      // content is printed from its fixed-size array.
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
  static const struct option kOpts[] = {
      {"call", required_argument, nullptr, 'c'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  std::string call;
  // Turning off getopt's own messages lets the default case report unknown options in this tool's
  // format.
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, "c:h", kOpts, nullptr)) != -1) {
    switch (c) {
      case 'c':
        call = optarg;
        // The call is upper-cased before validation and before use in the records.
        for (char& ch : call) ch = char(toupper(static_cast<unsigned char>(ch)));
        if (!valid_call(call)) {
          fprintf(stderr, "logbook: --call %s: not a call sign (3-10 letters, digits or /)\n", optarg);
          return usage(stderr, 2);
        }
        break;
      case 'h': return usage(stdout, 0);
      default:
        // argv[optind - 1] is the argument getopt_long just rejected.
        fprintf(stderr, "logbook: unknown option or missing value: %s\n", argv[optind - 1]);
        return usage(stderr, 2);
    }
  }
  int n = argc - optind;
  char** a = argv + optind;
  if (n == 3 && strcmp(a[0], "convert") == 0) return convert(a[1], a[2], call);
  // "show" takes no --call; giving one falls through to the usage text.
  if (n == 2 && strcmp(a[0], "show") == 0 && call.empty()) return show(a[1]);
  return usage(stderr, 2);
}
