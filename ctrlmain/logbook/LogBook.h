// The working log: building the tables, appending, completing and cancelling
// an entry, the automatic fills and the log number.  Pure code: the radio data
// and the clock come in as plain values, so the display manager fills them in
// and tests pass their own.
#pragma once
#include <time.h>

#include <cstdint>

#include "ctrlmain/logbook/LogRecord.h"

// What the fills need from the decoded radio data: per VFO (0 = A / main,
// 1 = B / sub) the mode code, the eight BCD frequency digits in Hz (most
// significant first) and the transmit state byte.
struct LogBook_RadioView {
  struct Vfo {
    uint8_t ucVfoMode;   // 1..12, see the mode table
    uint8_t ucVfo[4];    // packed BCD, 8 digits, Hz
    uint8_t ucRxTxStat;  // 0..3
  } vfo[2];
};

// The clock for the stamps: UTC now and the offset of the unit's own zone
// (including summer time) in seconds, as the world clock computes it.
struct LogBook_Clock {
  time_t utc;
  long zone_offset_s;
};

// ---- tables ----
void Ind_AreaC_LogBook_Init_RogListTbl_Nml(uint32_t count, zb410q_rog_list_tbl* list);
// Control table at start: flags cleared, record state 1, refresh flags 2,
// prefix step 1, entry step 4, edit record cleared.  The working log is loaded
// separately (LogIni).
void Ind_AreaC_LogBook_Init_RogCtrlTbl(zb410q_rog_ctrl_tbl* c, zb410q_config_info* cfg);
const zb410q_rogbook_config_setup* LogBook_SelectedUser(const zb410q_rog_ctrl_tbl* c);

// ---- flags ----
void Ind_LogBook_FileLoadFlag_Init(zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_FileLoadFlag_Break(zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_FileLoadFlag_UnBreak(zb410q_rog_ctrl_tbl* c);
uint8_t Ind_LogBook_FileLoadFlag_GetStat(const zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_LogListSelOpFlag_Init(zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_LogListSelOpFlag_Desable(zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_LogListSelOpFlag_Enable(zb410q_rog_ctrl_tbl* c);
uint8_t Ind_LogBook_LogListSelOpFlag_GetStat(const zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_PrefixListCreateBreakFlag_Init(zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_PrefixListCreateBreakFlag_UnBreak(zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_PrefixListCreateBreakFlag_Break(zb410q_rog_ctrl_tbl* c);
uint8_t Ind_LogBook_PrefixListCreateBreakFlag_GetStat(const zb410q_rog_ctrl_tbl* c);

// ---- entry ----
// Appends the edit record (record state 1) or updates the call sign of the
// appended record (state 2).  1 when the list is full and nothing was added.
int Ind_AreaC_LogBook_Add_LogList(zb410q_rog_ctrl_tbl* c);
// The list record of the entry in progress, or null when none is appended.
zb410q_rog_record* LogBook_CurrentRecord(zb410q_rog_ctrl_tbl* c);
// Completes the entry: remark copied, select flag 0, edit record cleared,
// record state 1.  The caller then writes LogBookInit.ini.
int LogBook_Complete_Entry(zb410q_rog_ctrl_tbl* c, const char* rem);
void Ind_AreaC_LogBook_Reset_EditLogRecordTbl(zb410q_rog_ctrl_tbl* c);
void Ind_LogBook_Reset_Logging(zb410q_rog_ctrl_tbl* c);
// Escape on the call-sign step: removes the appended record (state 2).
void Ind_LogBook_Loggging_Esc(zb410q_rog_ctrl_tbl* c);

// ---- automatic fills (0 done or nothing to do, 1 failed) ----
int Ind_AreaC_LogBook_Add_LogList_Date(zb410q_rog_ctrl_tbl* c, uint8_t time_format,
                                       const LogBook_Clock& clk);
int Ind_AreaC_LogBook_Add_LogList_Time(zb410q_rog_ctrl_tbl* c, uint8_t time_format,
                                       const LogBook_Clock& clk);
int Ind_AreaC_LogBook_Add_LogList_Band(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r);
int Ind_AreaC_LogBook_Add_LogList_MODE(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r);
int Ind_AreaC_LogBook_Add_LogList_RST_r(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r);
int Ind_AreaC_LogBook_Add_LogList_RST_s(zb410q_rog_ctrl_tbl* c, const LogBook_RadioView& r);
int Ind_AreaC_LogBook_Add_LogList_Number(zb410q_rog_ctrl_tbl* c);
int Ind_AreaC_LogBook_Add_LogList_Prefix(zb410q_rog_ctrl_tbl* c);
int Ind_AreaC_LogBook_Add_LogList_REM(zb410q_rog_ctrl_tbl* c);
// The next free log number into text (at least 11 bytes) and the edit record.
int GetNumber(zb410q_rog_ctrl_tbl* c, char* text);

// ---- pure helpers ----
// VFO index (0 A, 1 B) chosen by the two transmit state bytes.
int LogBook_ChooseVfo(const LogBook_RadioView& r);
// "14.02" from the BCD digits of a VFO frequency (10 kHz resolution).
void LogBook_FreqText(const uint8_t bcd[4], char out[6]);
// Mode name and default report for a mode code; null for unknown codes.
const char* LogBook_ModeName(uint8_t code);
uint32_t LogBook_DefaultReport(uint8_t code);  // 0 for unknown codes
// Stamps yyyymmdd / hhmmss of the broken-down time into BCD bytes.
bool LogBook_StampBCD(const LogBook_Clock& clk, uint8_t time_format, uint8_t date[4],
                      uint8_t tim[3]);
