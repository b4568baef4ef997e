// The screen mode word and the screen numbers: owned by the screen logic,
// used by the display manager and every screen.
#pragma once
#include <cstdint>

// Screen mode word: screen number in bits 16..30, sub-screen in bits 8..15,
// function-key page in bits 0..7.  Screens are compared after masking.
constexpr uint32_t SCREEN_MASK = 0x7FFFFF00u;
constexpr uint32_t SCREEN_LOGO = 0x07090000u;  // start-up logo, until sync
inline constexpr uint32_t Screen_No(uint32_t mode) { return (mode >> 16) & 0x7FFF; }
inline constexpr uint32_t Screen_Sub(uint32_t mode) { return (mode >> 8) & 0xFF; }

// Screen numbers.
enum : uint32_t {
  SCR_SCOPE = 0x0001,
  SCR_LOGBOOK = 0x01F5,
  SCR_WORLDMAP = 0x0259,
  SCR_MENU = 0x02BD,
  SCR_MEMCH = 0x0321,
  SCR_ROTATOR = 0x0385,
  SCR_TEMPSWR = 0x03E9,
  SCR_BEACON = 0x04B1,
  SCR_AFSCOPE = 0x05DD,
  SCR_CWT = 0x06A5,
  SCR_LOGO = 0x0709,
};
