// The serial link task: Sio_Main (control thread, matrix), Sio_Send (writes
// frames to the port) and Sio_Recv (reads the port in its own poll loop, cuts
// frames and forwards them).  Internal to ctrlmain/sio.
#pragma once
#include <X11/Xlib.h>
#include <linux/serial.h>
#include <pthread.h>
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "common/Event.h"
#include "common/Log.h"
#include "common/SharedMemio.h"
#include "ctrlmain/sio/Sio_Frame.h"

// Error-log positions (ucPos0) of the three threads.
enum : uint8_t { SIO_POS_MAIN = 0x01, SIO_POS_SEND = 0x02, SIO_POS_RECV = 0x03, SIO_POS_PORT = 0x04 };
enum : uint8_t { SIO_ID_UNKNOWN_EV = 0x48, SIO_ID_FRAME = 0x4A, SIO_ID_TIMEOUT = 0x4B, SIO_ID_LINE = 0x4C };

// The timer the link asks the timer service for: 500 ms, until cancelled.
constexpr uint8_t SIO_TIMER_ID = 0xA0;
constexpr int32_t SIO_TICK_US = 500000;
constexpr uint8_t SIO_TIMER_ATTR = 0x80;

struct sio_thread_info {
  Display* dpy = nullptr;          // the thread's own connection
  std::atomic<unsigned long> win{0};  // read by the other threads
};

struct sio_ctrl_tbl {
  pthread_t SioMain_tid{}, SioSend_tid{}, SioRecv_tid{};
  std::atomic<bool> send_started{false}, recv_started{false};
  sio_thread_info SioMain_Frame_Info, SioSend_Frame_Info, SioRecv_Frame_Info;
  int16_t bMainStep = 0;
  int16_t bState = 0;
  int16_t bEvent = 0;
  uint32_t bRes = 0;
  XEvent stXevent{};
  zb410q_event stEvent{};
  sharedmemorywintbl* pstSharedMemory = nullptr;
  shmtbl stShmtbl{};
  char cCurrent[256] = {};
  // Records for Sio_Recv: termination requests and synthesised frames from
  // Sio_Main, 20 bytes each (atomic writes).  Created before Sio_Recv starts.
  int sio_pipe[2] = {-1, -1};
};

struct sio_port_tbl {
  // Guards fd: the send thread writes while the receive thread may reset the port.
  std::mutex lock;
  int fd = -1;
  char cSioPath[64] = {};
  struct termios oldtio{};
  struct termios newtio{};
  int lOldFlags = 0;
  struct serial_icounter_struct stIcount{};
  bool icount_ok = false;  // the port keeps line counters (a pty does not)
  int16_t bSendLen = 0;
  uint8_t ucSendBuff[SIO_SEND_BUFF] = {};
};

extern sio_ctrl_tbl stSioctrltbl;
extern sio_port_tbl stSiotbl;
extern std::atomic<uint32_t> SuspendTimeOutCnt;
extern std::atomic<uint8_t> ucNowLoadingFlag;
// Set by the display manager while the unit is suspended: the port is then left alone.
extern std::atomic<uint8_t> ucSuspendDoneFlag;

// Port (Sio_Port.cpp).  0 success, 1 failure (logged).
int Sio_Port_Init(sio_port_tbl* p);
// report: log a failure to open (the receive thread's retries stay quiet).
int Sio_Port_Open(sio_port_tbl* p, bool report = true);
// The device went away (hang-up, adapter unplugged): closes the descriptor
// without restoring settings; the port is then closed (fd -1).
int Sio_Port_Drop(sio_port_tbl* p);
// Opens a closed port again (nothing when it is open).
int Sio_Port_Reopen(sio_port_tbl* p, bool report);
int Sio_Port_Close(sio_port_tbl* p);
int Serial_Close_Open(sio_port_tbl* p);
int Serial_icount_Get(sio_port_tbl* p, struct serial_icounter_struct* out);
// 1 when a line counter changed (or a read of counters that worked before
// failed); names the fault in *what.  A port without counters never reports.
int Serial_icount_Get_Check(sio_port_tbl* p, const char** what);

// Threads.
void* Sio_Send(void* arg);
void* Sio_Recv(void* arg);
int Sio_S_Data_Send(sio_port_tbl* p, const zb410q_event* ev);
// Writes one 20-byte record into the pipe to Sio_Recv.
int Sio_Pipe_Write(const zb410q_event* ev);

// The real thread entry, kept under its own name so tests can run it.
void* Sio_Main_Impl(void* arg);
