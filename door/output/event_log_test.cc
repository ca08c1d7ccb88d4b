/*
 * Runs WriteLogLine against real files in a scratch directory and compares the whole content, line
 * ends included. The fixture's clock stands still until At moves it, so the stamps are known in
 * advance. The cases cover appending, line ends inside a value, and a directory that does not
 * exist.
 */
#include "door/output/event_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files/file_error.h"
#include "door/output/terminal_test_fakes.h"
#include "tests/support/fake_clock.h"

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

  test::ScratchDir dir_;
  test::FakeClock clock_;
  Files files_;
};

TEST_F(EventLogTest, StampedTrimmedLinesAppendAcrossRuns) {
  const std::string log = dir_.file("YAKKA.LOG");
  WriteLogLine(files_, log, clock_, "Joe Caller detected in YAKKA");
  At(9, 0, 5);
  WriteLogLine(files_, log, clock_, "   Reason for chat: hello  ");
  EXPECT_EQ(dir_.read("YAKKA.LOG"),
            "+ 14:07:22  Joe Caller detected in YAKKA\r\n"
            "+ 09:00:05  Reason for chat: hello\r\n");
}

TEST_F(EventLogTest, LineEndsInAValueStayOnTheEventsLine) {
  // Each CR or LF becomes one blank, so the pair after Anna leaves two. The pair at the end turns
  // into blanks as well, which Trim then removes.
  WriteLogLine(files_, dir_.file("YAKKA.LOG"), clock_, "Anna\r\n+ 12:00:00  YAKKA\rFinished\n detected in YAKKA\r\n");
  EXPECT_EQ(dir_.read("YAKKA.LOG"), "+ 14:07:22  Anna  + 12:00:00  YAKKA Finished  detected in YAKKA\r\n");
}

TEST_F(EventLogTest, LogFileElsewhereAndMissingDirectory) {
  std::filesystem::create_directory(dir_.file("logs"));
  WriteLogLine(files_, dir_.file("logs/door.log"), clock_, "YAKKA Finished");
  EXPECT_EQ(dir_.read("logs/door.log"), "+ 14:07:22  YAKKA Finished\r\n");
  try {
    // The log file is created on demand but its directory is not: the append throws, and the error
    // reaches WriteLogLine's caller.
    WriteLogLine(files_, dir_.file("nowhere/YAKKA.LOG"), clock_, "x");
    FAIL() << "a missing directory is fatal";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number(), 76);
  }
}

}  // namespace
}  // namespace yakka
