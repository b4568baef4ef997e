// Decode cost per status frame and per scope frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ctrlmain/display/core/IndLogic.h"
#include "ctrlmain/display/core/RadioDecode.h"

// Decodes one fixed status frame on each pass through the same sequence of routines; the frame is
// zero past its first 13 bytes except byte 46.
static void BM_StatusFrame(benchmark::State& st) {
  uint8_t f[50] = {0x02, 0x00, 0x11, 0x00, 0x14, 0x07, 0x40, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00};
  f[46] = 0x21;
  ZB410Q_DATATABLE dat{};
  IndDecoded dec{};
  for (auto _ : st) {
    // Declared inside the loop, so each pass gets its own DecodeErrs.
    DecodeErrs e;
    Ind_Disp_ModeData_Anl_Routine(f + STAT_MODE, &dec, &e);
    Ind_Disp_ChData_Anl_Routine(f + STAT_CH, &dat, &dec, &e);
    Ind_Disp_ScopeFlag1_Anl_Routine(f + STAT_FLAG, &dat, &e);
    Ind_Disp_ScopeFlag2_Anl_Routine(f + STAT_MODE, f + STAT_FLAG, &dec);
    bool err;
    benchmark::DoNotOptimize(Ind_Disp_AreaA_Data_Anl_Routine(&dec, f + STAT_DINFO, f[1], 0, 0x00010000, &err));
    ColorMode_Update(&dec, f[STAT_DINFO]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StatusFrame);

static void BM_ScopeFrame(benchmark::State& st) {
  const uint8_t cmd = uint8_t(st.range(0));
  const int samples = cmd == 0x08 ? 1498 : 749;
  // Frame size, e.g. command 0x07: 3 + 749 + 20 + 1 = 773 bytes; 0x08 has 1498 samples, giving 3 +
  // 1498 + 20 + 1 = 1522.
  std::vector<uint8_t> f(3 + samples + (cmd >= 0x07 ? 20 : 0) + 1);
  f[0] = cmd;
  f[1] = cmd == 0x08 ? 0x20 : 0x00;
  ZB410Q_DATATABLE dat{};
  IndDecoded dec{};
  uint8_t k = 0;
  for (auto _ : st) {
    // Shifting by k on each pass changes every sample, and the values stay in 0..79.
    for (int i = 0; i < samples; ++i) f[3 + i] = uint8_t((i + k) % 80);  // every sample changes
    ++k;
    DecodeErrs e;
    Ind_Disp_DataTable_Set(f.data(), int(f.size()), &dat, &dec, &e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScopeFrame)->Arg(0x03)->Arg(0x07)->Arg(0x08);

BENCHMARK_MAIN();
