// The scope fields of the radio's frames in the scope control table.
//
// Status frame 0x02, ucFlag bytes 20..31: six bytes per receiver (main at 20,
// sub at 26):
//   +0  bits 7-4 span code (0..9), bits 3-2 attenuator code (0..3),
//       bit 1 own marker available, bit 0 fixed mode (main receiver's byte)
//   +1  bits 7-5 display type (0 none, 1 NORMAL, 2 AVERAGE, 3 PEAK HOLD,
//       4 PEAK HOLD B, 5 the radio's type 16), bits 4-3 fixed-mode position
//       (0 inside, 1 below, 2 above, 3 both: arrow flags 0, 17, 18, 19),
//       bits 1-0 marker offset bits 9-8
//   +2  marker offset bits 7-0 (point index 0..748)
//   +3..+5  marker / fixed-mode start frequency, the first six BCD digits of
//       the frequency in Hz (the last two digits are 0)
// A value outside these ranges keeps the field's old value and is reported.
#pragma once
#include <cstdint>

#include "ctrlmain/scope/core/SpAnaTables.h"

constexpr int SPANA_FLAG_OFFSET = 20;  // first scope byte inside ucFlag
constexpr int SPANA_FLAG_BYTES = 6;    // per receiver

// Decodes the twelve scope bytes.  Returns the number of errors; the first
// is described in err ("%02x" of the byte).
int Ind_Disp_SpAna_Func_Anl_Routine(const uint8_t flag12[12], zb410q_ind_spana_tbl& s, char err[12]);

// What a stored scope frame of command cmd does to the tables: the new-trace
// flag, the QMB table (positions from qmb when the frame carries them), the
// refresh-key bookkeeping.  mode1: ucMode[1] of second-model frames.
void Ind_SpAna_ScopeFrame_Tables(zb410q_ind_spana_tbl& s, uint8_t cmd, uint8_t mode1,
                                 const int16_t qmb[5][2], bool qmb_ok);

// Copies the drawing fields of the table into the picture.
void Ind_SpAna_View_Fill(const zb410q_ind_spana_tbl& s, IndScopeView* v);
