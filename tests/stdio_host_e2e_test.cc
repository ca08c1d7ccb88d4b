// The door under BBS software that runs it on the caller's own terminal
// (the stand-in host spawns the door entry on a new pty, environment
// replaced): DOOR32.SYS with handle -1 and DOOR.SYS as such hosts write
// them start the door, the caller pages, the sysop answers and chats on
// yakkacon, and nothing the caller sends acts as a sysop's key. Also the
// door on the caller's terminal without yakkadrop, and a socket door whose
// host closes its pty.
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/host_entry_fixture.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

class StdioHostE2eTest : public HostEntryTest {
 protected:
  // The caller's terminal is no local console: its sysop keys (Alt-J, a
  // shell) are the caller's, so nobody answers and no shell runs.
  void NoLocalConsoleAnswers(StdioHost& caller) {
    PageTheSysop(caller);
    caller.send("\x1bj");
    CallerSees(caller, kOffer);
    EXPECT_EQ(caller.received().find(kAnswered), std::string::npos) << caller.received();
    caller.hang_up();
    EXPECT_TRUE(caller.wait_exit().has_value());
    EXPECT_FALSE(dir_.exists("SHELL-RAN"));
  }
};

TEST_F(StdioHostE2eTest, Door32SysOnTheCallersTerminalPagesAndChatsOnYakkacon) {
  dir_.write("bbs/node3/door32.sys", StdioHostDoor32Sys("Anna Caller", kNode));
  auto caller = Run(Entry("door32.sys", "stty -g > " + ShellQuote(dir_.file("before")) + "\n",
                          "stty -g > " + ShellQuote(dir_.file("after"))));
  PageTheSysop(*caller);
  ASSERT_TRUE(WaitUntil([&] { return List().find("YELLING") != std::string::npos; })) << List();
  EXPECT_NE(List().find("3  Anna Caller"), std::string::npos) << List();

  auto console = Console();
  Sees(*console, "Bleep!");
  console->send_keys("Space");
  CallerSees(*caller, kAnswered);
  caller->send("hello from anna");
  Sees(*console, "hello from anna");
  console->send_literal("hi anna");
  CallerSees(*caller, "hi anna");
  console->send_keys("Escape");
  CallerSees(*caller, kBackToBbs);
  EXPECT_EQ(caller->wait_exit(), 0);
  // The caller's terminal has its own settings back.
  EXPECT_EQ(dir_.read("after"), dir_.read("before"));
  const std::string log = Log();
  EXPECT_NE(log.find(kNoLocalConsole), std::string::npos) << log;
  EXPECT_EQ(log.find(kNoLocalConsole), log.rfind(kNoLocalConsole)) << "said more than once:\n" << log;
  EXPECT_FALSE(dir_.exists("SHELL-RAN"));
}

// Each key at the yell: the caller gives up paging, the page is not
// answered and no sysop action happens. Every run is one more page of the
// same call, though the host gives each run a new pty and session.
TEST_F(StdioHostE2eTest, NoCallerKeyAnswersTheYell) {
  dir_.write("bbs/node3/door32.sys", StdioHostDoor32Sys("Anna Caller", kNode));
  int run = 0;
  for (const auto& key : kCallerKeys) {
    SCOPED_TRACE(key.name);
    auto caller = Run(ExampleEntry("stdio-host/yakka-door.sh"), {"door32.sys", std::to_string(kNode)});
    KeyAtTheYell(*caller, key);
    EXPECT_EQ(PageCount(), ++run);
  }
  // Another user on the node since: a new call.
  dir_.write("bbs/node3/door32.sys", StdioHostDoor32Sys("Bo Caller", kNode));
  auto other = Run(Entry("door32.sys"));
  PageTheSysop(*other);
  other->send("q");
  CallerSees(*other, kOffer);
  other->send("n");
  EXPECT_EQ(other->wait_exit(), 0);
  EXPECT_EQ(PageCount(), 1);
}

// In the chat every key of the caller's reaches the sysop as the caller's
// text: the chat goes on, nothing hangs up, no shell starts.
TEST_F(StdioHostE2eTest, NoCallerKeyActsAsTheSysopsInTheChat) {
  dir_.write("bbs/node3/door32.sys", StdioHostDoor32Sys("Anna Caller", kNode));
  auto caller = Run(Entry("door32.sys"));
  auto console = AnsweredOnYakkacon(*caller);
  EveryKeyIsTheCallersInTheChat(*caller, *console);
}

// DOOR.SYS as such a host writes it ("COM1:", 12-hour times, the user name)
// with no YAKKA_COM1: the caller is the terminal. The unanswered page
// leaves a message; the caller's hang-up ends the door and frees the node.
TEST_F(StdioHostE2eTest, DoorSysCallerLeavesAMessageAndHangsUp) {
  dir_.write("bbs/node3/DOOR.SYS", StdioHostDoorSys("annac", kNode));
  auto caller = Run(Entry("DOOR.SYS"));
  PageTheSysop(*caller);
  ToLineEditor(*caller, "Call me");
  caller->send("Anna here, ring back.\r");
  CallerSees(*caller, "02");
  caller->send("\r");
  CallerSees(*caller, "uit : ");
  caller->send("S");
  CallerSees(*caller, kBackToBbs);
  EXPECT_EQ(caller->wait_exit(), 0);
  EXPECT_NE(dir_.read("ra/msgbase/MSGTXT.BBS").find("Anna here, ring back."), std::string::npos);
  const std::string dorinfo = dir_.read("bbs/node3/yakka-node3/DORINFO1.DEF");
  EXPECT_NE(dorinfo.find("\r\nCOM1\r\n38400 BAUD,N,8,1\r\n"), std::string::npos) << dorinfo;

  // The next run: hung up in the middle of the reason.
  auto again = Run(Entry("DOOR.SYS"));
  CallerSees(*again, "Reason for chat:");
  ASSERT_TRUE(WaitUntil([&] { return !NodeFree(); }));
  again->hang_up();
  EXPECT_TRUE(again->wait_exit().has_value());
  EXPECT_TRUE(WaitUntil([&] { return NodeFree(); }));
  EXPECT_EQ(List().find("Anna"), std::string::npos) << List();
}

// The caller hangs up in the middle of a message (the host closes the pty
// and the door gets SIGHUP): the finished line and the one under way are
// in a YAKKA-UNSENT file marked as cut off, and the log says where.
TEST_F(StdioHostE2eTest, AHangUpMidMessageKeepsWhatWasTyped) {
  dir_.write("bbs/node3/door32.sys", StdioHostDoor32Sys("Anna Caller", kNode));
  auto caller = Run(Entry("door32.sys"));
  PageTheSysop(*caller);
  ToLineEditor(*caller, ", call me");  // after the proposed subject, the reason
  caller->send("Anna here, ring back.\r");
  CallerSees(*caller, "02");
  caller->send("My number is 555");
  CallerSees(*caller, "555");
  caller->hang_up();
  EXPECT_TRUE(caller->wait_exit().has_value());
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(system_dir_))
    if (entry.path().filename().string().starts_with("YAKKA-UNSENT-")) kept.push_back(entry.path().string());
  ASSERT_EQ(kept.size(), 1u) << Log();
  const std::string text = ReadFile(kept[0]);
  EXPECT_NE(text.find("Subject : Need a chat, call me\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nCut off : "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\r\n\r\nAnna here, ring back.\r\nMy number is 555\r\n")) << text;
  EXPECT_NE(Log().find("  Message cut off ("), std::string::npos) << Log();
  EXPECT_NE(Log().find("), kept in " + kept[0] + "\r\n"), std::string::npos) << Log();
  EXPECT_FALSE(dir_.exists("bbs/node3/yakka-node3/MSGTMP"));
  EXPECT_EQ(dir_.read("ra/msgbase/MSGTXT.BBS"), "");
}

// Another door holds the node (its lock is taken): this one has no console
// socket, and on the caller's terminal no local screen either. It says so
// in the log before the caller pages, does not yell, and offers the
// message at once.
TEST_F(StdioHostE2eTest, ADoorNobodyCanAnswerDoesNotYell) {
  const int lock = open((run_dir_ + "/node-3.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  dir_.write("bbs/node3/door32.sys", StdioHostDoor32Sys("Anna Caller", kNode));
  auto caller = Run(Entry("door32.sys"));
  CallerSees(*caller, "Reason for chat:");
  const std::string before_page = Log();
  EXPECT_NE(before_page.find("No sysop console socket: "), std::string::npos) << before_page;
  EXPECT_NE(before_page.find("  No local screen and no sysop console socket: nobody can answer, pages are not yelled\r\n"),
            std::string::npos)
      << before_page;
  caller->send("Need a chat\r");
  CallerSees(*caller, "Sorry, Joe cannot be reached at this moment...");
  CallerSees(*caller, kOffer);
  caller->send("n");
  CallerSees(*caller, kBackToBbs);
  EXPECT_EQ(caller->wait_exit(), 0);
  close(lock);
  EXPECT_EQ(caller->received().find(kYelling), std::string::npos) << caller->received();
  EXPECT_NE(Log().find("  Not yelled: the sysop cannot be reached on this node\r\n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("No response from sysop"), std::string::npos) << Log();
}

// DOOR.SYS naming COM0 with no YAKKA_COM0 is the caller on the terminal,
// not a local session; with no terminal either, the door is not started.
TEST_F(StdioHostE2eTest, DoorSysComZeroIsTheCallerOnTheTerminal) {
  std::string door_sys = StdioHostDoorSys("annac", kNode);
  door_sys.replace(0, 5, "COM0:");
  dir_.write("bbs/node3/DOOR.SYS", door_sys);
  NoLocalConsoleAnswers(*Run(Entry("DOOR.SYS")));
  EXPECT_NE(Log().find(kNoLocalConsole), std::string::npos) << Log();

  StdioHostRun no_terminal;
  no_terminal.terminal = false;
  auto refused = Run(Entry("DOOR.SYS"), {"ignored"}, "/bin/sh", no_terminal);
  EXPECT_EQ(refused->wait_exit(), 1);
  EXPECT_NE(refused->host_output().find("yakkadrop: DOOR.SYS asks for local mode (COM0)"), std::string::npos)
      << refused->host_output();
}

// --stdio: the caller is the terminal whatever handle the file names.
TEST_F(StdioHostE2eTest, StdioOptionTakesTheCallerWhateverTheFileSays) {
  std::string door32 = StdioHostDoor32Sys("Anna Caller", kNode);
  door32.replace(door32.find("\r\n-1\r\n"), 6, "\r\n9\r\n");
  dir_.write("bbs/node3/door32.sys", door32);
  auto caller = Run(Entry("--stdio door32.sys"));
  PageTheSysop(*caller);
  caller->hang_up();
  EXPECT_TRUE(caller->wait_exit().has_value());
  EXPECT_NE(Log().find(kNoLocalConsole), std::string::npos) << Log();
}

// The door's own rule, without yakkadrop: an RA-style door entry that names
// the door's terminal as the line gets no local console either.
TEST_F(StdioHostE2eTest, TheDoorOnTheCallersTerminalHasNoLocalConsole) {
  host_.baud = 38400;
  for (const std::string line : {"/dev/tty", "fd:0", "/proc/self/fd/1"}) {
    SCOPED_TRACE(line);
    host_.write(system_dir_, node_dir_);
    std::string entry = Entry("unused");
    entry.replace(entry.find("exec "), std::string::npos,
                  "export YAKKA_COM1=" + ShellQuote(line) + "\nexec " + Bin("yakka") + "\n");
    NoLocalConsoleAnswers(*Run(entry));
  }
  EXPECT_NE(Log().find(kNoLocalConsole), std::string::npos) << Log();
}

// Hosts that transcode: with the setting the guide gives for each kind, and
// with auto, the caller's "café £5" reaches the chat whole, and the door's
// echo of it leaves in the code the host expects.
TEST_F(StdioHostE2eTest, EachKindOfTranscodingHostGetsTheCallersTextWhole) {
  const std::string utf8 = "caf\xC3\xA9 \xC2\xA3" "5";
  const std::string cp437 = "caf\x82 \x9C" "5";
  const struct {
    const char* host;
    const char* setting;
    int probe_columns;   // how far the probe's "é" moves the caller's cursor
    std::string typed;   // "café £5" as the door receives it
    std::string echoed;  // and as the door sends it back
  } cases[] = {
      {"output turned into UTF-8, keys raw", "utf8-input", 2, utf8, cp437},
      {"both ways", "cp437", 2, cp437, cp437},
      {"none, with a UTF-8 caller", "utf8", 1, utf8, utf8},
  };
  dir_.write("bbs/node3/door32.sys", StdioHostDoor32Sys("Anna Caller", kNode));
  for (const auto& c : cases) {
    for (const std::string& setting : {std::string(c.setting), std::string("auto")}) {
      SCOPED_TRACE(std::string(c.host) + ", " + setting);
      std::string entry = Entry("door32.sys /F");
      entry.insert(entry.find("exec "), "export YAKKA_CHARSET=" + setting + "\n");
      auto caller = Run(entry);
      if (setting == "auto") {
        CallerSees(*caller, "\x1b[6n\xC3\xA9\x1b[6n");
        caller->send("\x1b[5;1R\x1b[5;" + std::to_string(1 + c.probe_columns) + "R");
      }
      CallerSees(*caller, "breaking in for a chat...");
      // Split as a slow line may split it: never half a character.
      caller->send(c.typed.substr(0, 4));
      caller->send(c.typed.substr(4) + "!");
      CallerSees(*caller, c.echoed + "!");
      caller->hang_up();
      EXPECT_TRUE(caller->wait_exit().has_value());
    }
  }
}

// A socket door: the host spawns the entry on a pty and the entry connects
// the caller's socket itself, leaving none of the pty open; the host then
// closes the pty, and the door must go on with the caller on the socket.
TEST_F(StdioHostE2eTest, SocketDoorSurvivesTheHostClosingItsPty) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  listen(listener, 1);
  socklen_t size = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size);
  // Such a host's DOOR32.SYS names a handle of its own, not the door's.
  std::string door32 = StdioHostDoor32Sys("Anna Caller", kNode);
  door32.replace(door32.find("\r\n-1\r\n"), 6, "\r\n9\r\n");
  dir_.write("bbs/node3/door32.sys", door32);
  auto host = Run(ExampleEntry("socket-door/yakka-door.sh"),
                  {"door32.sys", std::to_string(kNode), std::to_string(ntohs(addr.sin_port))}, "/bin/bash");
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(caller, 0);
  ASSERT_TRUE(host->wait_pty_unused());
  // The pty's hang-up has come; the call goes on regardless.
  std::string wire;
  auto caller_sees = [&](const std::string& text) {
    return WaitUntil([&] {
      char buf[4096];
      pollfd c{caller, POLLIN, 0};
      if (poll(&c, 1, 20) > 0) {
        const ssize_t n = read(caller, buf, sizeof buf);
        if (n > 0) wire.append(buf, static_cast<size_t>(n));
      }
      return wire.find(text) != std::string::npos;
    });
  };
  ASSERT_TRUE(caller_sees("Reason for chat:")) << wire;
  ASSERT_EQ(write(caller, "Need a chat\r", 12), 12);
  ASSERT_TRUE(caller_sees(kYelling)) << wire;
  EXPECT_TRUE(host->running());
  EXPECT_NE(List().find("3  Anna Caller"), std::string::npos) << List();
  close(caller);
  EXPECT_TRUE(host->wait_exit().has_value());
  close(listener);
}

}  // namespace
}  // namespace yakka::test
