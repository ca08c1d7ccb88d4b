// A speaker that records every tone with the time it started (0 Hz is
// silence), so tests check the notes and their lengths.
#pragma once

#include <cstdint>
#include <vector>

#include "common/clock.h"
#include "common/speaker/speaker.h"

namespace yakka::test {

class FakeSpeaker : public Speaker {
 public:
  struct Tone {
    double hz;
    int64_t at_ms;  // on the clock's monotonic time
  };

  explicit FakeSpeaker(const Clock& clock) : clock_(clock) {}
  void tone(double hz) override { tones.push_back({hz, clock_.monotonic_ms()}); }

  std::vector<Tone> tones;

 private:
  const Clock& clock_;
};

}  // namespace yakka::test
