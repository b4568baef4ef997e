// Writers of the tables the card does not carry.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ctrlmain/refdb/RefDbInit.h"

#include "ctrlmain/refdb/CallLookup.h"
#include "ctrlmain/refdb/RefTables.h"

namespace {

// World zones of the country table, in zone-number order.
const char* const kEarthZones[EARTH_ZONE_MAX] = {
    "Africa", "Asia", "Europe", "North America", "Oceania", "South America",
};
// Reports offered for a QSO: phone (RS) and CW (RST).
const char* const kRst[RST_MAX] = {
    "59", "58", "57", "56", "55", "54", "53", "52", "51",
    "599", "589", "579", "569", "559", "549", "539", "529", "519",
};
// Summary selectors (our own wording, after the contest log categories).
const char* const kSumOperator[SUM_OPERATOR_MAX] = {"ALL", "SINGLE-OP", "MULTI-OP", "CHECKLOG", "SWL"};
// Each name must fit its slot with one byte to spare for the NUL, since put() cuts longer ones
// silently; "100W" is four characters in a 5-byte power slot.
const char* const kSumBand[SUM_BAND_MAX] = {"ALL", "SINGLE", "LOW", "HIGH"};
const char* const kSumPower[SUM_POWER_MAX] = {"ALL", "HIGH", "LOW", "QRP", "100W", "50W", "10W"};

// Clears the whole slot, then copies at most n - 1 characters, so the result always ends in NUL;
// "SINGLE-OP" (9 characters) fits a 12-byte slot whole.
void put(char* dst, size_t n, const char* src) {
  memset(dst, 0, n);
  memcpy(dst, src, strnlen(src, n - 1));
}

// A whole table file in memory: file_size zero bytes, the version header, then the ident copied
// into cTident without a NUL when it has eight characters ("SUMPOWER" fills all eight).
template <class T>
struct Img {
  std::vector<uint8_t> buf;
  explicit Img(RefTableId id, const char* ident) : buf(kRefTables[id].file_size, 0) {
    File_header_Create(buf.data());
    memcpy(buf.data() + HEADER_SIZE, ident, strnlen(ident, 8));
  }
  // Typed view of the table past the 68-byte header; it stays valid only while buf is not resized.
  T* t() { return reinterpret_cast<T*>(buf.data() + HEADER_SIZE); }
};

// Whole-file read of a small data file.
bool slurp(const std::string& path, std::string* out, size_t max = 1u << 20) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char b[8192];
  for (;;) {
    ssize_t n = read(fd, b, sizeof b);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return n == 0;
    }
    out->append(b, size_t(n));
    if (out->size() > max) {
      close(fd);
      return false;
    }
  }
}

// Non-empty lines of tab-separated integers; fn(index, values, count).
template <class F>
bool each_int_line(const char* text, size_t len, F fn) {
  // idx counts only non-empty lines, so blank lines between records shift no index; one trailing
  // '\r' is dropped per line.
  const char* p = text;
  const char* end = text + len;
  int idx = 0;
  while (p < end) {
    const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    const char* le = nl ? nl : end;
    std::string line(p, size_t(le - p));
    p = nl ? nl + 1 : end;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    int v[8];
    int n = 0;
    size_t pos = 0;
    // At most eight fields are read and any beyond them are ignored; an empty field, from two tabs
    // in a row or a trailing tab, fails the whole parse.
    while (n < 8) {
      size_t tab = line.find('\t', pos);
      std::string f = line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos);
      if (f.empty()) return false;
      char* e = nullptr;
      errno = 0;
      long x = strtol(f.c_str(), &e, 10);
      // strtol skips leading blanks but any trailing character, such as "12 " or "12a", is left in
      // *e and rejected; the INT range check only matters where long is wider than int.
      if (*e || errno || x < INT_MIN || x > INT_MAX) return false;
      v[n++] = int(x);
      if (tab == std::string::npos) break;
      pos = tab + 1;
    }
    // The first refused line ends the parse and the whole text counts as bad.
    if (!fn(idx++, v, n)) return false;
  }
  return true;
}

}  // namespace

// Each table is built from the arrays above; rc collects the results with OR, so a failed write
// does not stop the later tables, and any failure gives 1.
int RefDb_Write_Fixed_Tables(const char* workdir) {
  int rc = 0;
  {
    Img<earth_zone_tbl> im(REF_EARTH_ZONE, "EARTH");
    im.t()->ucEarth_Zone_Num = EARTH_ZONE_MAX;
    for (int i = 0; i < EARTH_ZONE_MAX; ++i) put(im.t()->ucEarth_Zone_Name[i], 24, kEarthZones[i]);
    rc |= Earth_Zone_File_Write(workdir, im.buf.data());
  }
  {
    Img<rst_no_tbl> im(REF_RST, "RST");
    im.t()->ucRST_No_Num = RST_MAX;
    for (int i = 0; i < RST_MAX; ++i) put(im.t()->ucRST_No[i], 4, kRst[i]);
    rc |= RST_No_File_Write(workdir, im.buf.data());
  }
  {
    Img<summary_operator_tbl> im(REF_SUM_OPERATOR, "SUMOP");
    im.t()->ucSummry_Operator_Num = SUM_OPERATOR_MAX;
    for (int i = 0; i < SUM_OPERATOR_MAX; ++i) put(im.t()->ucSummry_Operator_Name[i], 12, kSumOperator[i]);
    rc |= SummaryOperator_File_Write(workdir, im.buf.data());
  }
  {
    Img<summary_band_tbl> im(REF_SUM_BAND, "SUMBAND");
    im.t()->ucSummry_Band_Num = SUM_BAND_MAX;
    for (int i = 0; i < SUM_BAND_MAX; ++i) put(im.t()->ucSummry_Band_Name[i], 10, kSumBand[i]);
    rc |= SummaryBand_File_Write(workdir, im.buf.data());
  }
  {
    Img<summary_power_tbl> im(REF_SUM_POWER, "SUMPOWER");
    im.t()->ucSummry_Power_Num = SUM_POWER_MAX;
    for (int i = 0; i < SUM_POWER_MAX; ++i) put(im.t()->ucSummry_Power_Name[i], 5, kSumPower[i]);
    rc |= SummaryPower_File_Write(workdir, im.buf.data());
  }
  return rc ? 1 : 0;
}

// image must hold the header plus the table; only the table part is cleared and filled. A line is
// zone, latitude, longitude, map x, map y; zone 25 is stored as 0x00 0x25, and a negative latitude
// such as -3350 keeps its two's-complement bit pattern in the uint16_t.
int RefDb_Parse_Zone_File(const char* text, size_t len, bool itu, uint8_t* image) {
  auto* t = reinterpret_cast<cqz_no_tbl*>(image + HEADER_SIZE);  // same layout for ITU
  static_assert(sizeof(cqz_no_tbl) == sizeof(ituz_no_tbl));
  memset(t, 0, sizeof *t);
  memcpy(t->cTident, itu ? "ITUZ" : "CQZ", itu ? 4 : 3);
  int count = 0;
  bool ok = each_int_line(text, len, [&](int i, const int* v, int n) {
    if (i >= ZONE_MAX || n < 5 || v[0] < 0 || v[0] > 9999) return false;
    cqz_no_data& d = t->stData[i];
    Ref_Int_To_Bcd(v[0], d.ucCQZ_No);
    d.siCQZ_No_NorthLatitude = uint16_t(v[1]);
    d.siCQZ_No_EastLongitude = uint16_t(v[2]);
    d.siCQZ_No_GridPos_X = uint16_t(v[3]);
    d.siCQZ_No_GridPos_Y = uint16_t(v[4]);
    // Indices arrive consecutively and any refusal aborts, so count ends equal to the number of
    // lines stored; an empty text leaves count 0 and returns 1.
    count = i + 1;
    return true;
  });
  t->usCQZ_No_Num = uint16_t(count);
  return ok && count > 0 ? 0 : 1;
}

// A line is seconds east of UTC, then a summer-time field in which any nonzero value gives 1;
// offsets must lie within ±50400 s (14 h), so "19800\t0" stores UTC+5:30 without summer time.
int RefDb_Parse_Gmt_File(const char* text, size_t len, uint8_t* image) {
  auto* t = reinterpret_cast<gmt_offset_tbl*>(image + HEADER_SIZE);
  memset(t, 0, sizeof *t);
  memcpy(t->cTident, "GMTOFS", 6);
  int count = 0;
  bool ok = each_int_line(text, len, [&](int i, const int* v, int n) {
    if (i >= GMT_OFFSET_MAX || n < 2 || v[0] < -14 * 3600 || v[0] > 14 * 3600) return false;
    t->bOffset[i] = v[0];
    t->ucDSTflag[i] = v[1] ? 1 : 0;
    count = i + 1;
    return true;
  });
  t->ucNum = uint8_t(count);
  return ok && count > 0 ? 0 : 1;
}

// Jobs run in order and stop at the first failure, so an error on a later file leaves the earlier
// tables already written.
int RefDb_Write_Zone_Tables(const char* datadir, const char* workdir, std::string* err) {
  struct Job {
    const char* file;
    RefTableId id;
  } jobs[] = {{"REF_CQZ.txt", REF_CQZ}, {"REF_ITUZ.txt", REF_ITUZ}, {"REF_GMT_OFFSET.txt", REF_GMT_OFFSET}};
  for (const Job& j : jobs) {
    std::string text;
    std::string path = std::string(datadir) + "/" + j.file;
    if (!slurp(path, &text)) {
      if (err) *err = "cannot read " + path;
      return 1;
    }
    std::vector<uint8_t> img(kRefTables[j.id].file_size, 0);
    File_header_Create(img.data());
    int rc = j.id == REF_GMT_OFFSET ? RefDb_Parse_Gmt_File(text.data(), text.size(), img.data())
                                    : RefDb_Parse_Zone_File(text.data(), text.size(), j.id == REF_ITUZ, img.data());
    if (rc != 0) {
      if (err) *err = "bad line in " + path;
      return 1;
    }
    if (Ref_File_Write(workdir, j.id, img.data()) != 0) {
      if (err) *err = std::string("cannot write ") + kRefTables[j.id].file;
      return 1;
    }
  }
  return 0;
}

// After the import, every data file must still be readable and import groups 1 and 2 must report
// 1; then the fixed, zone and exact-call tables are written in that order, and the first failure
// returns 1.
int RefDb_Init_Workdir(const char* datadir, const char* workdir, DbUpdateRun* run, std::string* err) {
  run->err_dir.clear();  // never write into the data folder
  DbUpdate_Import_Files(run, datadir, workdir);
  for (int f = 0; f < DB_FILE_COUNT; ++f) {
    std::string path = std::string(datadir) + "/" + cDbUpdateFileName[f];
    if (access(path.c_str(), R_OK) != 0) {
      if (err) *err = "missing " + path;
      return 1;
    }
  }
  if (run->ucUpdateKindSts[1] != 1 || run->ucUpdateKindSts[2] != 1) {
    if (err) *err = "import of the data files failed";
    return 1;
  }
  if (RefDb_Write_Fixed_Tables(workdir) != 0) {
    if (err) *err = "cannot write the fixed tables";
    return 1;
  }
  if (RefDb_Write_Zone_Tables(datadir, workdir, err) != 0) return 1;
  return RefDb_Write_Exact_Calls(datadir, workdir, err);
}

// The parsed calls only check the text: the file is copied byte for byte to the working directory,
// and a parse error names the first bad line. Ref_Tables_Changed lets copies held in memory notice
// the new file.
int RefDb_Write_Exact_Calls(const char* datadir, const char* workdir, std::string* err) {
  std::string path = std::string(datadir) + "/" + REF_EXACT_CALL_DATA;
  if (access(path.c_str(), F_OK) != 0) return 0;  // an older data folder: prefixes only
  std::string text;
  if (!slurp(path, &text, 8u << 20)) {
    if (err) *err = "cannot read " + path;
    return 1;
  }
  std::vector<RefExactCall> calls;
  if (int line = RefCall_Parse_Exact(text.data(), text.size(), &calls); line != 0) {
    if (err) *err = path + " line " + std::to_string(line) + ": bad line";
    return 1;
  }
  if (File_Write_Atomic(workdir, EXACT_CALL_FILE, text.data(), text.size()) != 0) {
    if (err) *err = std::string("cannot write ") + EXACT_CALL_FILE;
    return 1;
  }
  Ref_Tables_Changed();
  return 0;
}
