// The display data table stDatTbl (ZB410Q_DATATABLE, 4667 bytes) that the
// display manager fills from the radio's frames, and the decoded status kept
// in the display manager's own table.  Both are plain data: the display
// manager writes them, the area threads draw from a copy (IndShared).
#pragma once
#include <cstdint>

#include "common/Packed.h"
#include "ctrlmain/screens/ScreenMode.h"

constexpr int SCOPE_POINTS = 749;   // points of one band-scope trace

SIDECAR_PACKED_BEGIN
// One trace of the band scope: running average, peak hold, latest level.
struct DataTbl_SpAna {
  uint8_t ucAverageLevel[SCOPE_POINTS];
  uint8_t ucPeakLevel[SCOPE_POINTS];
  uint8_t ucLevel[SCOPE_POINTS];
};

// One receiver (2276 bytes).  Flag fields hold the decoded codes (1-based,
// 0 = never received), not the raw bits.
struct scope_data_tbl {
  uint8_t ucVfoMode;     // VFO mode code 1..12
  uint8_t ucVfo[4];      // frequency, 8 packed BCD digits, most significant first
  uint8_t ucLockStat;
  uint8_t ucRxTxStat;
  uint8_t ucFast;
  uint8_t ucDataTx;
  uint8_t ucRAnt;
  uint8_t ucAnt;
  uint8_t ucRfil;
  uint8_t ucClar;
  uint8_t ucTs;
  uint8_t ucPsel;
  uint8_t ucUTun;
  uint8_t ucVrf;
  uint8_t ucXF_Freq[2];
  uint8_t ucNar;
  uint8_t ucRfAmp;
  uint8_t ucDAtt;
  uint8_t ucAtt;
  uint8_t ucShift;
  uint8_t ucWidth;
  uint8_t ucBandWidth[2];  // [0] check table 0/1, [1] 0 adjustable, 1 fixed
  uint8_t ucBpf;
  uint8_t ucMix;
  DataTbl_SpAna stSpAnaScanDat;
};

// Clock data of the world-clock screens (45 bytes).
struct Datatbl_Irrelebant_Band {
  uint8_t ucZoneTime[7];
  uint8_t ucPointZoneTime[7];
  uint8_t ucLocalTime[7];
  uint8_t ucGmtTime[7];
  uint8_t ucPointTime[7];
  uint8_t ucTimerStat;
  uint8_t ucTimerLocalTime[9];
};

struct zb410q_rotator_memory_data {
  uint8_t ucMemName[6];
  uint8_t ucMemDirection;
};

// Rotator data (70 bytes).
struct zb410q_rotator_data {
  uint8_t ucMode;
  uint8_t ucRotatorMode;
  uint8_t ucBaseDirection;
  uint8_t ucDirection;
  uint8_t ucSpeed;
  uint8_t ucPresetDirection;
  uint8_t ucMem_Ch_no;
  zb410q_rotator_memory_data stMem[9];
};

struct ZB410Q_DATATABLE {
  scope_data_tbl stDatTbl_DistancBand[2];  // 0 main, 1 sub receiver
  Datatbl_Irrelebant_Band stDatTbl_IrrelevantBand;
  zb410q_rotator_data stDatTbl_Rotator;
};
SIDECAR_PACKED_END

static_assert(sizeof(DataTbl_SpAna) == 3 * SCOPE_POINTS);
static_assert(sizeof(scope_data_tbl) == 2276);
SIDECAR_OFFSET(scope_data_tbl, ucVfo, 1);
SIDECAR_OFFSET(scope_data_tbl, ucLockStat, 5);
SIDECAR_OFFSET(scope_data_tbl, ucVrf, 16);
SIDECAR_OFFSET(scope_data_tbl, ucXF_Freq, 17);
SIDECAR_OFFSET(scope_data_tbl, ucNar, 19);
SIDECAR_OFFSET(scope_data_tbl, ucWidth, 24);
SIDECAR_OFFSET(scope_data_tbl, ucBandWidth, 25);
SIDECAR_OFFSET(scope_data_tbl, ucBpf, 27);
SIDECAR_OFFSET(scope_data_tbl, ucMix, 28);
SIDECAR_OFFSET(scope_data_tbl, stSpAnaScanDat, 29);
static_assert(sizeof(Datatbl_Irrelebant_Band) == 45);
static_assert(sizeof(zb410q_rotator_memory_data) == 7);
static_assert(sizeof(zb410q_rotator_data) == 70);
SIDECAR_OFFSET(zb410q_rotator_data, stMem, 7);
static_assert(sizeof(ZB410Q_DATATABLE) == 4667);
SIDECAR_OFFSET(ZB410Q_DATATABLE, stDatTbl_IrrelevantBand, 4552);
SIDECAR_OFFSET(ZB410Q_DATATABLE, stDatTbl_Rotator, 4597);

// What the display manager keeps of the radio's status (part of stIndTbl).
struct IndDecoded {
  uint8_t ucOpMode[2];      // operating mode code per receiver (1,2,4,5,6,8,9)
  uint8_t ucVfoStat[2];     // VFO state per receiver (1..3)
  uint8_t ucRadioVariant;   // 0 first model, 1 second model
  uint8_t ucMode[3];        // ucMode bytes of the last status / scope frame
  uint8_t ucFlag2[12];      // ucFlag bytes 20..31 (used by the screens)
  uint8_t ucFKey;           // function-key byte
  uint8_t ucDinfo[3];       // last ucDinfo bytes
  uint8_t ucS1;             // screen the radio shows (1..9), 0 = none yet
  uint8_t ucS1Pending;      // S1 seen once, waiting for confirmation
  uint8_t ucColorMode;      // 0..4
  uint8_t ucColorPending;   // colour-mode bits seen once (0 = none)
  uint8_t ucDualStat;       // last scope frame was a dual-capable single/dual view
  uint8_t ucQMBDisp;        // QMB display on (second model)
  uint8_t ucRefresh;        // refresh state (second model, top nibble of ucMode[1])
  uint8_t ucRefKeyShown;    // reference function key shown
  int16_t siQMB[5][2];      // QMB values
  uint8_t ucSwr[60];        // temperature and SWR data
  uint8_t ucCWT[73];        // CW trainer data
  uint8_t ucMenu[396];      // menu list data
  uint8_t ucMem1[225];      // memory-channel list data
  uint8_t ucRotatorMapUse;  // S1 1 asked with bit 7 of ucDinfo[1] over the rotator: it uses the map
  uint32_t uRotatorMapMode; // the mode word remembered for that map use
  uint8_t ucAfSet[5];       // audio scope settings last seen: mode, source, att, level, sweep
  uint8_t ucAfSetValid;     // ucAfSet holds a status frame's settings
  int8_t cAfEvent;          // screen event of a changed audio setting (1, 2, 3, 5, 6), -1 none
};

// What the band-scope screens draw from: the drawing fields of the scope
// control table, copied by the display manager with every change.
struct IndScopeView {
  uint8_t ucSpanaFixFlag;         // 1 fixed range, otherwise centre mode
  uint8_t ucFixModeArrowFlag[2];  // 0 inside, 17 below, 18 above, 19 both
  uint8_t ucMarkerStat[2];        // bit 0: own marker line shown
  uint8_t ucDispType[2];          // 1 normal, 2 average, 4 peak, 8 peak B
  uint8_t ucStatusWin[2];         // dual status window: 2 hidden
  uint8_t ucAttBand[2];
  uint8_t ucSpan[2];
  uint8_t ucMarkerVfo[2][4];      // BCD Hz
  int16_t siMarkerOffsetNum[2];
  uint8_t ucQMB_DispFlag;
  int16_t siQMB[5][2];
  uint8_t ucScopeMode0;           // ucMode[0] of the last scope frame (window kind)
  uint32_t trace_seq;             // scope frames processed so far
  uint32_t draw_gen;              // bumped when the screens must draw afresh
};

// One consistent picture for the drawing threads.
struct IndPicture {
  uint32_t bScreenMode = SCREEN_LOGO;
  uint8_t ucFuncDispFlag = 1;  // function-key bar: 0 hidden, 1 keys, 2 function select
  ZB410Q_DATATABLE dat{};
  IndDecoded dec{};
  IndScopeView scope{};  // band-scope drawing fields
};
