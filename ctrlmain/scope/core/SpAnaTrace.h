// Band-scope trace processing: running average and peak hold over the 749
// points of each trace, the rules that reset them when the picture stops being
// comparable, the QMB and refresh-key tables, and the arithmetic that turns
// frequencies into columns and scale labels.  Pure code, no X.
#pragma once
#include <cstdint>
#include <string>

#include "ctrlmain/scope/core/SpAnaTables.h"

constexpr int SPANA_EVENT_TRACE = 52;  // display event carrying new trace data

int Ind_SpAna_Event_Handler(SpAnaContext& c, int event_code, int trace);
int Ind_SpAnaTraceDataAnl(SpAnaContext& c, int trace);
int Ind_SpAnaTraceDataRecord(SpAnaContext& c, int trace);
int Ind_SpanaAverageData_Reset(SpAnaContext& c, int selector);
int Ind_SpanaPeakHoldData_Reset(SpAnaContext& c, int selector);
int Ind_SpAnaTraceData_Reset(SpAnaContext& c);
int Ind_SpAnaSasupend_Reset(SpAnaContext& c);
int Ind_SpAna_StartFreqExChangeAnl(SpAnaContext& c);
uint8_t Ind_SpAna_GetStat_StartFreqExChangeFlag(const SpAnaContext& c, int trace);
int Ind_SpAna_PutStat_StartFreqExChangeFlag(SpAnaContext& c, int trace, uint8_t value);

// Start of the single scope screen: clear the tables, keep no trace.
void Ind_SpAna_Tables_Init(SpAnaContext& c);

// QMB table.
int Ind_SpAna_QMBCtrlTbl_Init(zb410q_ind_spana_tbl& t);
int Ind_SpAna_QMBCtrlTbl_NmlType_Reset(zb410q_ind_spana_tbl& t);
int Ind_SpAna_QMBCtrlTbl_QMBType_Reset(zb410q_ind_spana_tbl& t);
int Ind_SpAna_QMBCtrlTbl_ZB470QType_Reset(zb410q_ind_spana_tbl& t);
uint8_t Ind_SpAna_QMBCtrlTbl_StatGet(const zb410q_ind_spana_tbl& t);
int Ind_SpAna_QMBCtrlTbl_StatPut(zb410q_ind_spana_tbl& t, uint8_t flag);
int Ind_SpAna_QMBData_UnVisibleStat_Set(zb410q_ind_spana_tbl& t);

// Refresh-key table (selectors 1..3).
int Ind_SpAna_RefCtrlTbl_Init(zb410q_ind_spana_tbl& t);
int Ind_SpAna_RefCtrlTbl_NmlType_Reset(zb410q_ind_spana_tbl& t);
int Ind_SpAna_RefCtrlTbl_QMBType_Reset(zb410q_ind_spana_tbl& t);
int Ind_SpAna_RefCtrlTbl_ZB470QType_Reset(zb410q_ind_spana_tbl& t);
uint8_t Ind_SpAna_RefCtrlTbl_StatGet(const zb410q_ind_spana_tbl& t, int selector);
int Ind_SpAna_RefCtrlTbl_StatPut(zb410q_ind_spana_tbl& t, int selector, uint8_t value);
// One refresh-key byte k from a second-model frame: a change is a one-shot request.
void Ind_Disp_Mode_ZB470Q_RefreshData_Anl(zb410q_ind_spana_tbl& t, uint8_t k);

// Frequencies and scale.
// Reads `digits` packed BCD digits, high nibble first.  1 (out unchanged) on
// a nibble above 9.
int Ind_AreaC_SpAna_Nml_BCDtoInt(const uint8_t* bcd, int digits, long* out);
// Column of a marker on the scope screen, -2 off the left edge, -1 off the right.
int Ind_AreaC_SpAna_Nml_MarkerTag2X_CTR(const uint8_t* centre_bcd, const uint8_t* marker_bcd, int span);
int Ind_AreaC_SpAna_Nml_MarkerTag2X_FIX(const uint8_t* start_bcd, const uint8_t* marker_bcd, int span);

struct SpanInfo {
  const char* label;       // "2500 kHz"; "" for code 0
  int divisor;             // Hz per 3 pixels
  int fix_step_khz;        // fixed-mode scale step per 150 px
  const char* row[4];      // centre-mode labels at columns 83, 233, 533, 683
};
// Span table entry; unknown codes get the entry of code 0.
const SpanInfo& SpAna_Span(int span);

struct ScaleLabel {
  int x, y;
  std::string text;
};
// Centre mode: four labels from the span row; fixed mode: start + step * k.
void SpAna_Scale_CTR(int span, ScaleLabel out[4]);
// Returns false when the start frequency's BCD is bad (labels then empty).
bool SpAna_Scale_FIX(const uint8_t* start_bcd, int span, ScaleLabel out[4]);
// Tick columns: centre 96, 246, 546, 696; fixed 171, 321, 471, 621 (y 12..23).
extern const int kSpAnaTickCTR[4];
extern const int kSpAnaTickFIX[4];
