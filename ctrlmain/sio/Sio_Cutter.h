// The receive frame cutter: bytes and monotonic time in, frames and actions
// out.  It owns the receive buffer and the time-out of the frame at its head;
// it touches no port, no clock and no X, so it is tested and fuzzed alone.
//
// Rules:
// - The head byte names the command (Sio_R_Cmd_Search).  An unknown command,
//   an undefined scope window mode or a 0x3C announcement longer than the
//   largest memory block (frame of 2360 bytes) is a framing error: the buffer is dropped and the caller flushes
//   the port's input and resets the port.
// - A complete frame whose checksum is wrong is a checksum error: the buffer
//   (and the frames behind it) is dropped, flush and reset as above.
// - Time-out of the head frame: 200 ms from its first bytes while its length
//   is unknown, not moved by later bytes; from the read that makes the length
//   known, 20 ms per full 10 bytes plus 40 ms for a remainder (20 ms for a
//   frame that follows a delivered one in the same buffer), which replaces the
//   200 ms one and is not moved by later bytes either.  Besides, a frame whose bytes
//   stop for 200 ms is given up, so after any garbage the frames that follow
//   a quiet gap are found again.  At the time-out the buffer is dropped and
//   the caller flushes the input (no reset).
// - A line error (changed line counters) drops the buffer and resets the
//   port, except that a suspend frame 0x2A 0x10 at the head is kept (its three
//   bytes; the rest is dropped) and delivered.
#pragma once
#include <cstdint>

#include "ctrlmain/sio/Sio_Frame.h"

enum class SioFault : uint8_t {
  Timeout,    // flush the input
  Framing,    // flush the input and reset the port
  Checksum,   // flush the input and reset the port
  LineError,  // reset the port
};
const char* SioFault_Name(SioFault f);

class SioCutterSink {
 public:
  virtual ~SioCutterSink() = default;
  // A complete frame with a good checksum (command, payload, checksum).
  virtual void Sio_Frame(const uint8_t* frame, int len) = 0;
  // A known command was found at the head of the buffer (may repeat while
  // the frame's length is not known yet; noise makes these too).
  virtual void Sio_Head(uint8_t /*cmd*/) {}
  // The buffer was dropped.  a, b: detail (unknown byte; computed and
  // received checksum).
  virtual void Sio_Fault(SioFault f, uint8_t a, uint8_t b) = 0;
};

class SioCutter {
 public:
  SioCutter() = default;
  SioCutter(const SioCutter&) = delete;
  SioCutter& operator=(const SioCutter&) = delete;

  // One read's bytes, taken at now_ms.  line_error: the port's line counters
  // changed with this read.  A pending time-out that expired before now_ms is
  // run first.
  void Feed(const uint8_t* data, int n, int64_t now_ms, SioCutterSink& sink,
            bool line_error = false);
  // Runs the time-out when it has expired at now_ms; true when it fired.
  bool Poll(int64_t now_ms, SioCutterSink& sink);
  // When the pending time-out expires (monotonic ms), or -1 when none is armed.
  int64_t Deadline() const;
  // The head frame's own time-out (without the quiet-gap rule), or -1.
  int64_t FrameDeadline() const { return deadline_; }
  // Drops everything (port reset from outside).
  void Reset();
  // The receiver was kept from reading for ms (it woke that much later than
  // it planned): the pending time-out and the quiet gap move on by as much,
  // so that time nobody looked at the port is not held against the frame.
  void Postpone(int64_t ms);

  int Held() const { return len_; }
  bool LengthKnown() const { return len_known_; }
  int32_t FrameLen() const { return frame_len_; }
  // Bytes still missing from the head frame whose length is known, else 0.
  int32_t Missing() const { return len_known_ && frame_len_ > len_ ? frame_len_ - len_ : 0; }
  uint8_t HeadCmd() const { return cmd_; }

 private:
  // Processes the held bytes after new ones arrived; false when an error
  // dropped the buffer.
  bool Process(int64_t now, SioCutterSink& sink);
  bool Divide(int64_t now, SioCutterSink& sink);
  int Search(SioCutterSink& sink);
  // Finds the length of the frame at the head of the buffer: kHeadStop after
  // a framing error (buffer dropped), kHeadWait while bytes are missing
  // (deadline armed, remainder_ms for a partial last 10 bytes), kHeadReady
  // when the whole frame is there.
  enum HeadState { kHeadStop, kHeadWait, kHeadReady };
  HeadState Head(int64_t now, SioCutterSink& sink, int remainder_ms);
  void Drop();

  uint8_t buf_[SIO_RECV_BUFF];
  int head_ = 0;   // first held byte
  int len_ = 0;    // bytes held from head_
  int32_t frame_len_ = 0;
  bool len_known_ = false;
  uint8_t cmd_ = 0xFF;
  int64_t deadline_ = -1;
  int64_t last_byte_ = 0;
};
