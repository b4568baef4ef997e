// The GPS task of the main program and what the other tasks read of it.
// Every accessor may be called from any thread.
#pragma once
#include <cstdint>

#include "ctrlmain/gps/core/GpsInfo.h"
#include "ctrlmain/gps/core/GpsLogic.h"

// Status area: the two icons (reception within the last 5 s, position taken).
GpsIcons GPS_Icon_Flags();
// The last position as text (from the settings at start, then from the fix).
gps_info GPS_Info_Get();
// Counters of the lines read so far.
GpsCounters GPS_Counters();
// Changes each time the stored position moves (maps rebuild on a change).
uint32_t GPS_Position_Generation();
// The station position set by hand (the world map's own station, L1):
// stored as the last position and saved like one from the receiver.
void GPS_Station_Set(double lat, double lon);
// Counts the clock settings done; the status strip registers its 1-second
// tick again after each (the old one ran on the clock before the step).
uint32_t GPS_Clock_Sets();

// Port lock: set when the task starts and on suspend; the display manager
// clears it on each status frame in normal operation.  While locked, input
// is flushed.
void GPS_Suspend_Lock_Port();
void GPS_Rejume_UnLock_Port();
int get_GPS_PortLockStat();

// The world map switches GPS positions on (0) and off (1); other values are
// ignored.
int get_RecvPermittionOfGPSLongLat();
void set_RecvPermittionOfGPSLongLat(int v);
// Clock interlock: the world map holds the GPS off while it sets the clock
// (set_GPS_RTCSetCtrlFlag 1), and waits while the GPS sets it.
int get_GPS_RTCSetCtrlFlagStat();
void set_GPS_RTCSetCtrlFlag(int v);
int get_WorldMap_RTCSetCtrlFlagStat();
// Suspend: forget the last position sentence and the date/time state.
void GPS_Suspend_Init();
void GPS_DateTime_Suspend();

// Ends the task, waits for it and frees its table (tests; the controller
// ends it with GPS_Shutdown_Sync and keeps the table).
void GPS_Stop();
