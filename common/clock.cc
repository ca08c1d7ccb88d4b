#include "common/clock.h"

#include <time.h>

#include <cstdio>

namespace yakka {

namespace {

// 1193180 / 65536 ticks a second is 59659 / 3276800 ticks a millisecond,
// kept as whole numbers so tick boundaries are exact.
constexpr int64_t kTickNum = 59659;
constexpr int64_t kTickDen = 3276800;

// Keep the products within 64 bits (thousands of years of uptime).
constexpr int64_t kLimitMs = INT64_MAX / kTickDen;
constexpr int64_t kLimitTicks = kLimitMs * kTickNum / kTickDen;

int64_t Clamp(int64_t v, int64_t limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

std::string TwoDigits(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

}  // namespace

LocalTime SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second shows as :59
  t.weekday = parts.tm_wday + 1;
  t.centisecond = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t SystemClock::monotonic_ms() const { return MonotonicMs(); }

int64_t TicksAt(int64_t monotonic_ms) {
  return FloorDiv(Clamp(monotonic_ms, kLimitMs) * kTickNum, kTickDen);
}

int64_t MsUntilTick(int64_t monotonic_ms, int64_t tick) {
  // The first whole millisecond at which the count has reached `tick`.
  int64_t tick_ms = CeilDiv(Clamp(tick, kLimitTicks) * kTickDen, kTickNum);
  int64_t wait = tick_ms - Clamp(monotonic_ms, kLimitMs);
  return wait > 0 ? wait : 0;
}

std::string FormatTime(const LocalTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string FormatHourMinute(const LocalTime& t) { return TwoDigits(t.hour) + ":" + TwoDigits(t.minute); }

std::string FormatDate(const LocalTime& t) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", t.year);
  return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + year;
}

}  // namespace yakka
