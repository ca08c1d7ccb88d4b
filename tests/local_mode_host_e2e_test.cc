// A host that starts the door in local mode (DORINFO1.DEF says 0 BAUD) on
// a fresh pty of its own, as a BBS does that relays its caller through
// such a pty: that terminal is nobody's login, so the door has no local
// console there. Nothing the caller types reaches the door's keyboard,
// the log says why, and the sysop answers from yakkacon. Only when the
// entry says the terminal is the sysop's does it get the door's screen.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/stdio_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr int kNode = 4;

class LocalModeHostE2eTest : public ::testing::Test {
 protected:
  LocalModeHostE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")), run_dir_(dir_.file("run")) {
    host_.baud = 0;
    host_.config.yell_seconds = 60;
    host_.control_file = "REASON\r\n";
    host_.write(system_dir_, node_dir_);
    mkdir(run_dir_.c_str(), 0700);
    // The sysop's shell: a program that leaves a mark when it runs.
    dir_.write("shell.sh", "#!/bin/sh\ntouch " + dir_.file("SHELL-RAN") + "\n");
    chmod(dir_.file("shell.sh").c_str(), 0755);
  }

  std::unique_ptr<StdioHost> RunDoor(const std::string& extra_variables = "") {
    dir_.write("entry.sh", "export RA=" + ShellQuote(system_dir_) + " YAKKA_RUN=" + ShellQuote(run_dir_) +
                               " YAKKA_NODE=" + std::to_string(kNode) + " YAKKA_SPEAKER=off YAKKA_LOCKS= SHELL=" +
                               ShellQuote(dir_.file("shell.sh")) + " " + extra_variables + "\nexec " +
                               Bin("yakka") + "\n");
    StdioHostRun run;
    run.directory = node_dir_;
    run.argv = {"/bin/sh", dir_.file("entry.sh")};
    return std::make_unique<StdioHost>(run);
  }
  static std::string Bin(const std::string& name) { return ShellQuote(std::string(YAKKA_BIN_DIR) + "/" + name); }
  std::string Log() { return dir_.exists("ra/YAKKA.LOG") ? dir_.read("ra/YAKKA.LOG") : ""; }
  bool NodeUp() { return std::filesystem::exists(run_dir_ + "/node-" + std::to_string(kNode) + ".sock"); }
  static void Sees(TmuxSession& console, const std::string& text) {
    ASSERT_TRUE(console.wait_for(text)) << "console waited for: " << text << "\n" << console.screen_text();
  }

  TempDir dir_;
  std::string system_dir_, node_dir_, run_dir_;
  HostSystem host_;
};

TEST_F(LocalModeHostE2eTest, TheHostsPtyIsNoLocalConsole) {
  auto caller = RunDoor();
  ASSERT_TRUE(WaitUntil([&] { return NodeUp(); })) << Log();
  // The sysop's keys as a caller's terminal sends them: Alt-J (the shell),
  // Alt-K, Alt-H, F1 two ways, and plain text for the reason.
  for (const std::string keys : {"\x1bj", "\x1bk", "\x1bh", "\x1bOP", "\x1b[11~", "oops\r"}) caller->send(keys);
  std::this_thread::sleep_for(300ms);
  // The pty echoes what the caller typed (ESC as "^["); the door drew nothing.
  EXPECT_EQ(caller->received().find('\x1b'), std::string::npos) << caller->received();
  const std::string log = Log();
  const std::string said = "No local console: the session of /dev/pts/";
  ASSERT_NE(log.find(said), std::string::npos) << log;
  EXPECT_NE(log.find("not by a sysop's login or terminal; the sysop answers with yakkacon"), std::string::npos)
      << log;
  EXPECT_EQ(log.find(said), log.rfind(said)) << "said more than once:\n" << log;

  // The sysop answers on yakkacon: the reason is still to be given.
  auto console = std::make_unique<TmuxSession>(Bin("yakkacon") + " " + std::to_string(kNode),
                                               std::map<std::string, std::string>{{"YAKKA_RUN", run_dir_}},
                                               dir_.path());
  Sees(*console, "Reason for chat:");
  EXPECT_EQ(console->screen_text().find("oops"), std::string::npos) << console->screen_text();
  console->send_literal("from the console");
  Sees(*console, "from the console");
  EXPECT_FALSE(dir_.exists("SHELL-RAN"));
  EXPECT_TRUE(caller->running());
  caller->hang_up();
  EXPECT_TRUE(caller->wait_exit().has_value());
  EXPECT_EQ(caller->received().find("Reason"), std::string::npos) << caller->received();
  EXPECT_EQ(caller->received().find('\x1b'), std::string::npos) << caller->received();
}

TEST_F(LocalModeHostE2eTest, AnEntryThatSaysSoGivesTheTerminalTheDoorsScreen) {
  auto caller = RunDoor("YAKKA_LOCAL_CONSOLE=yes");
  ASSERT_TRUE(caller->wait_for("Reason")) << caller->received();
  // The terminal is in the door's hands: what is typed there is drawn by
  // the door, not echoed by the pty.
  caller->send("typed here");
  EXPECT_TRUE(caller->wait_for("typed here")) << caller->received();
  caller->hang_up();
  EXPECT_TRUE(caller->wait_exit().has_value());
  EXPECT_EQ(Log().find("No local console"), std::string::npos) << Log();
}

}  // namespace
}  // namespace yakka::test
