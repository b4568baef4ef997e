// The backup verbs of a scenario (RadioBank.h) on radiosim's link.
#pragma once
#include <functional>

#include "tools/radiosim/RadioBank.h"
#include "tools/radiosim/Scenario.h"

namespace radiosim {

struct BankIo {
  std::function<void(const Bytes&)> send;                      // a frame to the unit
  std::function<bool(uint8_t cmd, double secs, Bytes*)> wait;  // next unit frame starting with cmd
  std::function<void(const std::string&)> note;                // a log line
};

// -1: not a backup verb; 0 done; 2 bad usage; 3 the unit did not answer;
// 4 check-bank found the banks different.
int Bank_Verb(const Command& c, RadioBank* bank, const BankIo& io);

}  // namespace radiosim
