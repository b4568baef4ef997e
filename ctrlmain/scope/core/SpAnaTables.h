// Scope control tables: what the band-scope screens keep between frames
// (display types, spans, attenuators, markers, the QMB marker table, the
// refresh-key bookkeeping and the values at the last trace reset).
#pragma once
#include <cstdint>

#include "ctrlmain/display/core/DisplayTables.h"

struct _XGC;

constexpr int SPANA_TRACES = 2;   // 0 main receiver (VFO-A), 1 sub receiver (VFO-B)
constexpr int SPANA_BOTH = 2;     // selector for both traces
constexpr int QMB_MARKERS = 5;

// Display types.
enum : uint8_t { DISP_NORMAL = 1, DISP_AVERAGE = 2, DISP_PEAK = 4, DISP_PEAK_B = 8 };

struct zb470q_ind_spana_qmb_disp_ctrl_tbl {
  uint8_t ucQMB_DispFlag;                     // 1 = QMB markers shown
  int16_t siQMB[QMB_MARKERS][SPANA_TRACES];   // point index 0..750; -1 = not shown
};

// Selectors 1, 2, 3 address these bytes in this order.
struct zb470q_ind_spana_refresh_key_ctrl_tbl {
  uint8_t ucInitFlag;
  uint8_t ucLastRefKeyInfo;
  uint8_t ucRefreshActFlag;
};

struct zb470q_ind_spana_last_data_tbl {
  uint8_t ucLastS1;
  uint8_t ucLastMode[2];
  uint8_t ucLastMarkerVfo[2][4];
  int16_t siLastMarkerOffsetNum[2];
  uint8_t ucLastSpanaFixFlag;
  uint8_t ucLastFocusMode;
  uint8_t ucLastDispType[2];
  uint8_t ucBeforTraceFixFlag;  // 0xFF: no trace kept yet
  uint8_t ucLastStartFreq[2][4];
};

struct zb410q_ind_spana_tbl {
  void* AreaC_Disp;
  void* AreaBC_Disp;
  _XGC* gcFocusLineReset;
  uint8_t ucSpanaFixFlag;             // 1 fixed range, otherwise centre mode
  uint8_t ucFixModeArrowFlag[2];      // 0 inside, 17 below, 18 above, 19 both
  long bSpAnaMode;
  uint8_t ucVfoType;
  uint8_t ucMarkerStat[2];            // bit 0: the receiver's own marker shown
  uint8_t ucDispType[2];
  uint8_t ucStatusWin[2];
  uint8_t ucAttBand[2];               // 1 "0 dB", 2 "10 dB", 3 "20 dB"
  uint8_t ucSpan[2];
  uint8_t ucRbw[2];
  uint8_t ucMarkerVfo[2][4];          // fixed mode: start frequency (BCD, Hz)
  int16_t siMarkerOffsetNum[2];
  uint16_t usSpanaDrawOffset[2];
  uint8_t ucSpAnaSingleCopyFlag, ucSpAnaDualCopyFlag;
  uint8_t ucEventSendFlag;
  uint8_t ucSingleDarwPixmapFlag[2], ucDualDarwPixmapFlag[2];
  uint8_t ucFocusMode, ucSendEventIdent;
  uint8_t ucNewTraceFlag;             // a 749-point frame was stored
  uint8_t ucStartFreqExChangeFlag[2];
  zb470q_ind_spana_qmb_disp_ctrl_tbl stQMB_DispCtrlTbl;
  zb470q_ind_spana_refresh_key_ctrl_tbl stRefKeyCtrlTbl;
  zb470q_ind_spana_last_data_tbl stLastDataTbl;
};

// Values of one trace at its last reset.
struct zb410q_spana_data_reset {
  uint8_t ucLastVfo[4];
  uint8_t ucLastSpan;
  uint8_t ucLastRbw;
  uint8_t ucLastAttBand;
  uint8_t ucLastSwp;
  uint8_t ucAveAccumulateCnt;
  DataTbl_SpAna stSpAnaScanDat;
};

// Everything the trace processing works on: the scope control table, the two
// receivers of the display data table, the per-trace reset records and the
// screen mode word.  All of it belongs to the display manager's thread.
struct SpAnaContext {
  zb410q_ind_spana_tbl* spana;
  ZB410Q_DATATABLE* dat;
  zb410q_spana_data_reset* last;  // [2]
  uint32_t screen_mode;
};

// Screen-mode groups (mode & 0x7FFFFF00).
enum : uint32_t {
  SPANA_SINGLE_A = 0x10000,
  SPANA_SINGLE_B = 0x10100,
  SPANA_DUAL_A = 0x10200,
  SPANA_DUAL_B = 0x10300,
  SPANA_WINDOW_A = 0x10400,
  SPANA_WINDOW_B = 0x10500,
};

// The display manager's scope state: the control table, the per-trace reset
// records and the counters the drawing threads use to tell a new trace or a
// fresh start of the screen from a marker move.
struct SpAnaState {
  zb410q_ind_spana_tbl tbl{};
  zb410q_spana_data_reset last[2]{};
  uint32_t trace_seq = 0;  // scope frames processed
  uint32_t draw_gen = 0;   // bumped when every scope picture must be drawn afresh
  bool ready = false;      // Ind_SpAna_State_Init done
  uint8_t shown_vfo[2][4]{};  // receiver frequencies at the last scope redraw request
};
