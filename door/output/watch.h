// The once-a-second watch: keeps the status bar's clock current and ends
// the door when the caller's carrier is gone. It is not a thread and no
// signal handler: the terminal runs it between the door's steps, whenever
// it is due.
#pragma once

#include <cstdint>

#include "door/door_state.h"

namespace yakka {

class Watch {
 public:
  static constexpr int64_t kPeriodMs = 1000;

  Watch(DoorState& state, const DoorServices& services) : state_(state), services_(services) {}

  void enable(int64_t now_ms);
  void disable() { enabled_ = false; }
  bool enabled() const { return enabled_; }
  // Monotonic time of the next pass; meaningful only while enabled.
  int64_t next_due_ms() const { return next_due_ms_; }
  // Makes the next pass due at once (the line just reported a hang-up).
  void hurry() { next_due_ms_ = 0; }

  // Runs one pass when enabled and due.
  void run_if_due(int64_t now_ms);
  // One pass. Throws DoorEnd("Carrier lost") when the caller is gone.
  void run();

 private:
  [[noreturn]] void carrier_lost();

  DoorState& state_;
  const DoorServices& services_;
  bool enabled_ = false;
  int64_t next_due_ms_ = 0;
};

}  // namespace yakka
