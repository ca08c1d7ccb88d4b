/*
 * Checks the wording of the headline and the bytes of the record file in the three cases of a new
 * file, a longer one and an empty one.
 */
#include "door/host/reason_file.h"

#include <gtest/gtest.h>

#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

LocalTime At(int year, int month, int day, int hour, int minute) {
  LocalTime t;
  t.year = year, t.month = month, t.day = day, t.hour = hour, t.minute = minute;
  return t;
}

TEST(ReasonFileTest, HeadlineNamesDayMonthYearTimeCallerAndCity) {
  CallerInfo caller;
  caller.full_name = "Joe Caller";
  caller.city = "Springfield";
  EXPECT_EQ(ReasonHeadline(At(2026, 3, 5, 9, 7), caller),
            " On 05-Mar-2026 at 09:07, Joe Caller from Springfield yelled...");
}

TEST(ReasonFileTest, NewFileIsTheRecordAndALongerFileKeepsItsTail) {
  test::ScratchDir dir;
  Files files{PathResolver(Environment{})};
  CallerInfo caller;
  // 35 letters bring the headline to 81 characters, one more than a line holds.
  caller.full_name = std::string(35, 'N');
  caller.city = "Town";
  const LocalTime now = At(2026, 12, 19, 23, 30);

  WriteReasonFile(files, dir.file("YAKKA.RSN"), now, caller, "a chat");
  std::string bytes = dir.read("YAKKA.RSN");
  ASSERT_EQ(bytes.size(), 162u);
  // 4 + 11 + 4 + 5 + 2 + 35 + 6 + 4 + 10 characters: cut to 80.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 80);
  EXPECT_EQ(bytes.substr(1, 26), " On 19-Dec-2026 at 23:30, ");
  // The 18 characters of " Reason for chat: " and the 6 of "a chat".
  EXPECT_EQ(static_cast<uint8_t>(bytes[81]), 24);
  EXPECT_EQ(bytes.substr(82, 24), " Reason for chat: a chat");

  dir.write("YAKKA.RSN", std::string(162, 'z') + "TAIL");
  WriteReasonFile(files, dir.file("YAKKA.RSN"), now, caller, "again");
  bytes = dir.read("YAKKA.RSN");
  ASSERT_EQ(bytes.size(), 166u);
  EXPECT_EQ(bytes.substr(82, 23), " Reason for chat: again");
  // The second line's text ends at 82 + 23 = 105; blanks up to 162 must cover the old bytes, or
  // the viewer's record would keep remains of them.
  EXPECT_EQ(bytes.substr(105, 57), std::string(57, ' '));
  EXPECT_EQ(bytes.substr(162), "TAIL");

  // The resident viewer creates an empty file when it finds none.
  dir.write("YAKKA.RSN", "");
  // An empty file exists, so it is written in place and has to grow to the full record.
  WriteReasonFile(files, dir.file("YAKKA.RSN"), now, caller, "x");
  EXPECT_EQ(dir.read("YAKKA.RSN").size(), 162u);
}

}  // namespace
}  // namespace yakka
