// Port set-up: raw 115200 8N1, no flow control, VMIN 1, VTIME 0; the port is
// opened non-blocking and read from the receive thread's poll loop, which
// also reopens it when it was lost (hang-up, failed reset).
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "ctrlmain/sio/Sio.h"

int Sio_Port_Init(sio_port_tbl* p) {
  memset(&p->newtio, 0, sizeof p->newtio);
  p->newtio.c_iflag = IGNPAR;
  p->newtio.c_oflag = 0;
  p->newtio.c_cflag = B115200 | CS8 | CREAD | CLOCAL;
  p->newtio.c_lflag = 0;
  p->newtio.c_cc[VMIN] = 1;
  p->newtio.c_cc[VTIME] = 0;
  cfsetispeed(&p->newtio, B115200);
  cfsetospeed(&p->newtio, B115200);
  return 0;
}

int Serial_icount_Get(sio_port_tbl* p, struct serial_icounter_struct* out) {
  if (ioctl(p->fd, TIOCGICOUNT, out) != 0) return 1;
  return 0;
}

// Takes the first snapshot; a port that cannot report counters (a pty, a USB
// adapter without them) simply goes without line-error supervision.
static void icount_start(sio_port_tbl* p) {
  memset(&p->stIcount, 0, sizeof p->stIcount);
  p->icount_ok = Serial_icount_Get(p, &p->stIcount) == 0;
}

int Sio_Port_Open(sio_port_tbl* p, bool report) {
  int fd = open(p->cSioPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return report ? Log_Errno(TID_SIO, SIO_POS_PORT, 1, 0, errno) : 1;
  if (tcgetattr(fd, &p->oldtio) != 0) {
    int e = errno;
    close(fd);
    return Log_Errno(TID_SIO, SIO_POS_PORT, 1, 1, e);
  }
  tcflush(fd, TCIFLUSH);
  if (tcsetattr(fd, TCSANOW, &p->newtio) != 0) {
    int e = errno;
    close(fd);
    return Log_Errno(TID_SIO, SIO_POS_PORT, 1, 2, e);
  }
  p->lOldFlags = fcntl(fd, F_GETFL);
  p->fd = fd;
  icount_start(p);
  return 0;
}

int Sio_Port_Drop(sio_port_tbl* p) {
  std::lock_guard<std::mutex> g(p->lock);
  if (p->fd >= 0) close(p->fd);
  p->fd = -1;
  p->icount_ok = false;
  return 0;
}

int Sio_Port_Reopen(sio_port_tbl* p, bool report) {
  std::lock_guard<std::mutex> g(p->lock);
  if (p->fd >= 0) return 0;
  return Sio_Port_Open(p, report);
}

int Sio_Port_Close(sio_port_tbl* p) {
  if (p->fd < 0) return 0;
  int rc = 0;
  if (tcsetattr(p->fd, TCSANOW, &p->oldtio) != 0) rc = Log_Errno(TID_SIO, SIO_POS_PORT, 2, 0, errno);
  if (close(p->fd) != 0) rc = Log_Errno(TID_SIO, SIO_POS_PORT, 2, 1, errno);
  p->fd = -1;
  return rc;
}

// Port reset after a line, framing or checksum error.  Runs in the receive
// thread; the lock keeps the send thread off the descriptor meanwhile.
int Serial_Close_Open(sio_port_tbl* p) {
  std::lock_guard<std::mutex> g(p->lock);
  Sio_Port_Close(p);
  return Sio_Port_Open(p);
}

int Serial_icount_Get_Check(sio_port_tbl* p, const char** what) {
  *what = nullptr;
  if (!p->icount_ok) return 0;
  struct serial_icounter_struct now{};
  if (Serial_icount_Get(p, &now) != 0) {
    *what = "ICOUNT";
    return 1;
  }
  const struct serial_icounter_struct old = p->stIcount;
  p->stIcount = now;
  if (now.frame != old.frame) *what = "FE";
  else if (now.overrun != old.overrun) *what = "OE";
  else if (now.parity != old.parity) *what = "PE";
  else if (now.brk != old.brk) *what = "BRK";
  return *what ? 1 : 0;
}
