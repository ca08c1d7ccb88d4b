/*
 * Pins the rounding limits, the round trip of outcome names and the offset in local times, using
 * fixed seconds and two time zones.
 */
#include "common/records/page_record.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(PageRecordTest, ChatMinutesRoundToTheNearestMinute) {
  const struct {
    int seconds, minutes;
  } cases[] = {{-1, -1}, {0, 0}, {29, 0}, {30, 1}, {89, 1}, {90, 2}, {600, 10}};
  for (const auto& c : cases) EXPECT_EQ(ChatMinutes(c.seconds), c.minutes) << c.seconds;
}

TEST(PageRecordTest, OutcomeNamesGoBothWays) {
  for (int i = 0; i < kPageOutcomes; ++i) {
    const auto outcome = static_cast<PageOutcome>(i);
    EXPECT_EQ(PageOutcomeNamed(PageOutcomeName(outcome)), outcome) << i;
  }
  // Names must match exactly; a trailing blank is enough to fail.
  EXPECT_FALSE(PageOutcomeNamed("answered "));
  EXPECT_STREQ(PageOutcomeName(PageOutcome::kHungUp), "caller hung up");
}

TEST(PageRecordTest, LocalTimeCarriesItsOffset) {
  setenv("TZ", "Europe/Berlin", 1);
  // localtime_r need not look at TZ again by itself, so tzset follows each change.
  tzset();
  EXPECT_EQ(IsoLocalTime(1'798'000'000), "2026-12-23T05:26:40+01:00");
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  // A negative offset with a half hour tests both the sign and the minutes.
  EXPECT_EQ(IsoLocalTime(1'798'000'000), "2026-12-23T00:56:40-03:30");
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace yakka
