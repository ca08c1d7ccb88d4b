/*
 * Runs the whole start-up against a scratch directory with fake console, clock, locks and line.
 * The fixture lays out a system directory and a node directory and makes the latter current; a
 * test then writes or replaces the files it needs, calls Run or RunToEnd, and checks the state,
 * the screen, the message or the ports opened. The current directory belongs to the whole process,
 * so the fixture restores it.
 */
#include "door/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/door_error.h"
#include "common/host/host_records_fixture.h"
#include "door/output/terminal_test_fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keyboard_locks.h"

namespace yakka {
namespace {

// The page times here are what the settings fall back on when the control file has no line for the
// day.
std::string ConfigRa() {
  test::RecordBytes r(3186);
  r.text(595, "08:00").text(601, "00:00").text(1374, "Joe Sysop").le16(1485, 3).le16(1487, 30);
  return r.str();
}

// `attributes` goes into the byte at 360: with 8 the tests expect ANSI on, with 64 they expect
// ANSI and the full-screen editor off.
std::string ExitInfo(int attributes) {
  test::RecordBytes r(476);
  r.text(241, "Anna Caller").byte(360, attributes).le16(449, 2);
  return r.str();
}

// Only the fourth and fifth lines vary, as they decide the port, the baud and local mode.
std::string Dorinfo(const std::string& port, const std::string& baud) {
  return "BBS\r\nJOE\r\nSYSOP\r\n" + port + "\r\n" + baud + "\r\n0\r\nANNA\r\nCALLER\r\n";
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() : cwd_(std::filesystem::current_path()) {
    std::filesystem::create_directory(dir_.file("ra"));
    std::filesystem::create_directory(dir_.file("node"));
    std::filesystem::current_path(dir_.file("node"));
    env_.strings = {"PATH=/bin", "RA=" + dir_.file("ra")};
    clock_.set_local({1993, 3, 13, 14, 7, 22, 7, 0});  // a Saturday
    // Start-up needs just the first four services, so the last two stay null.
    services_ = {&console_, &clock_, &files_, &locks_, nullptr, nullptr};
  }
  // The body runs before the members are destroyed, so the process has left the scratch directory
  // by the time dir_ goes.
  ~StartupTest() override { std::filesystem::current_path(cwd_); }

  void WriteAll() {
    dir_.write("ra/CONFIG.RA", ConfigRa());
    dir_.write("ra/YAKKA.CTL", "SPLITSCREEN\r\nSAT 10:00 23:30\r\n");
    dir_.write("node/EXITINFO.BBS", ExitInfo(8));
    dir_.write("node/DORINFO1.DEF", Dorinfo("COM2", "2400 BAUD"));
  }

  std::unique_ptr<Line> Run(const std::string& command_line = "") {
    return RunStartup(env_, command_line, services_, state_, open_line_);
  }

  // Gives the message of a DoorEnd, or "(no end)" when start-up succeeds; the opened line is then
  // dropped at once. Other exceptions pass through to the test.
  std::string RunToEnd() {
    try {
      Run();
    } catch (const DoorEnd& end) {
      return end.message;
    }
    return "(no end)";
  }

  test::ScratchDir dir_;
  std::filesystem::path cwd_;
  Environment env_;
  test::FakeConsole console_;
  test::FakeClock clock_;
  // Built from env_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  Files files_{PathResolver(env_)};
  test::FakeKeyboardLocks locks_;
  DoorServices services_;
  DoorState state_;
  std::vector<std::pair<int, int32_t>> opened_;
  // Records the port and baud asked for, so a test can also show that no line was opened.
  LineOpener open_line_ = [this](const Environment&, int port, int32_t baud) -> std::unique_ptr<Line> {
    opened_.emplace_back(port, baud);
    return std::make_unique<test::FakeLine>();
  };
};

// Each run gets one step further, because the file just reported missing is written before the
// next.
TEST_F(StartupTest, FirstMissingFileIsReportedInStepOrder) {
  const std::string ra = dir_.file("ra") + "/";
  EXPECT_EQ(RunToEnd(), "YAKKA: Cannot locate " + ra + "CONFIG.RA");
  dir_.write("ra/CONFIG.RA", ConfigRa());
  EXPECT_EQ(RunToEnd(), "YAKKA: Cannot locate " + ra + "YAKKA.CTL");
  dir_.write("ra/yakka.ctl", "");  // found whatever its case
  EXPECT_EQ(RunToEnd(), "YAKKA: Cannot locate EXITINFO.BBS");
  dir_.write("node/EXITINFO.BBS", ExitInfo(8));
  EXPECT_EQ(RunToEnd(), "YAKKA: Cannot locate DORINFO1.DEF");
  // Under the start-up line, on a line of its own.
  EXPECT_EQ(console_.screen().row_text(3).substr(0, 35), "YAKKA: Cannot locate DORINFO1.DEF  ");
  // Zero baud is local mode, so this run ends well without a line.
  dir_.write("node/DORINFO1.DEF", Dorinfo("COM1", "0 BAUD"));
  EXPECT_EQ(RunToEnd(), "(no end)");
  // Nothing was sent, logged or written on the way.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("ra/YAKKA.LOG")));
  // One beep for each of the four missing files, none for the run that succeeded.
  EXPECT_EQ(console_.beeps, 4);
}

TEST_F(StartupTest, WithoutRaTheFilesAreInTheCurrentDirectory) {
  // RAM begins with RA, so a lookup by prefix alone would take its value; the bare file names in
  // the messages show that it is not used.
  env_.strings = {"PATH=/bin", "RAM=/nowhere"};
  EXPECT_EQ(RunToEnd(), "YAKKA: Cannot locate CONFIG.RA");
  dir_.write("node/CONFIG.RA", ConfigRa());
  EXPECT_EQ(RunToEnd(), "YAKKA: Cannot locate YAKKA.CTL");
}

TEST_F(StartupTest, SetsTheRunWideValues) {
  WriteAll();
  // 2 differs from the 1 that a run without this file gives, so the check below proves the file
  // was read.
  dir_.write("ra/PAGESTAT.RA", "2\r\n");
  dir_.write("ra/YAKKA.MSG", "99:Away.\r\n");
  std::unique_ptr<Line> line = Run();
  ASSERT_NE(line, nullptr);
  const RunValues& run = state_.run;
  EXPECT_EQ(run.system_directory, dir_.file("ra") + "/");
  EXPECT_EQ(run.today, 7);
  EXPECT_EQ(run.last_minute, "07");
  EXPECT_TRUE(run.colour_display);
  EXPECT_EQ(run.page_status, 2);
  // The line for 99 is found under 14, the hour at which the fake clock stands.
  EXPECT_EQ(state_.hours.hours[14], "Away.\r\n");
  EXPECT_EQ(state_.bbs.sysop_name, "Joe Sysop");
  EXPECT_EQ(state_.settings.log_file, dir_.file("ra") + "/YAKKA.LOG");
  // Saturday's line of the control file wins over CONFIG.RA's times.
  EXPECT_EQ(state_.settings.page_start, "10:00");
  EXPECT_EQ(state_.settings.page_end, "23:30");
  EXPECT_TRUE(state_.settings.split_screen);
  EXPECT_TRUE(run.ansi);
  EXPECT_EQ(state_.caller.page_count, 3);
  EXPECT_EQ(run.port, 2);
  EXPECT_EQ(run.baud, 2400);
  EXPECT_FALSE(run.local_mode);
  EXPECT_EQ(opened_, (std::vector<std::pair<int, int32_t>>{{2, 2400}}));
  EXPECT_EQ(console_.screen().row_text(1).substr(0, 35), "Unpacking and Executing YAKKA V3.10");
  EXPECT_EQ(console_.screen().at(1, 1).attr, 0x0F);
  EXPECT_EQ(console_.screen().cursor_row(), 3);
}

TEST_F(StartupTest, DefaultsComeFromTheHostWhenTheControlFileIsEmpty) {
  WriteAll();
  dir_.write("ra/YAKKA.CTL", "");
  dir_.write("node/EXITINFO.BBS", ExitInfo(64));
  Run();
  EXPECT_EQ(state_.settings.page_start, "08:00");
  // CONFIG.RA holds 00:00 as the end; midnight at the end of the page hours comes out as 24:00.
  EXPECT_EQ(state_.settings.page_end, "24:00");
  EXPECT_EQ(state_.run.page_status, 1);
  EXPECT_EQ(state_.hours.hours[3], "");
  EXPECT_FALSE(state_.run.ansi);
  EXPECT_FALSE(state_.caller.full_screen_editor);
}

TEST_F(StartupTest, BuildsTheAbbreviationTable) {
  WriteAll();
  dir_.write("ra/YAKKA.CTL", "ABBREVIATIONS\r\n");
  dir_.write("ra/YAKKA.ABV", "brb\r\nbe right back\r\n");
  Run();
  const AbbreviationTable& table = state_.abbreviation_table;
  // The pair of lines in YAKKA.ABV adds one entry to the built-in ones; its key is stored in upper
  // case, its expansion as written.
  ASSERT_EQ(table.count, AbbreviationTable::kBuiltIns + 1);
  EXPECT_EQ(table.entries[8].key, "BRB");
  EXPECT_EQ(table.entries[8].expansion, "be right back");
}

// Scroll Lock turns paging off unless the run is forced: "x/Fy" with the lock on leaves paging on,
// while "-F" is no request and leaves it off.
TEST_F(StartupTest, ForcedModeAndScrollLock) {
  WriteAll();
  const struct {
    const char* command_line;
    bool scroll;
    bool forced, paging_off;
  } cases[] = {
      {"", false, false, false},      {"", true, false, true},       {"/f", false, true, false},
      {"x/Fy", true, true, false},    {"/FORCE", false, true, false}, {"-F", true, false, true},
      {"  / F ", false, false, false},
  };
  for (const auto& c : cases) {
    locks_.states.scroll = c.scroll;
    // Start from a blank state, so that a flag set by the previous case cannot pass for a result
    // of this one.
    state_ = {};
    Run(c.command_line);
    EXPECT_EQ(state_.run.forced, c.forced) << c.command_line;
    EXPECT_EQ(state_.run.paging_off, c.paging_off) << c.command_line << " scroll " << c.scroll;
  }
}

TEST_F(StartupTest, LocalModeTouchesNoLine) {
  WriteAll();
  // Both texts lead to local mode: a zero baud, and a number without the word BAUD behind it.
  for (const char* baud : {"0 BAUD", "9600"}) {
    dir_.write("node/DORINFO1.DEF", Dorinfo("COM1", baud));
    std::unique_ptr<Line> line = Run();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(state_.run.local_mode) << baud;
    EXPECT_TRUE(line->carrier());
  }
  EXPECT_TRUE(opened_.empty());
}

TEST_F(StartupTest, LineThatCannotBeOpened) {
  WriteAll();
  open_line_ = [](const Environment&, int, int32_t) { return std::unique_ptr<Line>(); };
  EXPECT_EQ(RunToEnd(), "Cannot init fossil...");
}

// RunToEnd would not do here, as it catches DoorEnd alone and these failures are DoorErrors with a
// number.
TEST_F(StartupTest, RunTimeErrorsGoToTheHandler) {
  WriteAll();
  dir_.write("ra/YAKKA.CTL", "MSGBOARD 99999\r\n");
  try {
    Run();
    ADD_FAILURE() << "started";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), 6);
  }
  // The control file must be good again, or the second run would stop there and not reach the drop
  // file, which is cut off after two lines.
  dir_.write("ra/YAKKA.CTL", "");
  dir_.write("node/DORINFO1.DEF", "BBS\r\nJOE\r\n");
  try {
    Run();
    ADD_FAILURE() << "started";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), 62);
  }
}

}  // namespace
}  // namespace yakka
