// The receive pipeline as the unit runs it, without X: arbitrary reads at
// arbitrary times go through the frame cutter (command table, checksums,
// time-outs); every frame it delivers is decoded into the display tables
// (status decoders, the decoder table), processed by the scope's trace
// logic and dispatched by the screen logic, with the effects that run key
// actions handed to the scope.  Input layout as fuzz_frame_cutter:
// repeated records of [len byte][time step byte][flags byte][len bytes].
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ctrlmain/display/core/IndLogic.h"
#include "ctrlmain/display/core/RadioDecode.h"
#include "ctrlmain/scope/core/SpAnaKeys.h"
#include "ctrlmain/scope/core/SpAnaStatus.h"
#include "ctrlmain/scope/core/SpAnaTrace.h"
#include "ctrlmain/screens/ScreenDispatch.h"
#include "ctrlmain/sio/Sio_Cutter.h"

namespace {

// Holds what a unit keeps between frames: the decoded picture, the screen control and the scope
// state. synced stays false until the first status frame has picked a screen.
struct Unit : SioCutterSink {
  IndPicture work;
  ScreenCtl scr;
  SpAnaState spana;
  bool synced = false;

  // Only action and marker-clearing effects are acted on; effects the scope action adds to more
  // are dropped.
  void Effects(const EffectList& fx) {
    for (int i = 0; i < fx.n; ++i) {
      EffectList more;
      if (fx.e[i].kind == EFF_ACTION) IndMain_Disp_Event_SpAna(fx.e[i].act, spana, &more);
      if (fx.e[i].kind == EFF_CLEAR_MARKERS) Ind_SpAna_DrawingState_Reset(spana);
    }
  }

  // Decoding order is mode, channel, both scope flags, scope function, then the start-frequency
  // change, all before screen dispatch.
  void Status(const uint8_t* f) {
    DecodeErrs e;
    IndDecoded* dec = &work.dec;
    Ind_Disp_ModeData_Anl_Routine(f + STAT_MODE, dec, &e);
    Ind_Disp_ChData_Anl_Routine(f + STAT_CH, &work.dat, dec, &e);
    Ind_Disp_ScopeFlag1_Anl_Routine(f + STAT_FLAG, &work.dat, &e);
    Ind_Disp_ScopeFlag2_Anl_Routine(f + STAT_MODE, f + STAT_FLAG, dec);
    char err[12];
    Ind_Disp_SpAna_Func_Anl_Routine(f + STAT_FLAG + SPANA_FLAG_OFFSET, spana.tbl, err);
    SpAnaContext c{&spana.tbl, &work.dat, spana.last, scr.bScreenMode};
    Ind_SpAna_StartFreqExChangeAnl(c);
    const uint8_t* dinfo = f + STAT_DINFO;
    EffectList fx;
    // The first status frame only chooses screen mode, state and colour mode, and returns without
    // dispatching.
    if (!synced) {
      synced = true;
      const SyncChoice s = IndMain_GetSyncScreenNo(dinfo, f[STAT_MODE], false);
      scr.bScreenMode = s.mode;
      scr.bScreenState = s.state;
      dec->ucColorMode = ColorMode_AtSync(dinfo[0]);
      return;
    }
    bool bad = false;
    ScrFrame fr;
    fr.cmd = 0x02;
    // cmd stays 0x02 while eff_cmd takes what the area-A decoder reports.
    fr.eff_cmd = Ind_Disp_AreaA_Data_Anl_Routine(dec, dinfo, f[STAT_MODE],
                                                 work.dat.stDatTbl_Rotator.ucRotatorMode, scr.bScreenMode, &bad);
    ColorMode_Update(dec, dinfo[0]);
    fr.mode0 = f[STAT_MODE];
    fr.fkey = f[STAT_FKEY];
    fr.dinfo0 = dinfo[0];
    fr.ch00 = f[STAT_CH];
    fr.rot_rotator_mode = work.dat.stDatTbl_Rotator.ucRotatorMode;
    IndMain_Data_Anl_Screen(&scr, fr, &fx);
    Effects(fx);
  }

  void Sio_Frame(const uint8_t* f, int len) override {
    // A delivered frame whose last byte is not the BCC of the rest aborts, which the fuzzer
    // reports as a crash.
    if (len < 2 || Sio_BCC(f, len - 1) != f[len - 1]) abort();
    const uint8_t cmd = f[0];
    if (cmd == 0x02) {
      if (len >= STAT_FRAME_LEN) Status(f);
      return;
    }
    // Frames other than status are ignored until the first status frame has synced.
    if (!synced) return;
    DecodeErrs e;
    Ind_Disp_DataTable_Set(f, len, &work.dat, &work.dec, &e);
    // The decoder's error count must stay within 0..MAX.
    if (e.n < 0 || e.n > DecodeErrs::MAX) abort();
    // Placement needs byte 1 and the table update byte 2, so shorter scope frames are skipped.
    if (Is_ScopeData_Cmd(cmd) && len >= 3) {
      const ScopePlacement pl = Scope_Placement(cmd, f[1]);
      if (pl.ok) {
        Ind_SpAna_ScopeFrame_Tables(spana.tbl, cmd, f[2], work.dec.siQMB, pl.qmb);
        if (Screen_No(scr.bScreenMode) == SCR_SCOPE) {
          SpAnaContext c{&spana.tbl, &work.dat, spana.last, scr.bScreenMode};
          // The trace event runs only while the scope screen shows; bit 8 of bScreenMode is passed
          // along.
          Ind_SpAna_Event_Handler(c, SPANA_EVENT_TRACE, int((scr.bScreenMode >> 8) & 1));
        }
        Ind_SpAna_View_Publish(spana, work.dec.ucMode[0], &work.scope);
      }
    }
    ScrFrame fr;
    fr.cmd = fr.eff_cmd = cmd;
    // Only commands 0x03 to 0x0C carry a mode byte at offset 1.
    if (cmd >= 0x03 && cmd <= 0x0C) fr.mode0 = f[1];
    fr.rot_rotator_mode = work.dat.stDatTbl_Rotator.ucRotatorMode;
    EffectList fx;
    IndMain_Data_Anl_Screen(&scr, fr, &fx);
    Effects(fx);
  }
  void Sio_Fault(SioFault, uint8_t, uint8_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cutter is built once and reset for each input; a fresh Unit per input keeps decoded state
  // from carrying over.
  static SioCutter* cut = new SioCutter;
  cut->Reset();
  Unit* u = new Unit();
  u->work.dec.ucColorMode = 4;
  IndMain_FKeyCtrlTbl_Init(&u->scr);
  IndMain_FuncDispCtrlTbl_Init(&u->scr);
  Ind_SpAna_State_Init(u->spana);
  int64_t now = 0;
  size_t i = 0;
  // Each record needs its three header bytes; a trailing partial header is ignored.
  while (i + 3 <= size) {
    size_t len = data[i];
    now += data[i + 1];
    const bool line = data[i + 2] & 1;
    i += 3;
    if (len > size - i) len = size - i;
    cut->Feed(data + i, int(len), now, *u, line);
    i += len;
    // The high bit of the last byte taken triggers a poll 250 later; with len 0 that byte is the
    // flags byte.
    if (data[i - 1 < size ? i - 1 : 0] & 0x80) cut->Poll(now + 250, *u);
  }
  // A last, later poll lets the time-outs of any unfinished frame run.
  cut->Poll(now + 1000, *u);
  delete u;
  return 0;
}
