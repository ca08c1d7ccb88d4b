/*
 * Checks the tick arithmetic against fixed values and against itself, the date and time formats
 * against literal text, and the system clock against localtime_r. TicksAt and MsUntilTick are
 * tested as a pair: adding the wait to the start time must land on the first millisecond of the
 * wanted tick.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace yakka {
namespace {

TEST(TicksAt, CountsWholeTicksOfThePcTimer) {
  // 54 * 59659 = 3221586 is short of the 3276800 that make a tick, 55 * 59659 = 3281245 is past
  // it. Negative times round down, not towards zero, so -1 is already tick -1 and -55 is tick -2.
  struct Case {
    int64_t ms, ticks;
  } cases[] = {
      {0, 0},       {54, 0},       {55, 1},        {109, 1},
      {110, 2},     {1000, 18},    {3600000, 65543}, {86400000, 1573040},
      {-1, -1},     {-54, -1},     {-55, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(TicksAt(c.ms), c.ticks) << c.ms;
}

TEST(MsUntilTick, LandsExactlyOnTheFirstMillisecondOfTheTick) {
  for (int64_t ms = 0; ms < 3000; ms += 7) {
    // Starts one past the current tick, since a tick already reached gives a wait of 0.
    for (int64_t tick = TicksAt(ms) + 1; tick <= TicksAt(ms) + 3; ++tick) {
      int64_t wait = MsUntilTick(ms, tick);
      ASSERT_GT(wait, 0);
      EXPECT_EQ(TicksAt(ms + wait), tick) << ms << " " << tick;
      // One millisecond less must fall short, which proves the wait is the shortest.
      EXPECT_LT(TicksAt(ms + wait - 1), tick) << ms << " " << tick;
    }
  }
  // A tick lasts about 54.93 ms, rounded up to a whole millisecond.
  EXPECT_EQ(MsUntilTick(0, 1), 55);
  EXPECT_EQ(MsUntilTick(500, 3), 0);  // already past
  EXPECT_EQ(MsUntilTick(55, 1), 0);
}

TEST(TicksAt, ExtremeTimesDoNotOverflow) {
  // Unclamped, the multiplication by 59659 would overflow a signed 64-bit value, which is
  // undefined.
  EXPECT_GT(TicksAt(INT64_MAX), 0);
  EXPECT_LT(TicksAt(INT64_MIN), 0);
  EXPECT_GE(MsUntilTick(INT64_MIN, INT64_MAX), 0);
  EXPECT_EQ(MsUntilTick(INT64_MAX, INT64_MIN), 0);
}

TEST(Format, PadsEachFieldWithZeros) {
  LocalTime t;
  t.year = 1994, t.month = 3, t.day = 7, t.hour = 9, t.minute = 5, t.second = 4;
  EXPECT_EQ(FormatTime(t), "09:05:04");
  EXPECT_EQ(FormatHourMinute(t), "09:05");
  EXPECT_EQ(FormatDate(t), "03-07-1994");
  t.hour = 23, t.minute = 59, t.second = 59, t.month = 12, t.day = 31, t.year = 2038;
  EXPECT_EQ(FormatTime(t), "23:59:59");
  EXPECT_EQ(FormatDate(t), "12-31-2038");
}

TEST(SystemClock, LocalTimeAgreesWithTheCLibrary) {
  SystemClock clock;
  time_t before = time(nullptr);
  LocalTime t = clock.now();
  tm parts{};
  localtime_r(&before, &parts);
  // The same day unless midnight passed between the two reads.
  if (parts.tm_hour == t.hour) {
    EXPECT_EQ(t.weekday, parts.tm_wday + 1);
    EXPECT_EQ(t.day, parts.tm_mday);
    EXPECT_EQ(t.month, parts.tm_mon + 1);
    EXPECT_EQ(t.year, parts.tm_year + 1900);
  }
  EXPECT_GE(t.weekday, 1);
  EXPECT_LE(t.weekday, 7);
  EXPECT_GE(t.centisecond, 0);
  EXPECT_LE(t.centisecond, 99);
  int64_t a = clock.monotonic_ms();
  // Equal is allowed, as both reads can fall in the same millisecond.
  EXPECT_LE(a, clock.monotonic_ms());
}

}  // namespace
}  // namespace yakka
