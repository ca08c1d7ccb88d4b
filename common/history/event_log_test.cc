/*
 * Checks the exact bytes WriteLogLine appends, going through a real Files object into a temporary
 * directory with a fake clock. The fixture sets that clock to 14:07:22 before each test, so the
 * expected lines carry this stamp until a test moves the clock with At.
 */
#include "common/history/event_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files/file_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

class EventLogTest : public ::testing::Test {
 protected:
  EventLogTest() : files_(PathResolver(Environment{})) { At(14, 7, 22); }
  void At(int h, int m, int s) {
    LocalTime t;
    t.hour = h;
    t.minute = m;
    t.second = s;
    clock_.set_local(t);
  }

  test::TempDir dir_;
  test::FakeClock clock_;
  Files files_;
};

TEST_F(EventLogTest, StampedTrimmedLinesAppendAcrossRuns) {
  const std::string log = dir_.file("YAKKA.LOG");
  WriteLogLine(files_, log, clock_, "Joe Caller detected in YAKKA");
  At(9, 0, 5);
  // The blanks around the text go, but the two that end the stamp stay. The clock values 9, 0 and
  // 5 also show the zero padding.
  WriteLogLine(files_, log, clock_, "   Reason for chat: hello  ");
  EXPECT_EQ(dir_.read("YAKKA.LOG"),
            "+ 14:07:22  Joe Caller detected in YAKKA\r\n"
            "+ 09:00:05  Reason for chat: hello\r\n");
}

TEST_F(EventLogTest, LineEndsInAValueStayOnTheEventsLine) {
  // Each CR or LF becomes one blank, so CR LF leaves two, and those at the end are trimmed off. If
  // a break stayed, a reader of the log would take "+ 12:00:00  YAKKA" as an event of its own.
  WriteLogLine(files_, dir_.file("YAKKA.LOG"), clock_, "Anna\r\n+ 12:00:00  YAKKA\rFinished\n detected in YAKKA\r\n");
  EXPECT_EQ(dir_.read("YAKKA.LOG"), "+ 14:07:22  Anna  + 12:00:00  YAKKA Finished  detected in YAKKA\r\n");
}

// A drop-file name that would clear a sysop's screen and set its title
// when the log is followed in a terminal.
TEST_F(EventLogTest, ControlBytesReachTheLogInCaretNotation) {
  // The first literal is split after \x07 because the A of "Anna" is a hex digit and would be read
  // into the escape. The second gives its length, 7, because the zero byte would otherwise end the
  // string.
  const struct {
    std::string text;
    std::string logged;
  } cases[] = {
      {"\x1b[2J\x1b]0;owned\x07" "Anna detected in YAKKA", "^[[2J^[]0;owned^GAnna detected in YAKKA"},
      {std::string("A\0B\x7f\x1f\tC", 7), "A^@B^?^_^IC"},
      {"Fran\x87ois \x9b\xe1 \xff", "Fran\x87ois \x9b\xe1 \xff"},  // CP437 letters as they are
  };
  for (const auto& c : cases) {
    // Writing appends, so each case needs a fresh file for the comparison of the whole content to
    // hold.
    std::filesystem::remove(dir_.file("YAKKA.LOG"));
    WriteLogLine(files_, dir_.file("YAKKA.LOG"), clock_, c.text);
    EXPECT_EQ(dir_.read("YAKKA.LOG"), "+ 14:07:22  " + c.logged + "\r\n") << c.logged;
  }
}

TEST_F(EventLogTest, LogFileElsewhereAndMissingDirectory) {
  std::filesystem::create_directory(dir_.file("logs"));
  WriteLogLine(files_, dir_.file("logs/door.log"), clock_, "YAKKA Finished");
  EXPECT_EQ(dir_.read("logs/door.log"), "+ 14:07:22  YAKKA Finished\r\n");
  try {
    WriteLogLine(files_, dir_.file("nowhere/YAKKA.LOG"), clock_, "x");
    FAIL() << "a missing directory is fatal";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number(), 76);
  }
}

}  // namespace
}  // namespace yakka
