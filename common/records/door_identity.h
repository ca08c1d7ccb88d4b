// Which running program a row of the page records belongs to: its process
// number, the time that process started and the boot it runs in, so that
// a row left by a door that is gone is known even once its number is
// reused or the machine has restarted.
#pragma once

#include <cstdint>
#include <string>

namespace yakka {

struct DoorIdentity {
  int64_t pid = 0;
  int64_t start_ticks = 0;  // clock ticks after boot
  std::string boot;

  static DoorIdentity OfThisProcess();
  // True while that very process still runs on this boot.
  bool running() const;
};

}  // namespace yakka
