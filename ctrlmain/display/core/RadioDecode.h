// Pure decoders of the radio's frames into the display tables.  No X, no
// threads: the display manager calls them on its private copy of the tables
// and publishes the result (IndShared).  Each decoder returns 0, or 1 when a
// field could not be decoded; the offending bytes are noted in DecodeErrs and
// the field keeps its old value.
#pragma once
#include <cstdint>

#include "ctrlmain/display/core/DisplayTables.h"

// Error notes of one frame (no allocation; the caller writes them to the log).
struct DecodeErrs {
  static constexpr int MAX = 8;
  int n = 0;           // notes kept (at most MAX)
  int total = 0;       // errors seen
  char msg[MAX][12]{};  // fits the 11-byte detail of a log record
  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

// Status frame 0x02 (50 bytes):
//   0 cmd, 1..2 ucMode, 3..12 ucCh (2 x 5), 13..44 ucFlag (32), 45 ucFKey,
//   46..48 ucDinfo, 49 checksum
constexpr int STAT_FRAME_LEN = 50;
constexpr int STAT_MODE = 1, STAT_CH = 3, STAT_FLAG = 13, STAT_FKEY = 45, STAT_DINFO = 46;

// ucMode: high/low nibble of [1] the main/sub operating mode, bits 3-2/1-0 of
// [0] the main/sub VFO state.
int Ind_Disp_ModeData_Anl_Routine(const uint8_t mode[2], IndDecoded* dec, DecodeErrs* e);
// ucCh: per receiver 5 bytes: low nibble of byte 0 the VFO mode (0..11), then
// 8 BCD digits of the frequency.  Bits 5-4 of byte 0 of the main receiver: the
// radio variant (01 or 10 = second model).
int Ind_Disp_ChData_Anl_Routine(const uint8_t ch[10], ZB410Q_DATATABLE* dat, IndDecoded* dec,
                                DecodeErrs* e);
// First 20 bytes of ucFlag: 10 per receiver, main first.  With op_mode (the
// receivers' operating mode codes, ucOpMode) the band-width value of byte 9
// is checked against the mode's limit (BandWidth_Check); a value above it is
// reported and the old one kept.
int Ind_Disp_ScopeFlag1_Anl_Routine(const uint8_t flag[20], ZB410Q_DATATABLE* dat, DecodeErrs* e,
                                    const uint8_t* op_mode = nullptr);

// Band-width check tables of flag byte 9 (bit 6 selects the table: 0 narrow,
// 1 wide), per operating mode code: the largest value and the mode's initial
// value.  Null for a code that is no mode (no check).
struct BandWidthCheck {
  uint8_t max;
  uint8_t initial;
};
const BandWidthCheck* BandWidth_Check(uint8_t op_mode, uint8_t table);
// Band-width mark of a receiver: 2 not adjustable (bit 7 of byte 9), 1 changed
// from the mode's initial narrow or wide value, 0 at it (or no table).
enum : uint8_t { BW_INITIAL = 0, BW_CHANGED = 1, BW_FIXED = 2 };
uint8_t BandWidth_Mark(uint8_t op_mode, const scope_data_tbl& t);
// Keeps ucMode and the remaining flag bytes for the screens.
int Ind_Disp_ScopeFlag2_Anl_Routine(const uint8_t mode[2], const uint8_t flag[32], IndDecoded* dec);

// Where the samples of a scope frame go.
struct ScopePlacement {
  bool ok = false;     // false: command or mode not a scope view
  bool dual = false;   // two 749-point blocks, main then sub
  bool qmb = false;    // 20 QMB bytes follow the samples
  int sample_off = 0;  // first sample byte in the frame (3, or 4 behind 3 ucMode bytes)
  int count = 0;       // samples per block
  int pos = 0;         // first trace point written
  int rx = 0;          // 0 main, 1 sub (single views)
};
ScopePlacement Scope_Placement(uint8_t cmd, uint8_t mode0);
// Length of the frame a placement needs (command, samples, QMB, checksum).
int Scope_FrameLen(const ScopePlacement& p);
bool Is_ScopeData_Cmd(uint8_t cmd);

// Stores the samples of a scope frame (commands 0x03, 0x05..0x0C).  Samples
// above 80 are left out; only changed bytes are written.  Returns 0, or 1 when
// the frame was refused or a sample was left out.
int Ind_Disp_ScopeData_Anl_Routine(const uint8_t* frame, int len, ZB410Q_DATATABLE* dat,
                                   DecodeErrs* e);
// Five pairs of signed 16-bit numbers, most significant byte first.
void getQMBData(const uint8_t q20[20], int16_t out[5][2]);

// A data frame's decoder: reads frame[0..len) (len >= min_len, checksum
// included) into the tables; 0, or 1 with notes in e.
using RadioDecodeFn = int (*)(const uint8_t* frame, int len, ZB410Q_DATATABLE* dat, IndDecoded* dec,
                              DecodeErrs* e);
struct RadioDecoder {
  uint8_t cmd;
  int min_len;  // shortest frame the decoder reads, command to checksum
  RadioDecodeFn decode;
};
// The decoder of a command, or null (a frame without table data).
const RadioDecoder* Radio_Decoder_Find(uint8_t cmd);
int Radio_Decoder_Count();
const RadioDecoder* Radio_Decoder_At(int i);

// A data frame into the tables through the decoder table.  len is the whole
// frame; a frame shorter than its decoder's minimum is refused (1).
int Ind_Disp_DataTable_Set(const uint8_t* frame, int len, ZB410Q_DATATABLE* dat, IndDecoded* dec,
                           DecodeErrs* e);

// BCD helpers: true when all 8 digits are 0..9.
bool Bcd_Valid(const uint8_t b[4]);
uint32_t Bcd_ToHz(const uint8_t b[4]);
