// Reference tables: the geographic and amateur-radio database of the unit.
//
// Each table file is the 68-byte version header followed by one fixed-size
// table image, little-endian, fields at natural alignment (pads named).  The
// file is written with its length rounded up to a multiple of 4; readers seek
// to offset 68 and read exactly the table's size.
//
// Units of the position fields (our own data, tools/refdata):
//   ...NorthLatitude / ...EastLongitude  signed 16-bit, hundredths of a degree
//                                        (north and east positive)
//   ...GridPos_X / _Y, bMapPosX / _Y     pixel on the 792 x 256 world map
//                                        (Greenwich at x 371, equator at row 161,
//                                        Miller rows)
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/Packed.h"
#include "common/System_File.h"

constexpr int PREFIX_MAX = 49021;
constexpr int ENTITY_MAX = 400;
constexpr int ZONE_MAX = 200;  // CQ and ITU zone tables
constexpr int GL_MAX = 32400;
constexpr int COUNTRY_MAX = 230;
constexpr int COUNTY_MAX = 60;
constexpr int CITY_MAX = 120;
constexpr int EARTH_ZONE_MAX = 6;
constexpr int EARTH_ZONE_COUNTRY_MAX = 80;
constexpr int GMT_OFFSET_MAX = 74;
constexpr int RST_MAX = 18;
constexpr int SUM_OPERATOR_MAX = 5;
constexpr int SUM_BAND_MAX = 4;
constexpr int SUM_POWER_MAX = 7;
constexpr uint16_t COUNTRY_NONE = 999;  // prefix entry without country and city

SIDECAR_PACKED_BEGIN
// ---- prefix group ----
struct prefix_data {                // 20 bytes
  char ucPrefixString[7];           // at most 6 characters and NUL
  uint8_t ucPad;
  uint16_t usEntity_NoOffset;
  uint16_t usCQZ_NoOffset;
  uint16_t usITUZ_NoOffset;
  uint16_t usGL_NoOffset;
  uint16_t usCountry_NoOffset;      // 999: none
  uint16_t usCity_NoOffset;         // into that country's city block
};
struct prefix_tbl {
  char cTident[8];
  uint16_t usPrefix_Num;
  prefix_data stData[PREFIX_MAX];
};

struct entity_data {                // 42 bytes
  char cEntity_Name[34];
  uint16_t siEntity_NorthLatitude;
  uint16_t siEntity_EastLongitude;
  uint16_t siEntity_GridPos_X;
  uint16_t siEntity_GridPos_Y;
};
struct entity_tbl {
  char cTident[8];
  uint16_t usEntity_Num;
  entity_data stData[ENTITY_MAX];
};

struct cqz_no_data {                // 10 bytes; zone number as 2 packed-BCD bytes
  uint8_t ucCQZ_No[2];
  uint16_t siCQZ_No_NorthLatitude;
  uint16_t siCQZ_No_EastLongitude;
  uint16_t siCQZ_No_GridPos_X;
  uint16_t siCQZ_No_GridPos_Y;
};
struct cqz_no_tbl {
  char cTident[8];
  uint16_t usCQZ_No_Num;
  cqz_no_data stData[ZONE_MAX];
};
struct ituz_no_data {
  uint8_t ucITUZ_No[2];
  uint16_t siITUZ_No_NorthLatitude;
  uint16_t siITUZ_No_EastLongitude;
  uint16_t siITUZ_No_GridPos_X;
  uint16_t siITUZ_No_GridPos_Y;
};
struct ituz_no_tbl {
  char cTident[8];
  uint16_t usITUZ_No_Num;
  ituz_no_data stData[ZONE_MAX];
};

struct gl_no_data {                 // 14 bytes
  char cGL_No[5];                   // 4-character locator and NUL
  uint8_t ucPad;
  uint16_t siGL_No_NorthLatitude;
  uint16_t siGL_No_EastLongitude;
  uint16_t siGL_No_GridPos_X;
  uint16_t siGL_No_GridPos_Y;
};
struct gl_no_tbl {
  char cTident[8];
  uint16_t usGL_No_Num;
  gl_no_data stData[GL_MAX];
};

// ---- country group ----
struct country_data {               // 38 bytes
  uint8_t ucEarth_Zone_No;          // world zone 0..5
  uint8_t ucCounty;                 // second number of the card line
  char ucCountry_name[36];
};
struct country_tbl {
  char cTident[8];
  int16_t bNum;
  country_data stData[COUNTRY_MAX];
};

struct county_data {                // 30 bytes
  uint8_t ucValue[6];               // the six numbers of the card line
  char ucCounty_name[24];
};
struct country_vs_county_data {     // 1801 bytes
  uint8_t ucCountyNum;
  county_data stCounty[COUNTY_MAX];
};
struct country_vs_county_tbl {
  char cTident[8];
  country_vs_county_data stData[COUNTRY_MAX];
};

struct country_vs_city_detail_data {  // 42 bytes
  int16_t bMapPosX;
  int16_t bMapPosY;
  uint8_t ucGMToffset;              // index into the UTC-offset table
  uint8_t ucCityIdent;
  char ucCity_name[36];
};
struct country_vs_city_data {       // 5042 bytes
  uint8_t ucCityNum;
  uint8_t ucPad;
  country_vs_city_detail_data stCity[CITY_MAX];
};
struct country_vs_city_tbl {
  char cTident[8];
  country_vs_city_data stData[COUNTRY_MAX];
};

struct earth_zone_tbl {
  char cTident[8];
  uint8_t ucEarth_Zone_Num;
  char ucEarth_Zone_Name[EARTH_ZONE_MAX][24];
};

struct earth_zone_vs_country_data {  // 81 bytes
  uint8_t ucCountry_Num;
  uint8_t ucCountry_No[EARTH_ZONE_COUNTRY_MAX];
};
struct earth_zone_vs_country_tbl {
  char cTident[8];
  earth_zone_vs_country_data stData[EARTH_ZONE_MAX];
};

struct gmt_offset_tbl {
  char cTident[8];
  uint8_t ucNum;
  uint8_t ucPad[3];
  int32_t bOffset[GMT_OFFSET_MAX];   // seconds east of UTC
  uint8_t ucDSTflag[GMT_OFFSET_MAX]; // 1: the offset's places keep summer time
  uint8_t ucPad2[2];
};

struct rst_no_tbl {
  char cTident[8];
  uint8_t ucRST_No_Num;
  char ucRST_No[RST_MAX][4];
};
struct summary_operator_tbl {
  char cTident[8];
  uint8_t ucSummry_Operator_Num;
  char ucSummry_Operator_Name[SUM_OPERATOR_MAX][12];
};
struct summary_band_tbl {
  char cTident[8];
  uint8_t ucSummry_Band_Num;
  char ucSummry_Band_Name[SUM_BAND_MAX][10];
};
struct summary_power_tbl {
  char cTident[8];
  uint8_t ucSummry_Power_Num;
  char ucSummry_Power_Name[SUM_POWER_MAX][5];
};

// Joined prefix entry of the logbook's prefix database (176 bytes).
struct zb410q_prefix_db_rec {
  int32_t iPrefixIdx;
  prefix_data stPrefix;
  int32_t iEntityIdx;
  entity_data stEntity;
  uint8_t ucPad0[2];
  int32_t iCQZIdx;
  cqz_no_data stCQZ;
  uint8_t ucPad1[2];
  int32_t iITUZIdx;
  ituz_no_data stITUZ;
  uint8_t ucPad2[2];
  int32_t iGLIdx;
  gl_no_data stGL;
  uint8_t ucPad3[2];
  char ucCountry_name[31];
  char ucCity_name[21];
};

// One hit of the prefix selection list (104 bytes).
struct zb410q_prefix_sel_rec {
  char ucPrefix[5];       // 4 characters
  char ucEntity[31];      // 30 characters
  int32_t iCQZ;
  int32_t iITUZ;
  char ucGL[5];           // 4 characters
  char ucCountry[31];     // 30 characters
  char ucCity[21];        // 20 characters
  uint8_t ucPad[3];
};
SIDECAR_PACKED_END

static_assert(sizeof(prefix_data) == 20);
SIDECAR_OFFSET(prefix_data, usEntity_NoOffset, 8);
SIDECAR_OFFSET(prefix_data, usCity_NoOffset, 18);
static_assert(sizeof(prefix_tbl) == 980430);
SIDECAR_OFFSET(prefix_tbl, stData, 10);
static_assert(sizeof(entity_data) == 42);
SIDECAR_OFFSET(entity_data, siEntity_NorthLatitude, 34);
static_assert(sizeof(entity_tbl) == 16810);
static_assert(sizeof(cqz_no_data) == 10 && sizeof(ituz_no_data) == 10);
static_assert(sizeof(cqz_no_tbl) == 2010 && sizeof(ituz_no_tbl) == 2010);
static_assert(sizeof(gl_no_data) == 14);
SIDECAR_OFFSET(gl_no_data, siGL_No_NorthLatitude, 6);
static_assert(sizeof(gl_no_tbl) == 453610);
static_assert(sizeof(country_data) == 38);
static_assert(sizeof(country_tbl) == 8750);
SIDECAR_OFFSET(country_tbl, stData, 10);
static_assert(sizeof(county_data) == 30);
static_assert(sizeof(country_vs_county_data) == 1801);
static_assert(sizeof(country_vs_county_tbl) == 414238);
static_assert(sizeof(country_vs_city_detail_data) == 42);
SIDECAR_OFFSET(country_vs_city_detail_data, ucCity_name, 6);
static_assert(sizeof(country_vs_city_data) == 5042);
SIDECAR_OFFSET(country_vs_city_data, stCity, 2);
static_assert(sizeof(country_vs_city_tbl) == 1159668);
static_assert(sizeof(earth_zone_tbl) == 153);
static_assert(sizeof(earth_zone_vs_country_data) == 81);
static_assert(sizeof(earth_zone_vs_country_tbl) == 494);
static_assert(sizeof(gmt_offset_tbl) == 384);
SIDECAR_OFFSET(gmt_offset_tbl, bOffset, 12);
SIDECAR_OFFSET(gmt_offset_tbl, ucDSTflag, 308);
static_assert(sizeof(rst_no_tbl) == 81);
SIDECAR_OFFSET(rst_no_tbl, ucRST_No, 9);
static_assert(sizeof(summary_operator_tbl) == 69);
static_assert(sizeof(summary_band_tbl) == 49);
static_assert(sizeof(summary_power_tbl) == 44);
static_assert(sizeof(zb410q_prefix_db_rec) == 176);
SIDECAR_OFFSET(zb410q_prefix_db_rec, stPrefix, 4);
SIDECAR_OFFSET(zb410q_prefix_db_rec, iEntityIdx, 24);
SIDECAR_OFFSET(zb410q_prefix_db_rec, stEntity, 28);
SIDECAR_OFFSET(zb410q_prefix_db_rec, iCQZIdx, 72);
SIDECAR_OFFSET(zb410q_prefix_db_rec, stCQZ, 76);
SIDECAR_OFFSET(zb410q_prefix_db_rec, iITUZIdx, 88);
SIDECAR_OFFSET(zb410q_prefix_db_rec, stITUZ, 92);
SIDECAR_OFFSET(zb410q_prefix_db_rec, iGLIdx, 104);
SIDECAR_OFFSET(zb410q_prefix_db_rec, stGL, 108);
SIDECAR_OFFSET(zb410q_prefix_db_rec, ucCountry_name, 124);
SIDECAR_OFFSET(zb410q_prefix_db_rec, ucCity_name, 155);
static_assert(sizeof(zb410q_prefix_sel_rec) == 104);
SIDECAR_OFFSET(zb410q_prefix_sel_rec, iCQZ, 36);
SIDECAR_OFFSET(zb410q_prefix_sel_rec, ucGL, 44);
SIDECAR_OFFSET(zb410q_prefix_sel_rec, ucCountry, 49);
SIDECAR_OFFSET(zb410q_prefix_sel_rec, ucCity, 80);

// ---- file names and sizes ----
struct RefTableInfo {
  const char* file;
  size_t table_size;
  size_t file_size;  // 68 + table, rounded up to a multiple of 4
};
constexpr size_t RefFileSize(size_t table) { return (HEADER_SIZE + table + 3) & ~size_t(3); }

enum RefTableId : int {
  REF_PREFIX, REF_ENTITY, REF_CQZ, REF_ITUZ, REF_GL, REF_COUNTRY, REF_COUNTY, REF_CITY,
  REF_EARTH_ZONE, REF_EARTH_ZONE_VS_COUNTRY, REF_GMT_OFFSET, REF_RST, REF_SUM_OPERATOR,
  REF_SUM_BAND, REF_SUM_POWER, REF_TABLE_COUNT
};
extern const RefTableInfo kRefTables[REF_TABLE_COUNT];
constexpr size_t REF_IMAGE_MAX = RefFileSize(sizeof(country_vs_city_tbl));  // 1,159,736
static_assert(REF_IMAGE_MAX == 1159736);

// Zone numbers: two packed-BCD bytes (0x00 0x25 = 25).  -1 when a nibble is
// not a decimal digit.
int Ref_Bcd_To_Int(const uint8_t bcd[2]);
void Ref_Int_To_Bcd(int value, uint8_t bcd[2]);

// ---- families: directory first; 0 success, 1 failure (logged) ----
int Ref_File_Stat(const char* dir, RefTableId id);
// Writes a whole image of kRefTables[id].file_size bytes atomically.
int Ref_File_Write(const char* dir, RefTableId id, const uint8_t* image);
// Counts the table writes of this process (every Ref_File_Write, import and
// editor alike): copies of the tables kept in memory compare it to know when
// to read them again.  Ref_Tables_Changed counts one more (other writers).
uint32_t Ref_Tables_Generation();
void Ref_Tables_Changed();
// Reads the table part (kRefTables[id].table_size bytes at offset 68).
int Ref_Info_Get(const char* dir, RefTableId id, void* table);

int Prefix_File_Stat(const char* dir);
int Entity_File_Stat(const char* dir);
int CQZ_No_File_Stat(const char* dir);
int ITUZ_No_File_Stat(const char* dir);
int GL_No_File_Stat(const char* dir);
int Country_File_Stat(const char* dir);
int Country_Vs_County_File_Stat(const char* dir);
int Country_Vs_City_File_Stat(const char* dir);
int Earth_Zone_File_Stat(const char* dir);
int Earth_Zone_Vs_Country_File_Stat(const char* dir);
int Gmt_Offset_File_Stat(const char* dir);
int RST_No_File_Stat(const char* dir);
int SummaryOperator_File_Stat(const char* dir);
int SummaryBand_File_Stat(const char* dir);
int SummaryPower_File_Stat(const char* dir);

int Prefix_File_Write(const char* dir, const uint8_t* image);
int Entity_File_Write(const char* dir, const uint8_t* image);
int CQZ_No_File_Write(const char* dir, const uint8_t* image);
int ITUZ_No_File_Write(const char* dir, const uint8_t* image);
int GL_No_File_Write(const char* dir, const uint8_t* image);
int Country_File_Write(const char* dir, const uint8_t* image);
int Country_Vs_County_File_Write(const char* dir, const uint8_t* image);
int Country_Vs_City_File_Write(const char* dir, const uint8_t* image);
int Earth_Zone_File_Write(const char* dir, const uint8_t* image);
int Earth_Zone_Vs_Country_File_Write(const char* dir, const uint8_t* image);
int Gmt_Offset_File_Write(const char* dir, const uint8_t* image);
int RST_No_File_Write(const char* dir, const uint8_t* image);
int SummaryOperator_File_Write(const char* dir, const uint8_t* image);
int SummaryBand_File_Write(const char* dir, const uint8_t* image);
int SummaryPower_File_Write(const char* dir, const uint8_t* image);

int Prefix_Info_Get(const char* dir, prefix_tbl* t);
int Entity_Info_Get(const char* dir, entity_tbl* t);
int CQZ_No_Info_Get(const char* dir, cqz_no_tbl* t);
int ITUZ_No_Info_Get(const char* dir, ituz_no_tbl* t);
int GL_No_Info_Get(const char* dir, gl_no_tbl* t);
int Country_Info_Get(const char* dir, country_tbl* t);
int Country_Vs_County_Info_Get(const char* dir, country_vs_county_tbl* t);
int Country_Vs_City_Info_Get(const char* dir, country_vs_city_tbl* t);
int Earth_Zone_Info_Get(const char* dir, earth_zone_tbl* t);
int Earth_Zone_File_Read(const char* dir, uint8_t* image224);
int Earth_Zone_Vs_Country_Info_Get(const char* dir, earth_zone_vs_country_tbl* t);
int Gmt_Offset_Info_Get(const char* dir, gmt_offset_tbl* t);
int RST_No_Info_Get(const char* dir, rst_no_tbl* t);
int SummaryOperator_Info_Get(const char* dir, summary_operator_tbl* t);
int SummaryBand_Info_Get(const char* dir, summary_band_tbl* t);
int SummaryPower_Info_Get(const char* dir, summary_power_tbl* t);

// Entry getters: read the table and copy entry `index`.  A negative index or
// one at or past the table's capacity is refused (1, logged), and so is a
// prefix index at or past the prefix count, a country index at or past the
// country count and a UTC-offset index at or past the offset count.
int Prefix_Data_Get(const char* dir, int index, prefix_data* out);
int Entity_Data_Get(const char* dir, int index, entity_data* out);
int CQZ_No_Data_Get(const char* dir, int index, cqz_no_data* out);
int ITUZ_No_Data_Get(const char* dir, int index, ituz_no_data* out);
int GL_No_Data_Get(const char* dir, int index, gl_no_data* out);
int Country_Data_Get(const char* dir, int index, country_data* out);
int Country_Vs_City_Data_Get(const char* dir, int index, country_vs_city_data* out);
int Country_Vs_County_Data_Get(const char* dir, int index, country_vs_county_data* out);
int Earth_Zone_Vs_Country_No_Get(const char* dir, int index, earth_zone_vs_country_data* out);
int Gmt_Offset_Get(const char* dir, int index, int32_t* offset, uint8_t* dst_flag);
int RST_Data_Get(const char* dir, int index, char out[4]);
int SummaryOperator_Data_Get(const char* dir, int index, char out[12]);
int SummaryBand_Data_Get(const char* dir, int index, char out[10]);
int SummaryPower_Data_Get(const char* dir, int index, char out[5]);
