/*
 * Keeps a running average and a peak hold for each of the two traces in the display data table's
 * scan data, and decides on each new trace whether to accumulate or start over.
 * Ind_SpAna_Event_Handler runs the analysis only after a stored scope frame has raised
 * ucNewTraceFlag. Ind_SpAnaTraceDataAnl compares the control table against the values saved at the
 * last reset (stLastDataTbl and the per-trace records), and flags from
 * Ind_SpAna_StartFreqExChangeAnl feed it in fixed mode. The file also holds the QMB and
 * refresh-key table helpers and the BCD arithmetic for marker columns and scale labels.
 */
#include "ctrlmain/scope/core/SpAnaTrace.h"

#include <cstdio>
#include <cstring>

namespace {

// Masking off the low byte and bit 31 groups all variants of one scope screen under one value.
constexpr uint32_t kScreenMask = 0x7FFFFF00u;

uint32_t group(const SpAnaContext& c) { return c.screen_mode & kScreenMask; }
bool valid_trace(int t) { return t == 0 || t == 1; }

void reset_trace(SpAnaContext& c, int t) {
  Ind_SpanaAverageData_Reset(c, t);
  Ind_SpanaPeakHoldData_Reset(c, t);
}

DataTbl_SpAna& scan(SpAnaContext& c, int t) { return c.dat->stDatTbl_DistancBand[t].stSpAnaScanDat; }

// One accumulation step of one trace by its display type.
void accumulate(SpAnaContext& c, int t) {
  DataTbl_SpAna& d = scan(c, t);
  switch (c.spana->ucDispType[t]) {
    case DISP_PEAK:
    case DISP_PEAK_B:
      for (int p = 0; p < SCOPE_POINTS; ++p)
        if (d.ucLevel[p] > d.ucPeakLevel[p]) d.ucPeakLevel[p] = d.ucLevel[p];
      break;
    case DISP_AVERAGE:
      for (int p = 0; p < SCOPE_POINTS; ++p)
        d.ucAverageLevel[p] = uint8_t((unsigned(d.ucAverageLevel[p]) + d.ucLevel[p]) >> 1);
      break;
    default:
      break;
  }
}

// Span table.  Codes 3 ("750 kHz") and 7 ("75 kHz") get their proportional
// divisors, steps and label rows, so that markers and scales match the
// width the label announces.
const SpanInfo kSpans[10] = {
    {"", 100, 5, {"-10k", "-5k", "+5k", "+10k"}},
    {"2500 kHz", 10000, 500, {"-1000k", "-500k", "+500k", "+1000k"}},
    {"1000 kHz", 4000, 200, {"-400k", "-200k", "+200k", "+400k"}},
    {"750 kHz", 3000, 150, {"-300k", "-150k", "+150k", "+300k"}},
    {"500 kHz", 2000, 100, {"-200k", "-100k", "+100k", "+200k"}},
    {"250 kHz", 1000, 50, {"-100k", "-50k", "+50k", "+100k"}},
    {"100 kHz", 400, 20, {"-40k", "-20k", "+20k", "+40k"}},
    {"75 kHz", 300, 15, {"-30k", "-15k", "+15k", "+30k"}},
    {"50 kHz", 200, 10, {"-20k", "-10k", "+10k", "+20k"}},
    {"25 kHz", 100, 5, {"-10k", "-5k", "+5k", "+10k"}},
};

}  // namespace

const int kSpAnaTickCTR[4] = {96, 246, 546, 696};
const int kSpAnaTickFIX[4] = {171, 321, 471, 621};

// Codes outside 0..9 get the entry of code 0.
const SpanInfo& SpAna_Span(int span) { return (span >= 0 && span <= 9) ? kSpans[span] : kSpans[0]; }

// Selector 0 or 1 clears one trace and SPANA_BOTH clears both; any other selector does nothing,
// and 0 is returned in every case.
int Ind_SpanaAverageData_Reset(SpAnaContext& c, int sel) {
  if (sel == 0 || sel == 1) memset(scan(c, sel).ucAverageLevel, 0, SCOPE_POINTS);
  if (sel == SPANA_BOTH)
    for (int t = 0; t < 2; ++t) memset(scan(c, t).ucAverageLevel, 0, SCOPE_POINTS);
  return 0;
}

int Ind_SpanaPeakHoldData_Reset(SpAnaContext& c, int sel) {
  if (sel == 0 || sel == 1) memset(scan(c, sel).ucPeakLevel, 0, SCOPE_POINTS);
  if (sel == SPANA_BOTH)
    for (int t = 0; t < 2; ++t) memset(scan(c, t).ucPeakLevel, 0, SCOPE_POINTS);
  return 0;
}

int Ind_SpAnaTraceData_Reset(SpAnaContext& c) {
  Ind_SpanaAverageData_Reset(c, SPANA_BOTH);
  Ind_SpanaPeakHoldData_Reset(c, SPANA_BOTH);
  return 0;
}

// Hides the QMB markers, drops every QMB position, clears the refresh-key state and both traces'
// accumulations.
int Ind_SpAnaSasupend_Reset(SpAnaContext& c) {
  Ind_SpAna_QMBCtrlTbl_Init(*c.spana);
  Ind_SpAna_RefCtrlTbl_Init(*c.spana);
  Ind_SpAnaTraceData_Reset(c);
  return 0;
}

// The 0xFF values in the reset records and ucBeforTraceFixFlag differ from any span (0..9) or
// fixed flag, so the first trace after this always resets.
void Ind_SpAna_Tables_Init(SpAnaContext& c) {
  zb410q_ind_spana_tbl& s = *c.spana;
  Ind_SpAna_RefCtrlTbl_Init(s);
  Ind_SpAna_QMBCtrlTbl_Init(s);
  memset(s.ucMarkerStat, 0, sizeof s.ucMarkerStat);
  memset(s.ucDispType, 0, sizeof s.ucDispType);
  memset(s.ucSpan, 0, sizeof s.ucSpan);
  memset(s.ucAttBand, 0, sizeof s.ucAttBand);
  memset(s.ucMarkerVfo, 0, sizeof s.ucMarkerVfo);
  memset(s.stLastDataTbl.ucLastDispType, 0, sizeof s.stLastDataTbl.ucLastDispType);
  s.stLastDataTbl.ucBeforTraceFixFlag = 0xFF;
  for (int t = 0; t < 2; ++t) {
    zb410q_spana_data_reset& l = c.last[t];
    memset(l.ucLastVfo, 0xFF, sizeof l.ucLastVfo);
    l.ucLastSpan = l.ucLastRbw = l.ucLastAttBand = l.ucLastSwp = 0xFF;
    l.ucAveAccumulateCnt = 0xFF;
    memset(&l.stSpAnaScanDat, 0xFF, sizeof l.stSpAnaScanDat);
  }
}

// Dual screens accumulate both traces whatever n is; single screens accumulate only trace n if it
// is 0 or 1; other screen groups accumulate nothing.
int Ind_SpAnaTraceDataRecord(SpAnaContext& c, int n) {
  uint32_t g = group(c);
  if (g == SPANA_DUAL_A || g == SPANA_DUAL_B) {
    accumulate(c, 0);
    accumulate(c, 1);
  } else if ((g == SPANA_SINGLE_A || g == SPANA_SINGLE_B) && valid_trace(n)) {
    accumulate(c, n);
  }
  return 0;
}

// For each trace, the first reset rule that matches clears its average and peak and skips
// accumulation; only trace n accumulates, and only when no rule matched. Resetting the other trace
// does not stop trace n from accumulating. Window screens are left alone.
int Ind_SpAnaTraceDataAnl(SpAnaContext& c, int n) {
  uint32_t g = group(c);
  if (g == SPANA_WINDOW_A || g == SPANA_WINDOW_B) return 0;
  zb410q_ind_spana_tbl& s = *c.spana;
  zb470q_ind_spana_last_data_tbl& ld = s.stLastDataTbl;
  bool changed = false;
  for (int i = 0; i < 2; ++i) {
    // Checked only for trace n: a switch between fixed and centre mode, or no trace kept yet (0xFF
    // after init).
    if (i == n && (ld.ucBeforTraceFixFlag != s.ucSpanaFixFlag || ld.ucBeforTraceFixFlag == 0xFF)) {
      reset_trace(c, n);
      ld.ucBeforTraceFixFlag = s.ucSpanaFixFlag;
      changed = true;
      continue;
    }
    const zb410q_spana_data_reset& l = c.last[i];
    if (ld.ucLastDispType[i] != s.ucDispType[i] || l.ucLastSpan != s.ucSpan[i] ||
        l.ucLastAttBand != s.ucAttBand[i]) {
      reset_trace(c, i);
      changed = true;
      continue;
    }
    // A pending refresh-key request resets only trace n; since changed is then set, the request is
    // cleared below.
    if (i == n && s.stRefKeyCtrlTbl.ucRefreshActFlag == 1) {
      reset_trace(c, i);
      changed = true;
      continue;
    }
    // Fixed mode watches the start-frequency change flag; centre mode watches the receiver
    // frequency against the one saved at the last reset.
    if (s.ucSpanaFixFlag == 1) {
      if (s.ucStartFreqExChangeFlag[i]) {
        reset_trace(c, i);
        changed = true;
        continue;
      }
    } else if (memcmp(l.ucLastVfo, c.dat->stDatTbl_DistancBand[i].ucVfo, 4) != 0) {
      reset_trace(c, i);
      changed = true;
      continue;
    }
    if (i == n) Ind_SpAnaTraceDataRecord(c, n);
  }
  // After any reset, both traces' current values become the new reference, so the other trace is
  // not reset by the same difference next time.
  if (changed) {
    for (int j = 0; j < 2; ++j) {
      ld.ucLastDispType[j] = s.ucDispType[j];
      c.last[j].ucLastSpan = s.ucSpan[j];
      c.last[j].ucLastAttBand = s.ucAttBand[j];
      memcpy(c.last[j].ucLastVfo, c.dat->stDatTbl_DistancBand[j].ucVfo, 4);
      s.ucStartFreqExChangeFlag[j] = 0;
    }
    ld.ucLastSpanaFixFlag = s.ucSpanaFixFlag;
    s.stRefKeyCtrlTbl.ucRefreshActFlag = 0;
  }
  return 0;
}

int Ind_SpAna_Event_Handler(SpAnaContext& c, int event_code, int trace) {
  // ucNewTraceFlag is cleared here, so repeated events without a new stored frame do nothing. QMB
  // positions are also dropped while the QMB markers are hidden.
  if (event_code == SPANA_EVENT_TRACE && c.spana->ucNewTraceFlag == 1) {
    Ind_SpAnaTraceDataAnl(c, trace);
    Ind_SpAna_QMBData_UnVisibleStat_Set(*c.spana);
    c.spana->ucNewTraceFlag = 0;
  }
  return 0;
}

// Only in fixed mode: a changed four-byte start frequency raises the trace's flag and becomes the
// new reference; Ind_SpAnaTraceDataAnl clears the flags after a reset.
int Ind_SpAna_StartFreqExChangeAnl(SpAnaContext& c) {
  zb410q_ind_spana_tbl& s = *c.spana;
  if (s.ucSpanaFixFlag != 1) return 0;
  for (int i = 0; i < 2; ++i) {
    if (memcmp(s.ucMarkerVfo[i], s.stLastDataTbl.ucLastStartFreq[i], 4) != 0) {
      s.ucStartFreqExChangeFlag[i] = 1;
      memcpy(s.stLastDataTbl.ucLastStartFreq[i], s.ucMarkerVfo[i], 4);
    }
  }
  return 0;
}

uint8_t Ind_SpAna_GetStat_StartFreqExChangeFlag(const SpAnaContext& c, int t) {
  return valid_trace(t) ? c.spana->ucStartFreqExChangeFlag[t] : 0;
}

int Ind_SpAna_PutStat_StartFreqExChangeFlag(SpAnaContext& c, int t, uint8_t v) {
  if (valid_trace(t)) c.spana->ucStartFreqExChangeFlag[t] = v;
  return 0;
}

// ---- QMB table ----

int Ind_SpAna_QMBCtrlTbl_Init(zb410q_ind_spana_tbl& t) {
  t.stQMB_DispCtrlTbl.ucQMB_DispFlag = 0;
  for (auto& m : t.stQMB_DispCtrlTbl.siQMB)
    for (auto& v : m) v = -1;
  return 0;
}
int Ind_SpAna_QMBCtrlTbl_NmlType_Reset(zb410q_ind_spana_tbl& t) {
  t.stQMB_DispCtrlTbl.ucQMB_DispFlag = 0;
  return 0;
}
int Ind_SpAna_QMBCtrlTbl_QMBType_Reset(zb410q_ind_spana_tbl& t) {
  t.stQMB_DispCtrlTbl.ucQMB_DispFlag = 1;
  return 0;
}
// Does nothing and returns 0.
int Ind_SpAna_QMBCtrlTbl_ZB470QType_Reset(zb410q_ind_spana_tbl&) { return 0; }
uint8_t Ind_SpAna_QMBCtrlTbl_StatGet(const zb410q_ind_spana_tbl& t) { return t.stQMB_DispCtrlTbl.ucQMB_DispFlag; }
int Ind_SpAna_QMBCtrlTbl_StatPut(zb410q_ind_spana_tbl& t, uint8_t f) {
  t.stQMB_DispCtrlTbl.ucQMB_DispFlag = f;
  return 0;
}
int Ind_SpAna_QMBData_UnVisibleStat_Set(zb410q_ind_spana_tbl& t) {
  if (t.stQMB_DispCtrlTbl.ucQMB_DispFlag == 0)
    for (auto& m : t.stQMB_DispCtrlTbl.siQMB)
      for (auto& v : m) v = -1;
  return 0;
}

// ---- refresh-key table ----

int Ind_SpAna_RefCtrlTbl_Init(zb410q_ind_spana_tbl& t) {
  t.stRefKeyCtrlTbl = {0, 0, 0};
  return 0;
}
int Ind_SpAna_RefCtrlTbl_NmlType_Reset(zb410q_ind_spana_tbl& t) { return Ind_SpAna_RefCtrlTbl_Init(t); }
int Ind_SpAna_RefCtrlTbl_QMBType_Reset(zb410q_ind_spana_tbl& t) { return Ind_SpAna_RefCtrlTbl_Init(t); }
// Does nothing and returns 0.
int Ind_SpAna_RefCtrlTbl_ZB470QType_Reset(zb410q_ind_spana_tbl&) { return 0; }

uint8_t Ind_SpAna_RefCtrlTbl_StatGet(const zb410q_ind_spana_tbl& t, int sel) {
  switch (sel) {
    case 1: return t.stRefKeyCtrlTbl.ucInitFlag;
    case 2: return t.stRefKeyCtrlTbl.ucLastRefKeyInfo;
    case 3: return t.stRefKeyCtrlTbl.ucRefreshActFlag;
    default: return 0;
  }
}

// Returns the selector it was given, including selectors it ignores.
int Ind_SpAna_RefCtrlTbl_StatPut(zb410q_ind_spana_tbl& t, int sel, uint8_t v) {
  switch (sel) {
    case 1: t.stRefKeyCtrlTbl.ucInitFlag = v; break;
    case 2: t.stRefKeyCtrlTbl.ucLastRefKeyInfo = v; break;
    case 3: t.stRefKeyCtrlTbl.ucRefreshActFlag = v; break;
    default: break;
  }
  return sel;
}

// The first key only initialises; later a changed key makes a one-shot request and an unchanged
// key clears it. Keys 3, 3, 5, 5 give requests 0, 0, 1, 0.
void Ind_Disp_Mode_ZB470Q_RefreshData_Anl(zb410q_ind_spana_tbl& t, uint8_t k) {
  auto& r = t.stRefKeyCtrlTbl;
  if (r.ucInitFlag == 0) {
    r.ucInitFlag = 1;
    r.ucLastRefKeyInfo = k;
    r.ucRefreshActFlag = 0;
  } else if (k != r.ucLastRefKeyInfo) {
    r.ucLastRefKeyInfo = k;
    r.ucRefreshActFlag = 1;
  } else {
    r.ucRefreshActFlag = 0;
  }
}

// ---- frequencies and scale ----

int Ind_AreaC_SpAna_Nml_BCDtoInt(const uint8_t* bcd, int digits, long* out) {
  long v = 0;
  for (int i = 0; i < digits; ++i) {
    uint8_t b = bcd[i / 2];
    int d = (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
    if (d > 9) return 1;
    v = v * 10 + d;
  }
  *out = v;
  return 0;
}

// A bad BCD leaves its value at 0. Example: span 4 (divisor 2000), marker 100000 Hz above centre:
// 100000 * 3 / 2000 = 150, column 546, the third centre tick. Accepted offsets ±374 give columns
// 22..770.
int Ind_AreaC_SpAna_Nml_MarkerTag2X_CTR(const uint8_t* centre_bcd, const uint8_t* marker_bcd, int span) {
  long centre = 0, marker = 0;
  Ind_AreaC_SpAna_Nml_BCDtoInt(centre_bcd, 8, &centre);
  Ind_AreaC_SpAna_Nml_BCDtoInt(marker_bcd, 8, &marker);
  double b = double(marker - centre) * 3.0 / SpAna_Span(span).divisor;
  if (b < -374) return -2;
  if (b > 374) return -1;
  return int(b + 396);
}

// Example: span 4, marker 200000 Hz above start: 300, column 321, the second fixed tick. Offsets
// 0..749 give columns 21..770.
int Ind_AreaC_SpAna_Nml_MarkerTag2X_FIX(const uint8_t* start_bcd, const uint8_t* marker_bcd, int span) {
  long start = 0, marker = 0;
  Ind_AreaC_SpAna_Nml_BCDtoInt(start_bcd, 8, &start);
  Ind_AreaC_SpAna_Nml_BCDtoInt(marker_bcd, 8, &marker);
  double b = double(marker - start) * 3.0 / SpAna_Span(span).divisor;
  if (b < 0) return -2;
  if (b > 749) return -1;
  return int(b + 21);
}

// Label columns 8 + 75 * {1, 3, 7, 9} = 83, 233, 533, 683, all at y 23.
void SpAna_Scale_CTR(int span, ScaleLabel out[4]) {
  static const int k[4] = {1, 3, 7, 9};
  const SpanInfo& s = SpAna_Span(span);
  for (int i = 0; i < 4; ++i) out[i] = {8 + 75 * k[i], 23, s.row[i]};
}

// The first five of the eight Hz digits are the start in kHz: 07100000 Hz reads 7100. With span 4
// (step 100) the first label is 7200, printed "7.200" at x 155; later ones sit 150 px apart.
bool SpAna_Scale_FIX(const uint8_t* start_bcd, int span, ScaleLabel out[4]) {
  long start_khz = 0;
  bool ok = Ind_AreaC_SpAna_Nml_BCDtoInt(start_bcd, 5, &start_khz) == 0;
  const SpanInfo& s = SpAna_Span(span);
  for (int k = 1; k <= 4; ++k) {
    long f = start_khz + long(s.fix_step_khz) * k;
    char buf[24];
    snprintf(buf, sizeof buf, "%0ld.%03ld", f / 1000, f % 1000);
    out[k - 1] = {5 + 150 * k, 23, ok ? buf : ""};
  }
  return ok;
}
