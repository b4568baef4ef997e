/*
 * Decodes the twelve scope bytes of the radio's status frame into the scope control table,
 * counting bad values and describing the first one in err. It also applies a stored scope frame's
 * command to the new-trace flag, the QMB table and the refresh-key bookkeeping, and copies the
 * table's drawing fields into a view. A field whose byte is out of range keeps its old value.
 */
#include "ctrlmain/scope/core/SpAnaStatus.h"

#include "ctrlmain/scope/core/SpAnaTrace.h"

#include <cstdio>
#include <cstring>

namespace {
const uint8_t kDispType[8] = {0, DISP_NORMAL, DISP_AVERAGE, DISP_PEAK, DISP_PEAK_B, 16, 0xFF, 0xFF};
const uint8_t kArrow[4] = {0, 17, 18, 19};

// True when both nibbles of each of the n bytes are decimal digits; n of 0 gives true.
bool bcd_ok(const uint8_t* b, int n) {
  for (int i = 0; i < n; ++i)
    if ((b[i] >> 4) > 9 || (b[i] & 0x0F) > 9) return false;
  return true;
}
}  // namespace

int Ind_Disp_SpAna_Func_Anl_Routine(const uint8_t f[12], zb410q_ind_spana_tbl& s, char err[12]) {
  int errors = 0;
  // Every bad byte is counted, but only the first is written to err, so err is left untouched when
  // the result is 0.
  auto bad = [&](uint8_t b) {
    if (errors++ == 0) snprintf(err, 12, "%02x", b);
  };
  // Only the main receiver's byte carries the fixed-mode bit.
  s.ucSpanaFixFlag = (f[0] & 1) ? 1 : 0;
  for (int t = 0; t < 2; ++t) {
    // Main receiver reads f[0..5], sub receiver f[6..11].
    const uint8_t* b = f + SPANA_FLAG_BYTES * t;
    const uint8_t span = b[0] >> 4;
    if (span <= 9) s.ucSpan[t] = span;
    else bad(b[0]);
    s.ucAttBand[t] = (b[0] >> 2) & 3;
    // The marker key toggles 1 (shown) and 2 (hidden) while the radio offers
    // a marker; the radio withdrawing it clears the state.
    if (!(b[0] & 2)) s.ucMarkerStat[t] = 0;
    else if (s.ucMarkerStat[t] == 0) s.ucMarkerStat[t] = 1;
    // b[1] >> 5 is 0..7, so the index stays inside the table; codes 6 and 7 map to 0xFF and are
    // reported. Example: b[1] = 0x60 gives index 3, DISP_PEAK.
    const uint8_t type = kDispType[b[1] >> 5];
    if (type != 0xFF) s.ucDispType[t] = type;
    else bad(b[1]);
    // Example: b[1] = 0x10 gives position 2, arrow flag 18.
    s.ucFixModeArrowFlag[t] = kArrow[(b[1] >> 3) & 3];
    // Ten-bit point index: b[1] = 0x01, b[2] = 0x2C gives 0x12C = 300.
    const int off = ((b[1] & 3) << 8) | b[2];
    if (off < SCOPE_POINTS) s.siMarkerOffsetNum[t] = int16_t(off);
    else bad(b[2]);
    if (bcd_ok(b + 3, 3)) {
      // The zero fourth byte supplies the last two digits, so the stored value is the eight-digit
      // BCD frequency in Hz.
      memcpy(s.ucMarkerVfo[t], b + 3, 3);
      s.ucMarkerVfo[t][3] = 0;
    } else {
      bad(b[3]);
    }
  }
  return errors;
}

void Ind_SpAna_ScopeFrame_Tables(zb410q_ind_spana_tbl& s, uint8_t cmd, uint8_t mode1,
                                 const int16_t qmb[5][2], bool qmb_ok) {
  // Window frames (0x06, 0x09, 0x0C) update the tables but do not raise the new-trace flag, so
  // they never start trace accumulation.
  const bool window = cmd == 0x06 || cmd == 0x09 || cmd == 0x0C;
  if (!window) s.ucNewTraceFlag = 1;
  // Commands up to 0x06 reset to the normal type, 0x07..0x09 to the QMB type, and higher commands
  // take QMB visibility and the refresh key from mode1.
  if (cmd <= 0x06) {
    Ind_SpAna_QMBCtrlTbl_NmlType_Reset(s);
    Ind_SpAna_RefCtrlTbl_NmlType_Reset(s);
  } else if (cmd <= 0x09) {
    Ind_SpAna_QMBCtrlTbl_QMBType_Reset(s);
    Ind_SpAna_RefCtrlTbl_QMBType_Reset(s);
  } else {
    // Second model: QMB shown when bit 2 of ucMode[1] is set; the refresh key
    // is the top nibble of ucMode[1].
    Ind_SpAna_QMBCtrlTbl_StatPut(s, (mode1 & 0x04) ? 1 : 0);
    Ind_Disp_Mode_ZB470Q_RefreshData_Anl(s, uint8_t(mode1 >> 4));
  }
  // QMB positions are taken only from commands 0x07 and above, and only when the caller marks them
  // valid; the whole five-by-two array is replaced.
  if (cmd >= 0x07 && qmb_ok) memcpy(s.stQMB_DispCtrlTbl.siQMB, qmb, sizeof s.stQMB_DispCtrlTbl.siQMB);
}

void Ind_SpAna_View_Fill(const zb410q_ind_spana_tbl& s, IndScopeView* v) {
  v->ucSpanaFixFlag = s.ucSpanaFixFlag;
  memcpy(v->ucFixModeArrowFlag, s.ucFixModeArrowFlag, 2);
  memcpy(v->ucMarkerStat, s.ucMarkerStat, 2);
  memcpy(v->ucDispType, s.ucDispType, 2);
  memcpy(v->ucStatusWin, s.ucStatusWin, 2);
  memcpy(v->ucAttBand, s.ucAttBand, 2);
  memcpy(v->ucSpan, s.ucSpan, 2);
  memcpy(v->ucMarkerVfo, s.ucMarkerVfo, sizeof v->ucMarkerVfo);
  memcpy(v->siMarkerOffsetNum, s.siMarkerOffsetNum, sizeof v->siMarkerOffsetNum);
  v->ucQMB_DispFlag = s.stQMB_DispCtrlTbl.ucQMB_DispFlag;
  memcpy(v->siQMB, s.stQMB_DispCtrlTbl.siQMB, sizeof v->siQMB);
}
