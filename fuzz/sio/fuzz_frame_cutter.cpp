// Feeds the frame cutter arbitrary reads at arbitrary times.  Input layout:
// repeated records of [len byte][time step byte][flags byte][len bytes]; flag
// bit 0: a line error with the read, bit 1: the receiver was kept away from
// the port for the time step.
// Checks: every delivered frame has a good checksum and a length the command
// table allows (memory blocks at most 2360 bytes); the cutter never holds
// more than its buffer, nor waits for a frame past its time-out.
#include <cstdint>
#include <cstdlib>

#include "ctrlmain/sio/Sio_Cutter.h"
#include "ctrlmain/sio/Sio_Frame.h"

namespace {
struct Check : SioCutterSink {
  void Sio_Frame(const uint8_t* f, int len) override {
    if (len < 2 || len > SIO_RECV_BUFF) abort();
    if (f[0] == SIO_CMD_MEM_SAVE && len > SIO_MEM_SAVE_MAX_FRAME) abort();
    if (Sio_BCC(f, len - 1) != f[len - 1]) abort();
    int32_t fl;
    uint8_t cmd;
    if (Sio_R_Cmd_Search(f, len, &fl, &cmd) != 0 || fl != len) abort();
  }
  void Sio_Fault(SioFault, uint8_t, uint8_t) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SioCutter* cut = new SioCutter;
  cut->Reset();
  Check sink;
  int64_t now = 0;
  size_t i = 0;
  while (i + 3 <= size) {
    size_t len = data[i];
    now += data[i + 1];
    bool line = data[i + 2] & 1;
    if (data[i + 2] & 2) cut->Postpone(data[i + 1]);
    i += 3;
    if (len > size - i) len = size - i;
    cut->Feed(data + i, int(len), now, sink, line);
    if (cut->Held() < 0 || cut->Held() > SIO_RECV_BUFF) abort();
    // A frame whose length is known is waited for by its own time-out.
    if (cut->Missing() > 0 && cut->FrameDeadline() < now) abort();
    i += len;
    if (data[i - 1 < size ? i - 1 : 0] & 0x80) cut->Poll(now + 250, sink);
  }
  return 0;
}
