// The GPS serial port: 8N1 with RTS/CTS at the configured speed, canonical
// input (one line per read).
#pragma once
#include <termios.h>

#include <cstdint>

struct gps_port_table {
  int fd = -1;
  struct termios oldtio {};
  struct termios newtio {};
  int16_t bRecvLen = 0;
  char ucRecvBuff[1024] = {};
};

// B0 for a speed the port does not offer.
speed_t Gps_Speed(long baud);
// Opens path blocking and applies the settings.  0 or an errno.
int Gps_Port_Open(const char* path, long baud, gps_port_table* p);
void Gps_Port_Close(gps_port_table* p);
// Modem status lines (TIOCMGET).  0 or an errno.
int Gps_Line_Check(const gps_port_table* p, int* lines);
