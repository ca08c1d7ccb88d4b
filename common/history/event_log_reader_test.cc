/*
 * Checks the line parser on its own, then the reader on a log that grows, is replaced or holds a
 * huge line. The fixture keeps one reader for a whole test, so its offset, remembered head and
 * counters carry over from one ReadNew() to the next.
 */
#include "common/history/event_log_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

TEST(EventLogReaderTest, ParsesOnlyTheDoorsLineForm) {
  struct Case {
    const char* line;
    int seconds;  // -1: not a log line
    const char* text;
  };
  const Case cases[] = {
      {"+ 14:07:22  Reason for chat: hi\r", 14 * 3600 + 7 * 60 + 22, "Reason for chat: hi"},
      {"+ 00:00:00  ", 0, ""},
      {"+ 23:59:59  YAKKA Finished", 86399, "YAKKA Finished"},
      {"+ 24:00:00  x", -1, ""},
      {"+ 12:60:00  x", -1, ""},
      {"+ 1:00:00  x", -1, ""},
      {"- 12:00:00  x", -1, ""},
      {"+ 12:00:00 x", -1, ""},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, as the assertions alone would not show which line was parsed.
    SCOPED_TRACE(c.line);
    LogLine parsed;
    ASSERT_EQ(ParseLogLine(c.line, &parsed), c.seconds >= 0);
    if (c.seconds < 0) continue;
    EXPECT_EQ(parsed.seconds, c.seconds);
    EXPECT_EQ(parsed.text, c.text);
  }
}

class EventLogReaderFileTest : public ::testing::Test {
 protected:
  void Append(const std::string& bytes) {
    // Binary mode keeps the line ends byte for byte, and appending leaves the log's head
    // unchanged, so the reader does not take it for a new file.
    std::ofstream out(dir.file("YAKKA.LOG"), std::ios::binary | std::ios::app);
    out << bytes;
  }
  std::vector<std::string> ReadNew(bool* restarted = nullptr) {
    std::vector<std::string> got;
    // The text is copied because the view is valid only during the call.
    const bool r = reader.read_new(files, [&](const LogLine& l) { got.emplace_back(l.text); });
    if (restarted != nullptr) *restarted = r;
    return got;
  }
  test::TempDir dir;
  Files files{PathResolver(Environment{})};
  EventLogReader reader{dir.file("YAKKA.LOG")};
};

TEST_F(EventLogReaderFileTest, ReadsOnlyWhatWasAppendedAndWaitsForAWholeLine) {
  EXPECT_TRUE(ReadNew().empty());  // no log yet
  Append("+ 10:00:00  one\r\n+ 10:00:01  tw");
  EXPECT_EQ(ReadNew(), std::vector<std::string>{"one"});
  // The offset stayed at the start of the unfinished line, so "tw" is read again together with its
  // "o".
  Append("o\r\ngarbage\r\n\r\n+ 10:00:02  three\r\n");
  bool restarted = true;
  EXPECT_EQ(ReadNew(&restarted), (std::vector<std::string>{"two", "three"}));
  EXPECT_FALSE(restarted);
  // The bad ones are "garbage" and the blank line; with one, two and three that makes five lines.
  EXPECT_EQ(reader.bad_lines(), 2);
  EXPECT_EQ(reader.lines(), 5);
  EXPECT_TRUE(ReadNew().empty());
}

TEST_F(EventLogReaderFileTest, AReplacedOrShortenedLogIsReadAgain) {
  Append("+ 10:00:00  old one\r\n+ 10:00:01  old two\r\n");
  ReadNew();
  // The new log has 17 bytes and 42 were already read, so its size alone gives it away.
  dir.write("YAKKA.LOG", "+ 11:00:00  new\r\n");
  bool restarted = false;
  EXPECT_EQ(ReadNew(&restarted), std::vector<std::string>{"new"});
  EXPECT_TRUE(restarted);
  // Longer than before but another file: its head differs.
  dir.write("YAKKA.LOG", "+ 12:00:00  other\r\n+ 12:00:01  b\r\n+ 12:00:02  c\r\n");
  EXPECT_EQ(ReadNew(&restarted).size(), 3u);
  EXPECT_TRUE(restarted);
}

TEST_F(EventLogReaderFileTest, AHugeLineIsOneBadLine) {
  // Three megabytes exceed the reader's one-megabyte chunk, so skipping to the line's end takes
  // several reads, and the line after it must still be found.
  Append("+ 10:00:00  " + std::string(3 << 20, 'x') + "\r\n+ 10:00:01  after\r\n");
  EXPECT_EQ(ReadNew(), std::vector<std::string>{"after"});
  EXPECT_EQ(reader.bad_lines(), 1);
}

}  // namespace
}  // namespace yakka
