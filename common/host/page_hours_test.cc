#include "common/host/page_hours.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

int At(int hour, int minute) { return 60 * hour + minute; }

TEST(PageHoursTest, MinutesOfTimeTakesFirstAndLastTwoCharacters) {
  EXPECT_EQ(MinutesOfTime("00:00"), 0);
  EXPECT_EQ(MinutesOfTime("08:30"), 510);
  EXPECT_EQ(MinutesOfTime("24:00"), 1440);
  // Not rejected, converted all the same.
  EXPECT_EQ(MinutesOfTime("8.30"), 8 * 60 + 30);
  EXPECT_EQ(MinutesOfTime("ab:cd"), 0);
  EXPECT_EQ(MinutesOfTime("7"), 7 * 60 + 7);
  EXPECT_EQ(MinutesOfTime(""), 0);
}

TEST(PageHoursTest, WindowTable) {
  struct Case {
    const char* start;
    const char* end;
    int now;
    bool inside;
  } cases[] = {
      {"22:00", "02:00", At(23, 30), true},
      {"22:00", "02:00", At(1, 30), true},
      {"22:00", "02:00", At(2, 0), true},  // inclusive end
      {"22:00", "02:00", At(2, 1), false},
      {"22:00", "02:00", At(21, 59), false},
      {"22:00", "02:00", At(22, 0), true},
      {"08:00", "24:00", At(23, 59), true},
      {"08:00", "24:00", At(0, 0), false},
      {"08:00", "24:00", At(7, 59), false},
      // Control-file times stay as written: 00:00 as the end then spans
      // midnight and admits from the start to 00:00 only.
      {"08:00", "00:00", At(23, 59), true},
      {"08:00", "00:00", At(0, 1), false},
      {"00:00", "24:00", At(0, 0), true},
      {"10:00", "10:00", At(10, 0), true},
      {"10:00", "10:00", At(10, 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InPageWindow(MakePageWindow(c.start, c.end, c.now)), c.inside)
        << c.start << "-" << c.end << " at " << c.now;
  }
}

TEST(PageHoursTest, MidnightWindowRaisesEndAndEarlyTimes) {
  PageWindow w = MakePageWindow("22:00", "02:00", At(1, 30));
  EXPECT_EQ(w.start, 1320);
  EXPECT_EQ(w.end, 1440 + 120);
  EXPECT_EQ(w.now, 1440 + 90);
  // Past the start the time stays as it is.
  EXPECT_EQ(MakePageWindow("22:00", "02:00", At(23, 30)).now, At(23, 30));
}

}  // namespace
}  // namespace yakka
