/*
 * Checks how lines become hour messages, first from lists of lines and then from real files in a
 * temporary directory. Between them the tests cover joining, replacing, defaults, a number out of
 * range, a missing file and the size caps.
 */
#include "common/host/hour_messages_file.h"

#include <gtest/gtest.h>

#include "common/host/host_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

TEST(HourMessagesTest, LinesDisplayFilesAndTheDefault) {
  // Hour 14 comes twice, the second time with spaces around the number and text, to show both
  // trimming and joining. 24 and -1 lie just outside the hours of a day.
  const HourMessages m = DecodeHourMessages({
      "14:The sysop is at lunch.",
      "  14 :   Try again at three.  ",
      "13:@LUNCH",
      "22:first",
      "22:@SLEEP",
      "99:Not here.",
      "99:@NOTSPECIAL",
      "24:ignored",
      "-1:ignored",
      "no colon here",
      "7:",
  });
  EXPECT_EQ(m.hours[14], "The sysop is at lunch.\r\nTry again at three.\r\n");
  EXPECT_EQ(m.hours[13], "@LUNCH");
  // The reference replaced the text "first" that the hour already had.
  EXPECT_EQ(m.hours[22], "@SLEEP");
  EXPECT_EQ(m.default_message, "Not here.\r\n@NOTSPECIAL\r\n");
  // An empty text still gives the hour a line of its own.
  EXPECT_EQ(m.hours[7], "\r\n");
  for (int h : {0, 1, 12, 15, 23}) EXPECT_EQ(m.hours[static_cast<size_t>(h)], m.default_message) << h;
}

TEST(HourMessagesTest, WithoutDefaultEmptyHoursStayEmpty) {
  const HourMessages m = DecodeHourMessages({"abc:hour zero, no number is 0", "3.6:rounded to 4"});
  // Text without a leading number counts as hour 0 rather than being skipped.
  EXPECT_EQ(m.hours[0], "hour zero, no number is 0\r\n");
  EXPECT_EQ(m.hours[4], "rounded to 4\r\n");
  EXPECT_EQ(m.hours[5], "");
  EXPECT_EQ(m.default_message, "");
}

TEST(HourMessagesTest, HourTooLargeForItsFieldIsError6) {
  // 70000 is above 32767, the largest 16-bit signed number.
  EXPECT_THROW(DecodeHourMessages({"70000:x"}), HostError);
}

TEST(HourMessagesTest, MissingFileLeavesAllEmpty) {
  test::TempDir dir;
  Files files{PathResolver(Environment{})};
  const HourMessages none = ReadHourMessages(files, dir.file("YAKKA.MSG"));
  for (const std::string& h : none.hours) EXPECT_EQ(h, "");
  dir.write("YAKKA.MSG", "99:Gone fishing.\r\n");
  // The name is asked for in small letters though the file was written in capitals, so the lookup
  // must ignore case.
  EXPECT_EQ(ReadHourMessages(files, dir.file("yakka.msg")).hours[9], "Gone fishing.\r\n");
}

// A file of any size: lines cut at the cap, and an hour's text kept only
// up to its cap, in whole lines; a later display-file reference still counts.
TEST(HourMessagesTest, HugeFileKeepsOnlyTheCaps) {
  test::TempDir dir;
  Files files{PathResolver(Environment{})};
  std::string text = "5:" + std::string(10000, 'w') + "\r\n";
  // Some 20000 lines of about 30 bytes are far more than the 16 KB cap.
  for (int i = 0; i < 20000; ++i) text += "99:the sysop is away, line " + std::to_string(i) + "\r\n";
  text += "6:first\r\n6:@AWAY\r\n";
  dir.write("YAKKA.MSG", text);
  const HourMessages m = ReadHourMessages(files, dir.file("YAKKA.MSG"));
  // The cap counts the whole line, so "5:" takes two of its 4096 bytes and 4094 are left for the
  // text.
  EXPECT_EQ(m.hours[5], std::string(kMaxHourMessageLine - 2, 'w') + "\r\n");
  EXPECT_LE(m.default_message.size(), kMaxHourMessage);
  // A line takes at most 24 + 5 + 2 = 31 bytes, so dropping whole lines leaves a gap of less than
  // 40.
  EXPECT_GT(m.default_message.size(), kMaxHourMessage - 40);
  EXPECT_TRUE(m.default_message.starts_with("the sysop is away, line 0\r\nthe sysop is away, line 1\r\n"));
  EXPECT_TRUE(m.default_message.ends_with("\r\n"));
  EXPECT_EQ(m.hours[6], "@AWAY");
  EXPECT_EQ(m.hours[7], m.default_message);
}

}  // namespace
}  // namespace yakka
