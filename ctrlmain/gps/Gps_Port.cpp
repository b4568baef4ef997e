/*
 * Opens the GPS serial device at a supported speed with fixed line settings, saving the previous
 * terminal settings in the port table so closing restores them, and reads the modem status lines;
 * errors come back as errno values.
 */
#include "ctrlmain/gps/Gps_Port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

// Any other rate maps to B0, which Gps_Port_Open turns into EINVAL before opening anything.
speed_t Gps_Speed(long baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

int Gps_Port_Open(const char* path, long baud, gps_port_table* p) {
  const speed_t sp = Gps_Speed(baud);
  if (sp == B0) return EINVAL;
  const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  // On any failure the descriptor is closed and p->fd keeps its old value.
  if (tcgetattr(fd, &p->oldtio) != 0) {
    const int e = errno;
    close(fd);
    return e;
  }
  // 8N1, RTS/CTS, receiver on, modem lines ignored; CR -> NL; line by line,
  // no echo; a read returns one line.
  struct termios t {};
  t.c_cflag = CS8 | CRTSCTS | CLOCAL | CREAD;
  t.c_iflag = IGNPAR | ICRNL;
  t.c_oflag = 0;
  t.c_lflag = ICANON;
  t.c_cc[VEOF] = 4;
  t.c_cc[VTIME] = 0;
  t.c_cc[VMIN] = 1;
  cfsetispeed(&t, sp);
  cfsetospeed(&t, sp);
  // Drops input queued before the new settings apply.
  tcflush(fd, TCIFLUSH);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    const int e = errno;
    close(fd);
    return e;
  }
  p->newtio = t;
  p->fd = fd;
  return 0;
}

void Gps_Port_Close(gps_port_table* p) {
  // A port already closed, or never opened, is left alone.
  if (p->fd < 0) return;
  tcsetattr(p->fd, TCSANOW, &p->oldtio);
  close(p->fd);
  p->fd = -1;
}

int Gps_Line_Check(const gps_port_table* p, int* lines) {
  return ioctl(p->fd, TIOCMGET, lines) == 0 ? 0 : errno;
}
