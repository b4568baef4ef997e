// Readings of the rotator record the radio fills (frames 0x40..0x44):
// directions in degrees, clockwise from north.  Pure.
#pragma once
#include <cstdint>

#include "ctrlmain/display/core/DisplayTables.h"

// Base values 1..4 give 0, 90, 180 and 270 degrees; a base of 0 would give -90.
inline int16_t IndGA_Rotator_GetCurrentBaseDirection(const zb410q_rotator_data& r) {
  return int16_t(90 * r.ucBaseDirection - 90);
}
// Raw directions are in 2-degree units: byte 100 gives 200, and byte 255 gives 510.
inline int16_t IndGA_Rotator_GetCurrentRawDirection(const zb410q_rotator_data& r) { return int16_t(2 * r.ucDirection); }
inline int16_t IndGA_Rotator_GetCurrentDirection(const zb410q_rotator_data& r) {
  // The sum is not wrapped: base 2 (90) plus byte 150 (300) gives 390.
  return int16_t(IndGA_Rotator_GetCurrentBaseDirection(r) + IndGA_Rotator_GetCurrentRawDirection(r));
}
inline bool IndGA_Rotator_IsCurrentOverTurn(const zb410q_rotator_data& r) {
  // Byte 180 (360 degrees) is the first overturned value.
  return IndGA_Rotator_GetCurrentRawDirection(r) > 359;
}
inline bool IndGA_Rotator_IsCurrentValidRange(const zb410q_rotator_data& r) {
  const int raw = IndGA_Rotator_GetCurrentRawDirection(r);
  // Raw 0..450 is valid, that is, bytes 0..225.
  return raw >= 0 && raw < 451;
}
inline bool IndGA_Rotator_IsMemoryAvailable(const zb410q_rotator_data& r, int n) {
  // 255 marks an empty memory slot.
  return n >= 0 && n < 9 && r.stMem[n].ucMemDirection != 255;
}
inline int16_t IndGA_Rotator_GetMemoryRawDirection(const zb410q_rotator_data& r, int n) {
  // A bad index gives -1, so GetMemoryDirection returns the base minus 1 and IsMemoryValidRange is
  // false.
  return n >= 0 && n < 9 ? int16_t(2 * r.stMem[n].ucMemDirection) : int16_t(-1);
}
inline int16_t IndGA_Rotator_GetMemoryDirection(const zb410q_rotator_data& r, int n) {
  return int16_t(IndGA_Rotator_GetCurrentBaseDirection(r) + IndGA_Rotator_GetMemoryRawDirection(r, n));
}
inline bool IndGA_Rotator_IsMemoryValidRange(const zb410q_rotator_data& r, int n) {
  const int raw = IndGA_Rotator_GetMemoryRawDirection(r, n);
  return raw >= 0 && raw < 451;
}
inline int16_t IndGA_Rotator_GetPresetRawDirection(const zb410q_rotator_data& r) {
  return int16_t(2 * r.ucPresetDirection);
}
inline int16_t IndGA_Rotator_GetPresetDirection(const zb410q_rotator_data& r) {
  return int16_t(IndGA_Rotator_GetCurrentBaseDirection(r) + IndGA_Rotator_GetPresetRawDirection(r));
}
inline bool IndGA_Rotator_IsPresetValidRange(const zb410q_rotator_data& r) {
  const int raw = IndGA_Rotator_GetPresetRawDirection(r);
  return raw >= 0 && raw < 451;
}
// A mode value of 2 is preset; no other value is.
inline bool IndGA_Rotator_IsModePreset(const zb410q_rotator_data& r) { return r.ucRotatorMode == 2; }

