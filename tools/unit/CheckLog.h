// Positions of the records sidecar-check writes into "Errlog.txt" (task
// CtrlMain: the checks stand for the controller's view of its settings).
// Second position byte: PlatformConfWarning::Kind for Platform.conf
// problems, or one of the port checks below; third byte: the line number
// (at most 255) or 0.  The message is the key (its first 11 bytes) or the port (its last 11).
#pragma once
#include <cstdint>

constexpr uint8_t CHECK_LOG_TID = 0x11;
constexpr uint8_t CHECK_LOG_POS0 = 0xC0;
constexpr uint8_t CHECK_LOG_NO_RADIO = 0x10;
constexpr uint8_t CHECK_LOG_NO_GPS = 0x11;
