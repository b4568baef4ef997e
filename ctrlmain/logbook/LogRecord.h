// The QSO record, the log list, the logbook control table and the per-user
// logbook settings.
//
// zb410q_rog_record (228 bytes, little-endian; dates and times packed BCD):
//    0 reserve[2]       2 StartDate[4]   6 StartTime[3]   9 EndDate[4]
//   13 EndTime[3]      16 Freq[6] (may fill all 6, no NUL)
//   22 Band[6]         28 Mode[7]       35 Prefix[5]     40 SelfCallSign[11]
//   51 pad             52 SelfRST u32   56 SelfCQZoneNo   60 SelfITUZ
//   64 SelfGL[5]       69 OtherCallSign[11]               80 OtherRST u32
//   84 OtherCQZoneNo   88 OtherITUZ     92 OtherGL[5]     97 Entity[31]
//  128 OtherCountry[31] 159 OtherCity[21] 180 QRA[21]    201 LogNumCount[11]
//  212 REM[13]        225 pad[3]
// The same byte image is stored in "LogBookInit.ini", so the offsets are a
// file format.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/Packed.h"

constexpr uint32_t ROG_LIST_CAPACITY = 5001;  // 5000 records + one scratch slot
constexpr uint32_t ROG_LIST_MAX = 5000;       // records that may be counted
constexpr size_t ROG_RECORD_SIZE = 228;
constexpr size_t ROG_NAME_LEN = 20;           // list name: 20 characters + NUL

SIDECAR_PACKED_BEGIN
struct zb410q_rog_record {
  uint8_t ucReserve[2];
  uint8_t StartDate[4];
  uint8_t StartTime[3];
  uint8_t EndDate[4];
  uint8_t EndTime[3];
  char Freq[6];
  char Band[6];
  char Mode[7];
  char Prefix[5];
  char SelfCallSign[11];
  uint8_t ucPad1;
  uint32_t SelfRST;
  uint32_t SelfCQZoneNo;
  uint32_t SelfITUZ;
  char SelfGL[5];
  char OtherCallSign[11];
  uint32_t OtherRST;
  uint32_t OtherCQZoneNo;
  uint32_t OtherITUZ;
  char OtherGL[5];
  char Entity[31];
  char OtherCountry[31];
  char OtherCity[21];
  char QRA[21];
  char LogNumCount[11];
  char REM[13];
  uint8_t ucPad2[3];
};

// Fixed reports: flag (1 + 3 pad), received, sent.
struct zb410q_config_rst {
  uint8_t ucRST_SetupFlag;
  uint8_t ucPad[3];
  uint32_t ulMyRstInit;
  uint32_t ulYourRstInit;
};

// Log numbers: first number, fixed-text flag (1 + 3 pad), search start, text.
struct zb410q_config_number {
  uint32_t ulNuberInit;
  uint8_t ucFixStringFlag;
  uint8_t ucPad[3];
  uint32_t ulLastNumber;
  char cFixString[6];
  uint8_t ucPad2[2];
};

struct zb410q_rogbook_config_setup {
  char cUserName[17];
  uint8_t ucRoggingTypeFlag;
  uint8_t ucRoggingModeFlag;
  uint8_t ucFileFormatFlag;
  uint8_t ucDateFormatFlag;
  uint8_t ucTimeFormatFlag;
  uint8_t ucPad[2];
  zb410q_config_rst stRstSetup;
  zb410q_config_number stNumberSetup;
};

// Section "Logbook_Config_Setup_Info" of the user system settings (284 bytes).
struct zb410q_config_info {
  uint8_t ucSelectUserID;
  uint8_t ucPad[3];
  zb410q_rogbook_config_setup stRogBookConfigSetup[5];
};
SIDECAR_PACKED_END

static_assert(sizeof(zb410q_rog_record) == ROG_RECORD_SIZE);
SIDECAR_OFFSET(zb410q_rog_record, StartDate, 2);
SIDECAR_OFFSET(zb410q_rog_record, StartTime, 6);
SIDECAR_OFFSET(zb410q_rog_record, EndDate, 9);
SIDECAR_OFFSET(zb410q_rog_record, EndTime, 13);
SIDECAR_OFFSET(zb410q_rog_record, Freq, 16);
SIDECAR_OFFSET(zb410q_rog_record, Band, 22);
SIDECAR_OFFSET(zb410q_rog_record, Mode, 28);
SIDECAR_OFFSET(zb410q_rog_record, Prefix, 35);
SIDECAR_OFFSET(zb410q_rog_record, SelfCallSign, 40);
SIDECAR_OFFSET(zb410q_rog_record, ucPad1, 51);
SIDECAR_OFFSET(zb410q_rog_record, SelfRST, 52);
SIDECAR_OFFSET(zb410q_rog_record, SelfCQZoneNo, 56);
SIDECAR_OFFSET(zb410q_rog_record, SelfITUZ, 60);
SIDECAR_OFFSET(zb410q_rog_record, SelfGL, 64);
SIDECAR_OFFSET(zb410q_rog_record, OtherCallSign, 69);
SIDECAR_OFFSET(zb410q_rog_record, OtherRST, 80);
SIDECAR_OFFSET(zb410q_rog_record, OtherCQZoneNo, 84);
SIDECAR_OFFSET(zb410q_rog_record, OtherITUZ, 88);
SIDECAR_OFFSET(zb410q_rog_record, OtherGL, 92);
SIDECAR_OFFSET(zb410q_rog_record, Entity, 97);
SIDECAR_OFFSET(zb410q_rog_record, OtherCountry, 128);
SIDECAR_OFFSET(zb410q_rog_record, OtherCity, 159);
SIDECAR_OFFSET(zb410q_rog_record, QRA, 180);
SIDECAR_OFFSET(zb410q_rog_record, LogNumCount, 201);
SIDECAR_OFFSET(zb410q_rog_record, REM, 212);
SIDECAR_OFFSET(zb410q_rog_record, ucPad2, 225);

static_assert(sizeof(zb410q_config_rst) == 12);
SIDECAR_OFFSET(zb410q_config_rst, ulMyRstInit, 4);
SIDECAR_OFFSET(zb410q_config_rst, ulYourRstInit, 8);
static_assert(sizeof(zb410q_config_number) == 20);
SIDECAR_OFFSET(zb410q_config_number, ucFixStringFlag, 4);
SIDECAR_OFFSET(zb410q_config_number, ulLastNumber, 8);
SIDECAR_OFFSET(zb410q_config_number, cFixString, 12);
static_assert(sizeof(zb410q_rogbook_config_setup) == 56);
SIDECAR_OFFSET(zb410q_rogbook_config_setup, ucRoggingTypeFlag, 17);
SIDECAR_OFFSET(zb410q_rogbook_config_setup, ucRoggingModeFlag, 18);
SIDECAR_OFFSET(zb410q_rogbook_config_setup, ucFileFormatFlag, 19);
SIDECAR_OFFSET(zb410q_rogbook_config_setup, ucDateFormatFlag, 20);
SIDECAR_OFFSET(zb410q_rogbook_config_setup, ucTimeFormatFlag, 21);
SIDECAR_OFFSET(zb410q_rogbook_config_setup, stRstSetup, 24);
SIDECAR_OFFSET(zb410q_rogbook_config_setup, stNumberSetup, 36);
static_assert(sizeof(zb410q_config_info) == 284);
SIDECAR_OFFSET(zb410q_config_info, stRogBookConfigSetup, 4);

// The working log (and the duplicate, check and summary lists).  Lives in
// memory only; its file image is written by LogIni.
struct zb410q_rog_list_tbl {
  char cName[ROG_NAME_LEN + 1];
  uint8_t ucPad[3];
  uint32_t ulCount;
  uint32_t ulCapacity;
  zb410q_rog_record stRecord[ROG_LIST_CAPACITY];
};

// Record state of the entry in progress.
enum : uint8_t { ROG_STATE_IDLE = 1, ROG_STATE_APPENDED = 2 };
// Refresh flags: 1 = fill again at the next stamping, 2 = keep.
enum : uint8_t { ROG_REFRESH_FILL = 1, ROG_REFRESH_KEEP = 2 };
enum RogRefresh : int { RF_DATE = 0, RF_TIME, RF_RST_S, RF_RST_R, RF_BAND, RF_MODE, RF_COUNT };
constexpr uint8_t ROG_ENTRY_STEP_CALL = 4;

struct zb410q_rog_ctrl_tbl {
  uint8_t ucPrefixListBreak;   // 1 asks a prefix-list build to stop
  uint8_t ucLogListSelOp;      // 1 while an entry is being made
  uint8_t ucFileLoadBreak;     // 1 asks a load/import/export loop to stop
  uint8_t ucRecordState;       // ROG_STATE_*
  uint8_t ucRefresh[RF_COUNT];
  uint8_t ucPrefixStep;
  uint8_t ucEntryStep;
  zb410q_config_info* pstConfig;
  zb410q_rog_record stEdit;
  uint32_t ulCurrentIndex;
  zb410q_rog_list_tbl stList;
};

// Byte image of a record (field by field, little-endian) and back.
void Rog_Record_Put(const zb410q_rog_record& r, uint8_t out[ROG_RECORD_SIZE]);
void Rog_Record_Get(const uint8_t in[ROG_RECORD_SIZE], zb410q_rog_record* r);
bool Rog_Record_IsEmpty(const zb410q_rog_record& r);
// Config section image (284 bytes) in the settings table and back.
void Rog_Config_Get(const uint8_t in[284], zb410q_config_info* c);
void Rog_Config_Put(const zb410q_config_info& c, uint8_t out[284]);
