// A clock whose time the test sets and advances.
#pragma once

#include <cstdint>

#include "common/clock.h"

namespace yakka::test {

class FakeClock : public Clock {
 public:
  LocalTime now() const override { return local_; }
  int64_t monotonic_ms() const override { return ms_; }
  void set_local(const LocalTime& t) { local_ = t; }
  void advance_ms(int64_t ms) { ms_ += ms; }

 private:
  LocalTime local_;
  int64_t ms_ = 0;
};

}  // namespace yakka::test
