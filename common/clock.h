// The local clock for what is shown, a monotonic clock for what is measured,
// and the PC's 18.2 Hz tick. Abstract so logic tests can pass time in.
#pragma once

#include <cstdint>
#include <string>

namespace yakka {

struct LocalTime {
  int year = 1991;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 1;  // 1 = Sunday .. 7 = Saturday
  int centisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() const = 0;
  // Milliseconds on a clock that never jumps; only differences mean anything.
  virtual int64_t monotonic_ms() const = 0;
};

// The monotonic clock itself, for the timers and time-outs of code that is
// not handed a Clock; SystemClock::monotonic_ms reads the same.
int64_t MonotonicMs();

class SystemClock : public Clock {
 public:
  LocalTime now() const override;
  int64_t monotonic_ms() const override;
};

// The PC timer ticks 18.2 times a second.
constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
// Whole ticks in a monotonic time.
int64_t TicksAt(int64_t monotonic_ms);
// Milliseconds from `monotonic_ms` until the tick count reaches `tick`.
int64_t MsUntilTick(int64_t monotonic_ms, int64_t tick);

// "hh:mm:ss", "hh:mm", "mm-dd-yyyy".
std::string FormatTime(const LocalTime& t);
std::string FormatHourMinute(const LocalTime& t);
std::string FormatDate(const LocalTime& t);

}  // namespace yakka
