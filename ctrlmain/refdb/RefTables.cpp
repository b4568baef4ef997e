/*
 * Reads and writes the fixed-size reference table files of a directory, each described by its
 * kRefTables entry (file name, table size, file size). Whole-table reads skip the file header and
 * copy exactly the table's bytes into a caller buffer, or into a malloc'd one for the entry
 * getters. Writes replace the file atomically and bump a process-wide generation counter, which
 * in-memory copies compare against to decide when to reload. Each entry getter loads its whole
 * table per call, checks the index against the table's capacity and, for some tables, against the
 * stored count, then copies one entry out.
 */
#include "ctrlmain/refdb/RefTables.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/Log.h"
#include "common/Retry.h"

namespace {

// Log positions: tid 0xF5 (file layer), pos0 0xF7 (reference tables), pos1 the
// table, pos2 the operation.
constexpr uint8_t TID_REF = 0xF5, POS0_REF = 0xF7;
// The operation code is the last log position byte, so one table can report stat, write, read,
// range and allocation failures apart.
enum : uint8_t { OP_STAT = 1, OP_WRITE = 2, OP_READ = 3, OP_GET = 4, OP_ALLOC = 5 };

// Callers return this result as their own failure code, so the failure is logged once at the point
// where it is detected.
int fail(RefTableId id, uint8_t op, const char* msg) {
  return Log_Sw(TID_REF, POS0_REF, uint8_t(id), op, LOG_ID_FOLLOW, msg);
}
// Range failures are logged against the table with OP_GET and the range id rather than the follow
// id.
int range_fail(RefTableId id) {
  return Log_Sw(TID_REF, POS0_REF, uint8_t(id), OP_GET, LOG_ID_RANGE, "index");
}

// The buffers come from malloc, so the unique_ptr must release them with free rather than delete.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

// Reads table `id` into a fresh buffer (allocation retried like every
// allocation that may fail).
template <class T>
std::unique_ptr<T, FreeDeleter> load(const char* dir, RefTableId id) {
  static_assert(sizeof(T) > 0);
  void* p = nullptr;
  // The lambda stores malloc's result in p and reports whether it succeeded; when Retry_Alloc
  // gives up, ENOMEM is logged and nothing is read.
  if (!Retry_Alloc([&] { return (p = malloc(sizeof(T))) != nullptr; })) {
    Log_Errno(TID_REF, POS0_REF, uint8_t(id), OP_ALLOC, ENOMEM);
    return nullptr;
  }
  // Ownership is taken before the read, so a failed read frees the buffer when nullptr is
  // returned.
  std::unique_ptr<T, FreeDeleter> t(static_cast<T*>(p));
  if (Ref_Info_Get(dir, id, t.get()) != 0) return nullptr;
  return t;
}

// Half-open range: 0 <= index < cap, so negative indices and cap itself are rejected.
bool in_range(int index, int cap) { return index >= 0 && index < cap; }

}  // namespace

// Indexed directly by RefTableId, so the rows must stay in the enum's order; file_size is the
// header plus the table, as rounded by RefFileSize.
const RefTableInfo kRefTables[REF_TABLE_COUNT] = {
    {"Prefix_File", sizeof(prefix_tbl), RefFileSize(sizeof(prefix_tbl))},
    {"Entity_File", sizeof(entity_tbl), RefFileSize(sizeof(entity_tbl))},
    {"CQZ_No_File", sizeof(cqz_no_tbl), RefFileSize(sizeof(cqz_no_tbl))},
    {"ITUZ_No_File", sizeof(ituz_no_tbl), RefFileSize(sizeof(ituz_no_tbl))},
    {"GL_No_File", sizeof(gl_no_tbl), RefFileSize(sizeof(gl_no_tbl))},
    {"Country_File", sizeof(country_tbl), RefFileSize(sizeof(country_tbl))},
    {"Country_Vs_County_File", sizeof(country_vs_county_tbl), RefFileSize(sizeof(country_vs_county_tbl))},
    {"Country_Vs_City_File", sizeof(country_vs_city_tbl), RefFileSize(sizeof(country_vs_city_tbl))},
    {"Earth_Zone_File", sizeof(earth_zone_tbl), RefFileSize(sizeof(earth_zone_tbl))},
    {"Earth_Zone_Vs_Country_File", sizeof(earth_zone_vs_country_tbl), RefFileSize(sizeof(earth_zone_vs_country_tbl))},
    {"Gmt_Offset_File", sizeof(gmt_offset_tbl), RefFileSize(sizeof(gmt_offset_tbl))},
    {"RST_No_File", sizeof(rst_no_tbl), RefFileSize(sizeof(rst_no_tbl))},
    {"Summary_Operator_File", sizeof(summary_operator_tbl), RefFileSize(sizeof(summary_operator_tbl))},
    {"Summary_Band_File", sizeof(summary_band_tbl), RefFileSize(sizeof(summary_band_tbl))},
    {"Summary_Power_File", sizeof(summary_power_tbl), RefFileSize(sizeof(summary_power_tbl))},
};
// These pin the on-disk sizes; for example Earth_Zone_File_Read relies on the earth zone file
// being exactly 224 bytes.
static_assert(RefFileSize(sizeof(prefix_tbl)) == 980500);
static_assert(RefFileSize(sizeof(earth_zone_tbl)) == 224);
static_assert(RefFileSize(sizeof(gmt_offset_tbl)) == 452);
static_assert(RefFileSize(sizeof(summary_power_tbl)) == 112);

// Two packed BCD bytes give four decimal digits, high nibble first: {0x12, 0x34} gives 1234, while
// a nibble such as 0xA gives -1.
int Ref_Bcd_To_Int(const uint8_t bcd[2]) {
  int v = 0;
  for (int i = 0; i < 2; ++i) {
    int hi = bcd[i] >> 4, lo = bcd[i] & 0x0F;
    if (hi > 9 || lo > 9) return -1;
    v = v * 100 + hi * 10 + lo;
  }
  return v;
}

// Negative values become 0 and only the low four digits are kept: 12345 becomes 2345, stored as
// {0x23, 0x45}.
void Ref_Int_To_Bcd(int value, uint8_t bcd[2]) {
  if (value < 0) value = 0;
  value %= 10000;
  int d[4] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
  bcd[0] = uint8_t(d[0] << 4 | d[1]);
  bcd[1] = uint8_t(d[2] << 4 | d[3]);
}

// An unknown id gives 1 without a log entry.
int Ref_File_Stat(const char* dir, RefTableId id) {
  if (!in_range(id, REF_TABLE_COUNT)) return 1;
  return File_Stat(dir, kRefTables[id].file);
}

namespace {
// Counts table writes in this process; cached copies remember the value they loaded under and
// reload when it differs.
std::atomic<uint32_t> g_generation{0};
}

// The acquire load pairs with the increment, so a reader that sees a new count also sees the write
// that caused it.
uint32_t Ref_Tables_Generation() { return g_generation.load(std::memory_order_acquire); }
void Ref_Tables_Changed() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

// The image must hold file_size bytes (header plus rounded table); a bad id or a null image gives
// 1 unlogged and leaves the counter unchanged.
int Ref_File_Write(const char* dir, RefTableId id, const uint8_t* image) {
  if (!in_range(id, REF_TABLE_COUNT) || !image) return 1;
  // Temporary file, fsync, rename: a failure never leaves a half-written table.
  int rc = File_Write_Atomic(dir, kRefTables[id].file, image, kRefTables[id].file_size);
  // Even a failed write may have replaced the file: copies in memory reload.
  Ref_Tables_Changed();
  if (rc != 0) return fail(id, OP_WRITE, kRefTables[id].file);
  return 0;
}

// The table buffer receives exactly table_size bytes read from offset HEADER_SIZE; the header
// itself is not returned.
int Ref_Info_Get(const char* dir, RefTableId id, void* table) {
  if (!in_range(id, REF_TABLE_COUNT) || !table) return 1;
  // A file shorter than header + table fails (short read); rounding bytes and
  // anything after them are ignored.
  if (File_Read_Exact(dir, kRefTables[id].file, HEADER_SIZE, table, kRefTables[id].table_size, 0) != 0)
    return fail(id, OP_READ, kRefTables[id].file);
  return 0;
}

// Generates the three per-table wrappers, binding each table's struct type to its id.
#define REF_FAMILY(Stat, Write, Get, T, ID)                                            \
  int Stat(const char* dir) { return Ref_File_Stat(dir, ID); }                          \
  int Write(const char* dir, const uint8_t* image) { return Ref_File_Write(dir, ID, image); } \
  int Get(const char* dir, T* t) { return Ref_Info_Get(dir, ID, t); }

REF_FAMILY(Prefix_File_Stat, Prefix_File_Write, Prefix_Info_Get, prefix_tbl, REF_PREFIX)
REF_FAMILY(Entity_File_Stat, Entity_File_Write, Entity_Info_Get, entity_tbl, REF_ENTITY)
REF_FAMILY(CQZ_No_File_Stat, CQZ_No_File_Write, CQZ_No_Info_Get, cqz_no_tbl, REF_CQZ)
REF_FAMILY(ITUZ_No_File_Stat, ITUZ_No_File_Write, ITUZ_No_Info_Get, ituz_no_tbl, REF_ITUZ)
REF_FAMILY(GL_No_File_Stat, GL_No_File_Write, GL_No_Info_Get, gl_no_tbl, REF_GL)
REF_FAMILY(Country_File_Stat, Country_File_Write, Country_Info_Get, country_tbl, REF_COUNTRY)
REF_FAMILY(Country_Vs_County_File_Stat, Country_Vs_County_File_Write, Country_Vs_County_Info_Get,
           country_vs_county_tbl, REF_COUNTY)
REF_FAMILY(Country_Vs_City_File_Stat, Country_Vs_City_File_Write, Country_Vs_City_Info_Get,
           country_vs_city_tbl, REF_CITY)
REF_FAMILY(Earth_Zone_File_Stat, Earth_Zone_File_Write, Earth_Zone_Info_Get, earth_zone_tbl, REF_EARTH_ZONE)
REF_FAMILY(Earth_Zone_Vs_Country_File_Stat, Earth_Zone_Vs_Country_File_Write, Earth_Zone_Vs_Country_Info_Get,
           earth_zone_vs_country_tbl, REF_EARTH_ZONE_VS_COUNTRY)
REF_FAMILY(Gmt_Offset_File_Stat, Gmt_Offset_File_Write, Gmt_Offset_Info_Get, gmt_offset_tbl, REF_GMT_OFFSET)
REF_FAMILY(RST_No_File_Stat, RST_No_File_Write, RST_No_Info_Get, rst_no_tbl, REF_RST)
REF_FAMILY(SummaryOperator_File_Stat, SummaryOperator_File_Write, SummaryOperator_Info_Get,
           summary_operator_tbl, REF_SUM_OPERATOR)
REF_FAMILY(SummaryBand_File_Stat, SummaryBand_File_Write, SummaryBand_Info_Get, summary_band_tbl, REF_SUM_BAND)
REF_FAMILY(SummaryPower_File_Stat, SummaryPower_File_Write, SummaryPower_Info_Get, summary_power_tbl,
           REF_SUM_POWER)
#undef REF_FAMILY

int Earth_Zone_File_Read(const char* dir, uint8_t* image224) {
  // Unlike Ref_Info_Get, this reads the whole file from offset 0, header included, into the
  // caller's 224-byte image.
  const auto& t = kRefTables[REF_EARTH_ZONE];
  if (File_Read_Exact(dir, t.file, 0, image224, t.file_size, 0) != 0) return fail(REF_EARTH_ZONE, OP_READ, t.file);
  return 0;
}

// ---- entry getters ----
int Prefix_Data_Get(const char* dir, int index, prefix_data* out) {
  // Checking capacity first avoids loading about a megabyte for an impossible index; usPrefix_Num
  // then rejects slots past the entries in use.
  if (!in_range(index, PREFIX_MAX)) return range_fail(REF_PREFIX);
  auto t = load<prefix_tbl>(dir, REF_PREFIX);
  if (!t) return 1;
  if (index >= t->usPrefix_Num) return range_fail(REF_PREFIX);
  *out = t->stData[index];
  return 0;
}

// Only the capacity is checked here: any slot below ENTITY_MAX is returned as stored, even an
// unused one.
int Entity_Data_Get(const char* dir, int index, entity_data* out) {
  if (!in_range(index, ENTITY_MAX)) return range_fail(REF_ENTITY);
  auto t = load<entity_tbl>(dir, REF_ENTITY);
  if (!t) return 1;
  *out = t->stData[index];
  return 0;
}

int CQZ_No_Data_Get(const char* dir, int index, cqz_no_data* out) {
  if (!in_range(index, ZONE_MAX)) return range_fail(REF_CQZ);
  auto t = load<cqz_no_tbl>(dir, REF_CQZ);
  if (!t) return 1;
  *out = t->stData[index];
  return 0;
}

int ITUZ_No_Data_Get(const char* dir, int index, ituz_no_data* out) {
  if (!in_range(index, ZONE_MAX)) return range_fail(REF_ITUZ);
  auto t = load<ituz_no_tbl>(dir, REF_ITUZ);
  if (!t) return 1;
  *out = t->stData[index];
  return 0;
}

int GL_No_Data_Get(const char* dir, int index, gl_no_data* out) {
  if (!in_range(index, GL_MAX)) return range_fail(REF_GL);
  auto t = load<gl_no_tbl>(dir, REF_GL);
  if (!t) return 1;
  *out = t->stData[index];
  return 0;
}

int Country_Data_Get(const char* dir, int index, country_data* out) {
  if (!in_range(index, COUNTRY_MAX)) return range_fail(REF_COUNTRY);
  auto t = load<country_tbl>(dir, REF_COUNTRY);
  if (!t) return 1;
  // The country table keeps its own count in bNum, so slots past it are refused even though they
  // lie below COUNTRY_MAX.
  if (index >= t->bNum) return range_fail(REF_COUNTRY);
  *out = t->stData[index];
  return 0;
}

// City entries are indexed over the same range as the country table, but no count is checked.
int Country_Vs_City_Data_Get(const char* dir, int index, country_vs_city_data* out) {
  if (!in_range(index, COUNTRY_MAX)) return range_fail(REF_CITY);
  auto t = load<country_vs_city_tbl>(dir, REF_CITY);
  if (!t) return 1;
  *out = t->stData[index];
  return 0;
}

int Country_Vs_County_Data_Get(const char* dir, int index, country_vs_county_data* out) {
  if (!in_range(index, COUNTRY_MAX)) return range_fail(REF_COUNTY);
  auto t = load<country_vs_county_tbl>(dir, REF_COUNTY);
  if (!t) return 1;
  *out = t->stData[index];
  return 0;
}

int Earth_Zone_Vs_Country_No_Get(const char* dir, int index, earth_zone_vs_country_data* out) {
  if (!in_range(index, EARTH_ZONE_MAX)) return range_fail(REF_EARTH_ZONE_VS_COUNTRY);
  auto t = load<earth_zone_vs_country_tbl>(dir, REF_EARTH_ZONE_VS_COUNTRY);
  if (!t) return 1;
  *out = t->stData[index];
  return 0;
}

// Either output pointer may be null and is then skipped; ucNum bounds the entries in use.
int Gmt_Offset_Get(const char* dir, int index, int32_t* offset, uint8_t* dst_flag) {
  if (!in_range(index, GMT_OFFSET_MAX)) return range_fail(REF_GMT_OFFSET);
  auto t = load<gmt_offset_tbl>(dir, REF_GMT_OFFSET);
  if (!t) return 1;
  if (index >= t->ucNum) return range_fail(REF_GMT_OFFSET);
  if (offset) *offset = t->bOffset[index];
  if (dst_flag) *dst_flag = t->ucDSTflag[index];
  return 0;
}

// This and the summary getters copy fixed-width fields as stored, adding no terminating NUL.
int RST_Data_Get(const char* dir, int index, char out[4]) {
  if (!in_range(index, RST_MAX)) return range_fail(REF_RST);
  auto t = load<rst_no_tbl>(dir, REF_RST);
  if (!t) return 1;
  memcpy(out, t->ucRST_No[index], 4);
  return 0;
}

int SummaryOperator_Data_Get(const char* dir, int index, char out[12]) {
  if (!in_range(index, SUM_OPERATOR_MAX)) return range_fail(REF_SUM_OPERATOR);
  auto t = load<summary_operator_tbl>(dir, REF_SUM_OPERATOR);
  if (!t) return 1;
  memcpy(out, t->ucSummry_Operator_Name[index], 12);
  return 0;
}

int SummaryBand_Data_Get(const char* dir, int index, char out[10]) {
  if (!in_range(index, SUM_BAND_MAX)) return range_fail(REF_SUM_BAND);
  auto t = load<summary_band_tbl>(dir, REF_SUM_BAND);
  if (!t) return 1;
  memcpy(out, t->ucSummry_Band_Name[index], 10);
  return 0;
}

int SummaryPower_Data_Get(const char* dir, int index, char out[5]) {
  if (!in_range(index, SUM_POWER_MAX)) return range_fail(REF_SUM_POWER);
  auto t = load<summary_power_tbl>(dir, REF_SUM_POWER);
  if (!t) return 1;
  memcpy(out, t->ucSummry_Power_Name[index], 5);
  return 0;
}
