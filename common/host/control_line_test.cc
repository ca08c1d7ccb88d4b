/*
 * Checks the line grammar on its own, without any settings: first whole lines, then two-part
 * values and weekday keys.
 */
#include "common/host/control_line.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(ControlLineTest, KeyValueAndComments) {
  const struct {
    const char* raw;
    bool line;
    const char* key;
    const char* value;
  } cases[] = {
      {"", false, "", ""},
      {"    ", false, "", ""},
      {"; a comment", false, "", ""},
      {"   ;indented comment", false, "", ""},
      {"logfile c:\\yakka.log", true, "LOGFILE", "c:\\yakka.log"},
      {"  REASON  ", true, "REASON", ""},
      {"YELLPROMPT   Hello there ; what callers see", true, "YELLPROMPT", "Hello there "},
      {"CAPTURE;no value", true, "CAPTURE", ""},
      {"FKEY 3   dir /w", true, "FKEY", "3   dir /w"},
  };
  for (const auto& c : cases) {
    const std::optional<ControlLine> line = SplitControlLine(c.raw);
    // ASSERT stops the test on a mismatch, so the fields are not read from an empty result.
    ASSERT_EQ(line.has_value(), c.line) << c.raw;
    if (!line) continue;
    EXPECT_EQ(line->key, c.key) << c.raw;
    EXPECT_EQ(line->value, c.value) << c.raw;
  }
}

TEST(ControlLineTest, TwoPartValuesAndWeekdays) {
  const std::optional<ControlPair> fkey = SplitControlValue("3   dir /w");
  ASSERT_TRUE(fkey);
  EXPECT_EQ(fkey->first, "3");
  EXPECT_EQ(fkey->rest, "dir /w");
  // A single time has no blank and so no second part, which lets the caller leave its settings
  // alone.
  EXPECT_FALSE(SplitControlValue("08:00"));

  EXPECT_EQ(ControlDayIndex("SUN"), 0u);
  EXPECT_EQ(ControlDayIndex("SAT"), 6u);
  // "UNM" would be found by a search in the joined text SUNMON, and "MO" by a prefix match;
  // neither may count as a day.
  for (const char* other : {"", "sun", "UNM", "SUNDAY", "MO"}) EXPECT_FALSE(ControlDayIndex(other)) << other;
}

}  // namespace
}  // namespace yakka
