#include "ctrlmain/display/core/RadioDecode.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/Packed.h"

void DecodeErrs::Add(const char* fmt, ...) {
  ++total;
  if (n >= MAX) return;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(msg[n], sizeof msg[n], fmt, ap);
  va_end(ap);
  ++n;
}

namespace {

// Operating mode nibble -> mode code (0 = not a mode).
constexpr uint8_t kOpMode[16] = {0, 1, 2, 4, 5, 6, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0};
// VFO state bits -> state (0 = error).
constexpr uint8_t kVfoStat[4] = {1, 2, 3, 0};
// Attenuator nibble -> dB code.
constexpr uint8_t kAtt[5] = {1, 3, 6, 18, 24};

inline uint8_t set12(uint8_t b, int bit) { return (b >> bit) & 1 ? 1 : 2; }  // set 1, clear 2
inline uint8_t set21(uint8_t b, int bit) { return (b >> bit) & 1 ? 2 : 1; }  // set 2, clear 1

}  // namespace

bool Bcd_Valid(const uint8_t b[4]) {
  for (int i = 0; i < 4; ++i)
    if ((b[i] >> 4) > 9 || (b[i] & 0x0F) > 9) return false;
  return true;
}

uint32_t Bcd_ToHz(const uint8_t b[4]) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v * 100 + (b[i] >> 4) * 10 + (b[i] & 0x0F);
  return v;
}

int Ind_Disp_ModeData_Anl_Routine(const uint8_t mode[2], IndDecoded* dec, DecodeErrs* e) {
  int rc = 0;
  const uint8_t op[2] = {uint8_t(mode[1] >> 4), uint8_t(mode[1] & 0x0F)};
  for (int r = 0; r < 2; ++r) {
    if (kOpMode[op[r]]) {
      dec->ucOpMode[r] = kOpMode[op[r]];
    } else {
      e->Add("%02x", mode[1]);
      rc = 1;
    }
  }
  const uint8_t vs[2] = {uint8_t((mode[0] >> 2) & 3), uint8_t(mode[0] & 3)};
  for (int r = 0; r < 2; ++r) {
    if (kVfoStat[vs[r]]) {
      dec->ucVfoStat[r] = kVfoStat[vs[r]];
    } else {
      e->Add("%02x", mode[0]);
      rc = 1;
    }
  }
  return rc;
}

int Ind_Disp_ChData_Anl_Routine(const uint8_t ch[10], ZB410Q_DATATABLE* dat, IndDecoded* dec,
                                DecodeErrs* e) {
  int rc = 0;
  const uint8_t variant = (ch[0] >> 4) & 3;
  dec->ucRadioVariant = (variant == 1 || variant == 2) ? 1 : 0;
  for (int r = 0; r < 2; ++r) {
    const uint8_t* p = ch + 5 * r;
    scope_data_tbl& t = dat->stDatTbl_DistancBand[r];
    const uint8_t vm = p[0] & 0x0F;
    if (vm <= 11) {
      t.ucVfoMode = uint8_t(vm + 1);
    } else {
      e->Add("%02x", p[0]);
      rc = 1;
    }
    if (Bcd_Valid(p + 1)) {
      memcpy(t.ucVfo, p + 1, 4);
    } else {
      e->Add("%02x%02x%02x%02x", p[1], p[2], p[3], p[4]);
      rc = 1;
    }
  }
  return rc;
}

namespace {
// Operating mode codes 1 LSB, 2 USB, 4 CW, 5 AM, 6 FM, 8 RTTY, 9 PKT (3 and 7
// are no modes): the width knob's range and its initial value, narrow and wide.
constexpr BandWidthCheck kNoMode{0xFF, 0xFF};
constexpr BandWidthCheck kBandWidth[2][10] = {
    {kNoMode, {13, 6}, {13, 6}, kNoMode, {13, 4}, {0, 0}, {0, 0}, kNoMode, {13, 4}, {13, 4}},
    {kNoMode, {31, 18}, {31, 18}, kNoMode, {31, 16}, {3, 1}, {1, 0}, kNoMode, {31, 11}, {31, 11}},
};
}  // namespace

const BandWidthCheck* BandWidth_Check(uint8_t op_mode, uint8_t table) {
  if (table > 1 || op_mode >= 10) return nullptr;
  const BandWidthCheck* c = &kBandWidth[table][op_mode];
  return c->max == 0xFF ? nullptr : c;
}

uint8_t BandWidth_Mark(uint8_t op_mode, const scope_data_tbl& t) {
  if (t.ucBandWidth[1]) return BW_FIXED;
  const BandWidthCheck* c = BandWidth_Check(op_mode, t.ucBandWidth[0]);
  return c && t.ucWidth != c->initial ? BW_CHANGED : BW_INITIAL;
}

int Ind_Disp_ScopeFlag1_Anl_Routine(const uint8_t flag[20], ZB410Q_DATATABLE* dat, DecodeErrs* e,
                                    const uint8_t* op_mode) {
  int rc = 0;
  auto bad = [&](uint8_t b) {
    e->Add("%02x", b);
    rc = 1;
  };
  for (int r = 0; r < 2; ++r) {
    const uint8_t* b = flag + 10 * r;
    scope_data_tbl& t = dat->stDatTbl_DistancBand[r];
    // byte 0: lock 7, rx/tx 6-5, fast 4, data tx 3, r-ant 2, antenna 1-0
    t.ucLockStat = set12(b[0], 7);
    t.ucRxTxStat = uint8_t(((b[0] >> 6) & 1) + (((b[0] >> 5) & 1) << 1));
    t.ucFast = set21(b[0], 4);
    t.ucDataTx = set21(b[0], 3);
    t.ucRAnt = set21(b[0], 2);
    t.ucAnt = uint8_t((b[0] & 3) + 1);
    // byte 1: roofing filter 7-6, clarifier 5-4, tuning step 3, preselector 2-0
    const uint8_t rfil = b[1] >> 6;
    if (rfil < 3) t.ucRfil = uint8_t(rfil + 1);
    else bad(b[1]);
    t.ucClar = uint8_t(((b[1] >> 4) & 3) + 1);
    t.ucTs = set21(b[1], 3);
    if ((b[1] & 7) <= 4) t.ucPsel = b[1] & 7;
    else bad(b[1]);
    t.ucUTun = b[2];
    t.ucVrf = b[3];
    // bytes 4-5: IF shift frequency, kept as received for the scope screens
    t.ucXF_Freq[0] = b[4];
    t.ucXF_Freq[1] = b[5];
    t.ucNar = b[6];
    // byte 7: RF amplifier 7-6, attenuator 3-0
    t.ucRfAmp = uint8_t((b[7] >> 6) + 1);
    if ((b[7] & 0x0F) < 5) t.ucAtt = kAtt[b[7] & 0x0F];
    else bad(b[7]);
    // byte 8: width shift, sign in bit 7, knob index 0..64 in bits 6-0
    if ((b[8] & 0x7F) <= 64) t.ucShift = b[8];
    else bad(b[8]);
    // byte 9: fixed 7, check table 6, band-width value 5-0, within the
    // limit of the receiver's operating mode
    const BandWidthCheck* bw = op_mode ? BandWidth_Check(op_mode[r], (b[9] >> 6) & 1) : nullptr;
    if (bw && (b[9] & 0x3F) > bw->max) {
      bad(b[9]);
    } else {
      t.ucWidth = b[9] & 0x3F;
      t.ucBandWidth[0] = (b[9] >> 6) & 1;
      t.ucBandWidth[1] = (b[9] >> 7) & 1;
    }
  }
  return rc;
}

int Ind_Disp_ScopeFlag2_Anl_Routine(const uint8_t mode[2], const uint8_t flag[32], IndDecoded* dec) {
  dec->ucMode[0] = mode[0];
  dec->ucMode[1] = mode[1];
  memcpy(dec->ucFlag2, flag + 20, sizeof dec->ucFlag2);
  return 0;
}

bool Is_ScopeData_Cmd(uint8_t cmd) { return cmd == 0x03 || (cmd >= 0x05 && cmd <= 0x0C); }

ScopePlacement Scope_Placement(uint8_t cmd, uint8_t mode0) {
  ScopePlacement p;
  if (!Is_ScopeData_Cmd(cmd)) return p;
  p.qmb = cmd >= 0x07;
  p.sample_off = cmd >= 0x0A ? 4 : 3;
  p.rx = (mode0 >> 4) & 1;
  const bool dual = cmd == 0x05 || cmd == 0x08 || cmd == 0x0B;
  if (dual) {
    p.ok = p.dual = true;
    p.count = SCOPE_POINTS;
    return p;
  }
  switch (mode0 >> 5) {
    case 0: case 1: case 2: p.count = SCOPE_POINTS; p.pos = 0; break;
    case 4: p.count = 375; p.pos = 187; break;
    case 5: p.count = 249; p.pos = 250; break;
    case 6: p.count = 75; p.pos = 337; break;
    default: return p;  // 011 and 111 are not views
  }
  // Window frames carry only window views; full-width frames only full traces
  // or a window cut from their front.
  const bool window_cmd = cmd == 0x06 || cmd == 0x09 || cmd == 0x0C;
  if (window_cmd && p.count == SCOPE_POINTS) return p;
  p.ok = true;
  return p;
}

int Scope_FrameLen(const ScopePlacement& p) {
  return p.sample_off + p.count * (p.dual ? 2 : 1) + (p.qmb ? 20 : 0) + 1;
}

// Writes one block of samples into a trace, leaving out values above 80.
static int store_block(const uint8_t* s, int count, uint8_t* level, int* bad_index) {
  int bad = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t v = s[i];
    if (v > 80) {
      if (bad == 0) *bad_index = i;
      ++bad;
      continue;
    }
    if (level[i] != v) level[i] = v;  // only changed bytes are written
  }
  return bad;
}

int Ind_Disp_ScopeData_Anl_Routine(const uint8_t* frame, int len, ZB410Q_DATATABLE* dat,
                                   DecodeErrs* e) {
  if (len < 4) {
    e->Add("len %d", len);
    return 1;
  }
  const ScopePlacement p = Scope_Placement(frame[0], frame[1]);
  if (!p.ok) {
    e->Add("%02x%02x", frame[0], frame[1]);
    return 1;
  }
  // Samples of a full-width frame that carries a window view: the frame holds
  // 749 (or 2 x 749) samples; the view takes the first count of them.
  int held = p.count;
  const bool window_cmd = frame[0] == 0x06 || frame[0] == 0x09 || frame[0] == 0x0C;
  if (!window_cmd && !p.dual) held = SCOPE_POINTS;
  const int need = p.sample_off + held * (p.dual ? 2 : 1) + 1;
  if (len < need) {
    e->Add("len %d", len);
    return 1;
  }
  int bad = 0, idx = 0;
  const uint8_t* s = frame + p.sample_off;
  if (p.dual) {
    bad += store_block(s, SCOPE_POINTS, dat->stDatTbl_DistancBand[0].stSpAnaScanDat.ucLevel, &idx);
    int idx2 = 0;
    const int b2 = store_block(s + SCOPE_POINTS, SCOPE_POINTS,
                               dat->stDatTbl_DistancBand[1].stSpAnaScanDat.ucLevel, &idx2);
    if (bad == 0 && b2) idx = SCOPE_POINTS + idx2;
    bad += b2;
  } else {
    bad = store_block(s, p.count, dat->stDatTbl_DistancBand[p.rx].stSpAnaScanDat.ucLevel + p.pos, &idx);
  }
  if (bad) {
    // One note per frame: the first sample left out and how many there were.
    e->Add("%d:%d", idx, bad);
    return 1;
  }
  return 0;
}

void getQMBData(const uint8_t q20[20], int16_t out[5][2]) {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j) {
      const uint8_t* p = q20 + 4 * i + 2 * j;
      out[i][j] = int16_t(sidecar::get_be16(p));
    }
}

namespace {

// Scope frames 0x03, 0x05..0x0C: command, ucMode (2 bytes; 3 from 0x0A on),
// samples (749, 2 x 749 for the dual views, or the window's count), QMB
// (20 bytes from 0x07 on), checksum.  See Scope_Placement.
int decode_scope(const uint8_t* frame, int len, ZB410Q_DATATABLE* dat, IndDecoded* dec, DecodeErrs* e) {
  const uint8_t cmd = frame[0];
  int rc = Ind_Disp_ScopeData_Anl_Routine(frame, len, dat, e);
  dec->ucMode[0] = frame[1];
  dec->ucMode[1] = frame[2];
  const ScopePlacement p = Scope_Placement(cmd, frame[1]);
  if (!p.ok) return 1;
  if (cmd == 0x03 || cmd == 0x05) dec->ucDualStat = 1;
  if (cmd >= 0x0A) {
    dec->ucMode[2] = frame[3];
    dec->ucRefresh = frame[2] >> 4;
    dec->ucQMBDisp = (frame[2] >> 2) & 1;
    dec->ucRefKeyShown = 1;
  } else {
    dec->ucRefKeyShown = 0;
  }
  if (p.qmb) {
    // The QMB bytes follow the samples directly, also in window frames of
    // 249 or 75 samples: never read past the frame.
    const int held = (cmd == 0x09 || cmd == 0x0C || p.dual) ? p.count * (p.dual ? 2 : 1) : SCOPE_POINTS;
    const int off = p.sample_off + held;
    if (off + 20 + 1 <= len) {
      getQMBData(frame + off, dec->siQMB);
    } else {
      e->Add("qmb %d", len);
      rc = 1;
    }
  } else {
    memset(dec->siQMB, 0, sizeof dec->siQMB);  // the normal-type views show no QMB
  }
  return rc;
}

// Fixed-size lists: command, the payload copied as it is, checksum.
//   0x20 temperature and SWR (60 bytes), 0x30 menu list (396),
//   0x38 memory-channel list (225), 0x50 CW trainer (73).
int decode_swr(const uint8_t* f, int, ZB410Q_DATATABLE*, IndDecoded* dec, DecodeErrs*) {
  memcpy(dec->ucSwr, f + 1, sizeof dec->ucSwr);
  return 0;
}
int decode_menu(const uint8_t* f, int, ZB410Q_DATATABLE*, IndDecoded* dec, DecodeErrs*) {
  memcpy(dec->ucMenu, f + 1, sizeof dec->ucMenu);
  return 0;
}
int decode_mem(const uint8_t* f, int, ZB410Q_DATATABLE*, IndDecoded* dec, DecodeErrs*) {
  memcpy(dec->ucMem1, f + 1, sizeof dec->ucMem1);
  return 0;
}
int decode_cwt(const uint8_t* f, int, ZB410Q_DATATABLE*, IndDecoded* dec, DecodeErrs*) {
  memcpy(dec->ucCWT, f + 1, sizeof dec->ucCWT);
  return 0;
}

// Rotator frames 0x40..0x44 (command, 14 bytes, checksum): byte 1 mode 7,
// rotator mode 6-5, base direction 3-0; 2 direction, 3 speed, 4 preset,
// 5 memory number, 6..14 memory directions (255 = empty).
int decode_rotator(const uint8_t* f, int, ZB410Q_DATATABLE* dat, IndDecoded*, DecodeErrs* e) {
  const uint8_t* r = f + 1;
  zb410q_rotator_data* t = &dat->stDatTbl_Rotator;
  int rc = 0;
  t->ucMode = (r[0] & 0x80) ? 2 : 1;
  const uint8_t rm = (r[0] >> 5) & 3;
  if (rm < 3) t->ucRotatorMode = uint8_t(rm + 1);
  else { e->Add("%02x", r[0]); rc = 1; }
  const uint8_t base = r[0] & 0x0F;
  if (base >= 1 && base <= 4) t->ucBaseDirection = base;
  else { e->Add("%02x", r[0]); rc = 1; }
  auto clamp = [&](uint8_t v, uint8_t max) -> uint8_t {
    if (v > max) { e->Add("%02x", v); rc = 1; return max; }
    return v;
  };
  t->ucDirection = clamp(r[1], 225);
  t->ucSpeed = clamp(r[2], 100);
  t->ucPresetDirection = clamp(r[3], 180);
  t->ucMem_Ch_no = clamp(r[4], 8);
  for (int i = 0; i < 9; ++i)
    t->stMem[i].ucMemDirection = r[5 + i] == 255 ? 255 : clamp(r[5 + i], 225);
  return rc;
}

constexpr int kScopeMin = 4;  // command and the three ucMode bytes a decoder may read

// The decoder table: command, shortest frame the decoder reads (command to
// checksum), decoder.  A shorter frame is refused with a note ("len N").
constexpr RadioDecoder kDecoders[] = {
    {0x03, kScopeMin, decode_scope},
    {0x05, kScopeMin, decode_scope},
    {0x06, kScopeMin, decode_scope},
    {0x07, kScopeMin, decode_scope},
    {0x08, kScopeMin, decode_scope},
    {0x09, kScopeMin, decode_scope},
    {0x0A, kScopeMin, decode_scope},
    {0x0B, kScopeMin, decode_scope},
    {0x0C, kScopeMin, decode_scope},
    {0x20, 1 + 60 + 1, decode_swr},
    {0x30, 1 + 396 + 1, decode_menu},
    {0x38, 1 + 225 + 1, decode_mem},
    {0x40, 16, decode_rotator},
    {0x41, 16, decode_rotator},
    {0x42, 16, decode_rotator},
    {0x43, 16, decode_rotator},
    {0x44, 16, decode_rotator},
    {0x50, 1 + 73 + 1, decode_cwt},
};
static_assert(sizeof(IndDecoded::ucSwr) == 60 && sizeof(IndDecoded::ucMenu) == 396 &&
              sizeof(IndDecoded::ucMem1) == 225 && sizeof(IndDecoded::ucCWT) == 73);

}  // namespace

const RadioDecoder* Radio_Decoder_Find(uint8_t cmd) {
  for (const RadioDecoder& d : kDecoders)
    if (d.cmd == cmd) return &d;
  return nullptr;
}

int Radio_Decoder_Count() { return int(sizeof kDecoders / sizeof kDecoders[0]); }
const RadioDecoder* Radio_Decoder_At(int i) {
  return i >= 0 && i < Radio_Decoder_Count() ? &kDecoders[i] : nullptr;
}

int Ind_Disp_DataTable_Set(const uint8_t* frame, int len, ZB410Q_DATATABLE* dat, IndDecoded* dec,
                           DecodeErrs* e) {
  if (len < 2) return 0;
  const RadioDecoder* d = Radio_Decoder_Find(frame[0]);
  if (!d) return 0;
  if (len < d->min_len) {
    e->Add("len %d", len);
    return 1;
  }
  return d->decode(frame, len, dat, dec, e);
}
