// The door as the host BBS starts it: in a node directory with the drop
// files, RA naming the system directory, in a real terminal (tmux).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

class StartupE2eTest : public ::testing::Test {
 protected:
  StartupE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.config.display_directory = system_dir_ + "/txt";
    host_.write(system_dir_, node_dir_);
  }

  // Runs the door; afterwards the shell records the terminal's modes and the
  // door's exit status, so both can be checked once it has ended.
  std::unique_ptr<TmuxSession> Start(std::map<std::string, std::string> env, bool with_ra = true) {
    return StartDoor({.node_dir = node_dir_,
                      .system_dir = with_ra ? system_dir_ : "",
                      .env = std::move(env),
                      .after = "stty -a > ../stty.txt"});
  }

  // The door ended with status 0 and its last words stayed on the screen.
  void ExpectEndedWith(TmuxSession& session, const std::string& message) {
    // Generous: under a loaded parallel test run tmux may be slow to see it.
    ASSERT_EQ(session.wait_exit(30s), 0) << session.screen_text();
    // With the history: tmux scrolls a dead pane's screen by a line.
    const std::string screen = session.tmux("capture-pane -p -S - -t 0");
    ASSERT_NE(screen.find("door ended: 0"), std::string::npos) << screen;
    if (!message.empty()) {
      EXPECT_NE(screen.find(message + "\ndoor ended: 0"), std::string::npos) << screen;
    }
    // The terminal is back in its normal modes.
    const std::string stty = dir_.read("stty.txt");
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
};

TEST_F(StartupE2eTest, MissingFilesAreReportedInStepOrder) {
  const struct {
    std::string remove;
    std::string message;
    bool with_ra;
  } cases[] = {
      {"ra/CONFIG.RA", "YAKKA: Cannot locate " + system_dir_ + "/CONFIG.RA", true},
      {"", "YAKKA: Cannot locate CONFIG.RA", false},
      {"ra/YAKKA.CTL", "YAKKA: Cannot locate " + system_dir_ + "/YAKKA.CTL", true},
      {"node/EXITINFO.BBS", "YAKKA: Cannot locate EXITINFO.BBS", true},
      {"node/DORINFO1.DEF", "YAKKA: Cannot locate DORINFO1.DEF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    host_.write(system_dir_, node_dir_);
    if (!c.remove.empty()) std::filesystem::remove(dir_.file(c.remove));
    const std::string exit_info = dir_.read("node/EXITINFO.BBS");
    auto session = Start({}, c.with_ra);
    ExpectEndedWith(*session, c.message);
    // Nothing logged, nothing written back.
    EXPECT_FALSE(dir_.exists("ra/YAKKA.LOG"));
    EXPECT_EQ(dir_.read("node/EXITINFO.BBS"), exit_info);
  }
}

// Host files too short for the fields the door reads end the door with
// error 62 before the caller hears anything, with nothing logged and
// nothing written back.
TEST_F(StartupE2eTest, ShortHostFilesAreError62) {
  const struct {
    std::string file;
    size_t length;
  } cases[] = {{"ra/CONFIG.RA", 0}, {"ra/CONFIG.RA", 1488}, {"node/EXITINFO.BBS", 0}, {"node/EXITINFO.BBS", 452}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " of " + std::to_string(c.length));
    host_.write(system_dir_, node_dir_);
    std::filesystem::resize_file(dir_.file(c.file), c.length);
    const std::string exit_info = dir_.read("node/EXITINFO.BBS");
    auto session = Start({});
    ExpectEndedWith(*session, "Error 62 has occurred, returning to system...");
    EXPECT_FALSE(dir_.exists("ra/YAKKA.LOG"));
    EXPECT_EQ(dir_.read("node/EXITINFO.BBS"), exit_info);
  }
}

// A speed line that is no number is no local mode: the door would wait for
// a keyboard nobody sits at while the caller hears nothing. It is error 62,
// and the log says which line.
TEST_F(StartupE2eTest, ASpeedLineThatIsNoNumberIsError62AndLogged) {
  host_.write(system_dir_, node_dir_);
  std::string dorinfo = dir_.read("node/DORINFO1.DEF");
  size_t line = 0;
  for (int i = 0; i < 4; ++i) line = dorinfo.find("\r\n", line) + 2;
  dorinfo.replace(line, dorinfo.find("\r\n", line) - line, "TELNET BAUD,N,8,1");
  dir_.write("node/DORINFO1.DEF", dorinfo);
  const std::string exit_info = dir_.read("node/EXITINFO.BBS");
  auto session = Start({});
  ExpectEndedWith(*session, "Error 62 has occurred, returning to system...");
  const std::string log = dir_.read("ra/YAKKA.LOG");
  EXPECT_NE(log.find("  DORINFO1.DEF: the speed line \"TELNET BAUD,N,8,1\" is not a number\r\n"), std::string::npos)
      << log;
  EXPECT_EQ(dir_.read("node/EXITINFO.BBS"), exit_info);
}

TEST_F(StartupE2eTest, LineThatCannotBeOpened) {
  host_.baud = 2400;
  host_.write(system_dir_, node_dir_);
  auto session = Start({{"YAKKA_COM1", dir_.file("no-such-tty")}});
  ExpectEndedWith(*session, "Cannot init fossil...");
  EXPECT_FALSE(dir_.exists("ra/YAKKA.LOG"));
}

TEST_F(StartupE2eTest, RunTimeErrorEndsThroughTheHandler) {
  host_.control_file = "MSGBOARD 99999\r\n";
  host_.write(system_dir_, node_dir_);
  auto session = Start({});
  ExpectEndedWith(*session, "Error 6 has occurred, returning to system...");
}

// The shortest way through the paging flow: no reason given ends the page.
TEST_F(StartupE2eTest, LocalRunEndsThroughTheFinish) {
  host_.control_file = "REASON\r\n";
  host_.caller.page_count = 2;
  host_.caller.wants_chat = 0;
  host_.caller.size = 476 * 2;
  host_.caller.fill = '\x5a';
  host_.write(system_dir_, node_dir_);
  const std::string before = dir_.read("node/EXITINFO.BBS");
  auto session = Start({});
  ASSERT_TRUE(session->wait_for("Reason for chat:")) << session->screen_text();
  session->send_keys("Enter");
  ExpectEndedWith(*session, "");

  const std::string log = dir_.read("ra/YAKKA.LOG");
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(\+ \d\d:\d\d:\d\d  Anna Caller detected in YAKKA\r\n)"
                                               R"(\+ \d\d:\d\d:\d\d  YAKKA Finished\r\n)")))
      << log;
  const std::string after = dir_.read("node/EXITINFO.BBS");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(Le16At(after, kExitPageCount), 3);
  EXPECT_EQ(static_cast<uint8_t>(after[kExitWantsChat]), 255);
  EXPECT_EQ(Le16At(after, kExitMinutesUsed), 20);
  EXPECT_EQ(Le16At(after, kExitMinutesLeft), 40);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i == kExitPageCount || i == kExitWantsChat) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i;
  }
}

TEST_F(StartupE2eTest, CallerOnAPtySeesTheFinish) {
  PtyCaller caller;
  host_.baud = 2400;
  host_.control_file = "REASON\r\n";
  host_.write(system_dir_, node_dir_);
  dir_.write("ra/txt/FINISH!.ANS", "Thanks for calling!\r\n");
  auto session = Start({{"YAKKA_COM1", caller.slave_path()}});
  ASSERT_TRUE(caller.wait_for("Reason for chat:")) << caller.received();
  caller.send("\r");
  EXPECT_TRUE(caller.wait_for("Back to the BBS...")) << caller.received();
  EXPECT_NE(caller.received().find("Thanks for calling!\r\n"), std::string::npos);
  // The start-up line is the sysop's alone.
  EXPECT_EQ(caller.received().find("Unpacking"), std::string::npos);
  ExpectEndedWith(*session, "");
  EXPECT_EQ(Le16At(dir_.read("node/EXITINFO.BBS"), kExitPageCount), 1);
}

// The bundled demo system, as scripts/demo.sh runs it.
TEST_F(StartupE2eTest, DemoSystemRunsInLocalMode) {
  const std::string demo = dir_.file("demo");
  std::filesystem::copy(std::string(YAKKA_SOURCE_DIR) + "/demo", demo,
                        std::filesystem::copy_options::recursive);
  auto door = StartDoor({.node_dir = demo, .system_dir = demo});
  TmuxSession& session = *door;
  ASSERT_TRUE(SysopSaw(session, "Reason for chat:"));
  EXPECT_TRUE(SysopSaw(session, "Demo Caller from Linuxville"));
  session.send_keys("Enter");
  EXPECT_EQ(session.wait_exit(30s), 0);
  const std::string log = dir_.read("demo/YAKKA.LOG");
  EXPECT_NE(log.find("Demo Caller detected in YAKKA\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("YAKKA Finished\r\n"), std::string::npos) << log;
  EXPECT_EQ(Le16At(dir_.read("demo/EXITINFO.BBS"), kExitPageCount), 1);
}

}  // namespace
}  // namespace yakka::test
