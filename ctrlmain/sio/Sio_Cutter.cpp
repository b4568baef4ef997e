#include "ctrlmain/sio/Sio_Cutter.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kQuietGapMs = 200;
constexpr int kFirstRemainderMs = 40;  // remainder rule for the frame that starts a read
constexpr int kNextRemainderMs = 20;   // ... and for frames behind a delivered one
}  // namespace

const char* SioFault_Name(SioFault f) {
  switch (f) {
    case SioFault::Timeout: return "timeout";
    case SioFault::Framing: return "framing";
    case SioFault::Checksum: return "checksum";
    case SioFault::LineError: return "line";
  }
  return "?";
}

void SioCutter::Drop() {
  head_ = 0;
  len_ = 0;
  frame_len_ = 0;
  len_known_ = false;
  cmd_ = 0xFF;
  deadline_ = -1;
}

void SioCutter::Reset() { Drop(); }

void SioCutter::Postpone(int64_t ms) {
  if (ms <= 0 || deadline_ < 0) return;
  deadline_ += ms;
  last_byte_ += ms;
}

int64_t SioCutter::Deadline() const {
  if (deadline_ < 0) return -1;
  return std::min(deadline_, last_byte_ + kQuietGapMs);
}

bool SioCutter::Poll(int64_t now_ms, SioCutterSink& sink) {
  int64_t d = Deadline();
  if (d < 0 || now_ms < d) return false;
  Drop();
  sink.Sio_Fault(SioFault::Timeout, 0, 0);
  return true;
}

int SioCutter::Search(SioCutterSink& sink) {
  int32_t fl = 0;
  uint8_t cmd = 0xFF;
  int r = Sio_R_Cmd_Search(buf_ + head_, len_, &fl, &cmd);
  cmd_ = cmd;
  if (cmd != 0xFF) sink.Sio_Head(cmd);
  if (r == 0) {
    frame_len_ = fl;
    len_known_ = true;
  }
  return r;
}

void SioCutter::Feed(const uint8_t* data, int n, int64_t now_ms, SioCutterSink& sink,
                     bool line_error) {
  Poll(now_ms, sink);
  if (n <= 0 || !data) return;
  last_byte_ = now_ms;
  while (n > 0) {
    if (head_ > 0) {  // keep the held bytes at the front
      memmove(buf_, buf_ + head_, size_t(len_));
      head_ = 0;
    }
    int room = SIO_RECV_BUFF - len_;
    if (room <= 0) {  // cannot happen with lengths bounded by the buffer; stay safe
      uint8_t b = len_ > 0 ? buf_[0] : 0;
      Drop();
      sink.Sio_Fault(SioFault::Framing, b, 0);
      return;
    }
    int take = std::min(n, room);
    memcpy(buf_ + len_, data, size_t(take));
    len_ += take;
    data += take;
    n -= take;
    if (line_error) {
      line_error = false;
      if (len_ >= 2 && buf_[0] == SIO_CMD_APM && buf_[1] == 0x10) {
        // A suspend frame survives the line error; the rest is dropped.
        len_ = std::min(len_, 3);
        len_known_ = false;
        frame_len_ = 0;
        n = 0;
      } else {
        Drop();
        sink.Sio_Fault(SioFault::LineError, 0, 0);
        return;
      }
    }
    if (!Process(now_ms, sink)) return;  // the rest of this read goes with the buffer
  }
}

SioCutter::HeadState SioCutter::Head(int64_t now, SioCutterSink& sink, int remainder_ms) {
  int r = Search(sink);
  if (r == 1) {
    uint8_t b = buf_[head_];
    Drop();
    sink.Sio_Fault(SioFault::Framing, b, 0);
    return kHeadStop;
  }
  if (r < 0) {
    if (deadline_ < 0) deadline_ = now + SIO_UNKNOWN_LEN_TIMEOUT_MS;  // not moved by later bytes
    return kHeadWait;
  }
  if (len_ < frame_len_) {
    // The length has just become known: its time-out replaces the 200 ms one
    // that ran while the head was incomplete.
    deadline_ = now + Sio_Frame_Timeout_Ms(frame_len_, remainder_ms);
    return kHeadWait;
  }
  return kHeadReady;
}

bool SioCutter::Process(int64_t now, SioCutterSink& sink) {
  if (!len_known_) {
    HeadState h = Head(now, sink, kFirstRemainderMs);
    if (h != kHeadReady) return h == kHeadWait;
  } else if (len_ < frame_len_) {
    return true;
  }
  deadline_ = -1;
  return Divide(now, sink);
}

bool SioCutter::Divide(int64_t now, SioCutterSink& sink) {
  for (;;) {
    const uint8_t* f = buf_ + head_;
    uint8_t bcc = Sio_BCC(f, frame_len_ - 1);
    if (bcc != f[frame_len_ - 1]) {
      uint8_t got = f[frame_len_ - 1];
      Drop();
      sink.Sio_Fault(SioFault::Checksum, bcc, got);
      return false;
    }
    sink.Sio_Frame(f, frame_len_);
    head_ += frame_len_;
    len_ -= frame_len_;
    len_known_ = false;
    frame_len_ = 0;
    cmd_ = 0xFF;
    if (len_ == 0) {
      head_ = 0;
      return true;
    }
    HeadState h = Head(now, sink, kNextRemainderMs);
    if (h != kHeadReady) return h == kHeadWait;
  }
}
