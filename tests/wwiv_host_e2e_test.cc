// The door under the stand-in host run WWIV 5's ways (tests/support/
// stdio_host): DOOR32.SYS as WWIV writes it, comm type 0 for a telnet
// caller, the time left in seconds, the menu Enter passed on to the door,
// and local mode only when the sysop asks for it with --local.
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/door_launcher.h"
#include "tests/support/host_entry_fixture.h"

namespace yakka::test {
namespace {

constexpr const char* kNoTerminal = "No local console: the door has no terminal";

class WwivHostE2eTest : public HostEntryTest {
 protected:
  static HostMode Mode(const std::string& name) {
    for (const HostMode& mode : HostModes())
      if (mode.name == name) return mode;
    throw std::runtime_error("no host mode " + name);
  }
  std::string Dorinfo() { return dir_.read("bbs/node3/yakka-node3/DORINFO1.DEF"); }
  // The door's environment while it runs (the entry execs it).
  static std::string EnvironmentOf(pid_t pid) {
    std::string text = ReadFile("/proc/" + std::to_string(pid) + "/environ");
    for (char& c : text)
      if (c == '\0') c = '\n';
    return text;
  }
};

// Comm type 0 with the caller's socket on line 2, from WWIV or any host:
// that socket is the caller's telnet line, not a local session. With no
// socket there and no terminal either, yakkadrop refuses to start the door.
TEST_F(WwivHostE2eTest, CommTypeZeroWithASocketOnLine2TakesThatSocket) {
  std::string other_host = StdioHostDoor32Sys("Anna Caller", kNode);
  other_host.replace(0, other_host.find("\r\n38400"), "0\r\n" + std::to_string(kWwivCallerFd));
  for (const std::string& text : {WwivDoor32Sys(kNode), other_host}) {
    SCOPED_TRACE(text.substr(0, 40));
    dir_.write("ra/YAKKA.LOG", "");
    HostMode mode = Mode("WWIV socket");
    mode.drop_text = text;
    auto caller = RunMode(mode);
    PageTheSysop(*caller);
    EXPECT_NE(caller->received().find("\xff\xfb\x01"), std::string::npos) << "no telnet on the socket";
    EXPECT_NE(Dorinfo().find("\r\nCOM1\r\n38400 BAUD,N,8,1\r\n"), std::string::npos) << Dorinfo();
    caller->hang_up();
    EXPECT_TRUE(caller->wait_exit().has_value());
    const std::string log = Log();
    EXPECT_NE(log.find(kNoTerminal), std::string::npos) << log;
    EXPECT_EQ(log.find(kNoTerminal), log.rfind(kNoTerminal)) << "said more than once:\n" << log;
  }

  dir_.write("ra/YAKKA.LOG", "");
  HostMode no_caller = Mode("WWIV socket");
  no_caller.host.caller_socket_fd = -1;
  auto refused = RunMode(no_caller);
  EXPECT_EQ(refused->wait_exit(), 1);
  EXPECT_NE(refused->host_output().find("yakkadrop: door32.sys asks for local mode (comm type 0) with no caller on "
                                        "line 2 or standard input; local mode needs --local"),
            std::string::npos)
      << refused->host_output();
  EXPECT_EQ(Log(), "");
}

// WWIV passes on the Enter that chose the door: it is dropped, said in the
// log, and the caller is still asked the reason.
TEST_F(WwivHostE2eTest, TheMenuEnterDoesNotEndThePage) {
  for (const char* name : {"WWIV STDIO", "WWIV %H", "WWIV socket"}) {
    SCOPED_TRACE(name);
    dir_.write("ra/YAKKA.LOG", "");
    auto caller = RunMode(Mode(name));
    PageTheSysop(*caller);
    caller->hang_up();
    EXPECT_TRUE(caller->wait_exit().has_value());
    EXPECT_NE(Log().find("Discarded 1 character the caller typed before the first prompt"), std::string::npos)
        << Log();
  }
}

// Line 9's 3480 seconds are 58 minutes: two runs of one day are one call,
// so the page limit holds, and the next day's call starts afresh.
TEST_F(WwivHostE2eTest, TimeLeftIsMinutesAndThePageLimitHoldsForTheCall) {
  host_.config.max_pages = 2;
  host_.write(system_dir_, dir_.file("unused"));
  const HostMode mode = Mode("WWIV %H");
  const auto page_at = [&](const char* when) {
    SCOPED_TRACE(when);
    ClearStaleFaketimeFiles();
    auto caller = RunMode(mode, {"/usr/bin/faketime", when});
    PageTheSysop(*caller);
    caller->send("q");
    CallerSees(*caller, kOffer);
    caller->send("n");
    CallerSees(*caller, kBackToBbs);
    EXPECT_EQ(caller->wait_exit(), 0);
  };
  page_at("2027-01-04 10:00:00");
  EXPECT_EQ(Le16At(dir_.read("bbs/node3/yakka-node3/EXITINFO.BBS"), kExitMinutesLeft), 58);
  page_at("2027-01-04 10:20:00");
  EXPECT_EQ(PageCount(), 2);
  {
    ClearStaleFaketimeFiles();
    auto third = RunMode(mode, {"/usr/bin/faketime", "2027-01-04 10:40:00"});
    CallerSees(*third, "You have tried to page Joe");
    third->hang_up();
    EXPECT_TRUE(third->wait_exit().has_value());
  }
  page_at("2027-01-05 10:00:00");
  EXPECT_EQ(PageCount(), 1);
}

// Only --local makes the door's terminal the sysop's: not the drop file,
// and not a YAKKA_LOCAL_CONSOLE in the host's environment.
TEST_F(WwivHostE2eTest, OnlyLocalMakesTheDoorsTerminalTheSysops) {
  HostMode mode = Mode("WWIV STDIO");
  mode.host.environment["YAKKA_LOCAL_CONSOLE"] = "yes";
  auto caller = RunMode(mode);
  PageTheSysop(*caller);
  EXPECT_EQ(EnvironmentOf(caller->pid()).find("YAKKA_LOCAL_CONSOLE"), std::string::npos)
      << EnvironmentOf(caller->pid());
  caller->send("\x1bj");
  CallerSees(*caller, kOffer);
  EXPECT_EQ(caller->received().find(kAnswered), std::string::npos) << caller->received();
  caller->hang_up();
  EXPECT_TRUE(caller->wait_exit().has_value());
  EXPECT_NE(Log().find(kNoLocalConsolePrefix), std::string::npos) << Log();
  EXPECT_NE(Dorinfo().find("\r\nCOM1\r\n"), std::string::npos) << Dorinfo();

  // The sysop at the console, testing: the same drop file in local mode.
  dir_.write("bbs/node3/door32.sys", WwivDoor32Sys(kNode));
  TmuxSession sysop("sh -c " + ShellQuote("echo $$ > " + ShellQuote(dir_.file("door.pid")) + "; exec " +
                                           Bin("yakkadrop") + " --local door32.sys"),
                    {{"RA", system_dir_}, {"YAKKA_RUN", run_dir_}, {"YAKKA_NODE", std::to_string(kNode)},
                     {"YAKKA_SPEAKER", "off"}, {"YAKKA_LOCKS", ""}},
                    node_dir_);
  ASSERT_TRUE(sysop.wait_for("Reason for chat:")) << sysop.screen_text();
  const pid_t door = std::stoi(dir_.read("door.pid"));
  EXPECT_NE(EnvironmentOf(door).find("YAKKA_LOCAL_CONSOLE=yes\n"), std::string::npos) << EnvironmentOf(door);
  EXPECT_NE(Dorinfo().find("\r\nCOM0\r\n0 BAUD,N,8,1\r\n"), std::string::npos) << Dorinfo();
  sysop.send_literal("Testing\r");
  ASSERT_TRUE(sysop.wait_for("Bleep!")) << sysop.screen_text();
  sysop.send_keys("Space");
  ASSERT_TRUE(sysop.wait_for(kAnswered)) << sysop.screen_text();
}

}  // namespace
}  // namespace yakka::test
