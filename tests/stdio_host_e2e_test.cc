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

#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/stdio_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kYelling = "press a key to quit yelling...";
constexpr const char* kAnswered = "this is Joe speaking";
constexpr const char* kOffer = "Leave a message to Joe Sysop";
constexpr const char* kBackToBbs = "Back to the BBS...";
constexpr const char* kNoLocalConsole = "No local console: the caller's line is the door's own terminal";
constexpr int kNode = 3;

// What a caller's terminal can send that a sysop's keyboard also makes:
// plain keys, the sysop's Alt keys as a telnet client sends them (ESC and
// the letter), F-keys in the common encodings, the PC's extended keys
// (NUL and the scan code) and cursor keys.
const struct {
  const char* name;
  std::string bytes;
} kCallerKeys[] = {
    {"x", "x"},
    {"space", " "},
    {"Enter", "\r"},
    {"Escape", "\x1b"},
    {"ESC j (Alt-J, the shell)", "\x1bj"},
    {"ESC k (Alt-K, the sysop keys' help)", "\x1bk"},
    {"ESC h (Alt-H, hang up)", "\x1bh"},
    {"F1 as xterm sends it", "\x1bOP"},
    {"F1 as a VT220 sends it", "\x1b[11~"},
    {"F10", "\x1b[21~"},
    {"Alt-J as a PC scan code", std::string("\0\x24", 2)},
    {"F1 as a PC scan code", std::string("\0\x3b", 2)},
    {"cursor up", "\x1b[A"},
};

class StdioHostE2eTest : public ::testing::Test {
 protected:
  StdioHostE2eTest()
      : system_dir_(dir_.file("ra")), node_dir_(dir_.file("bbs/node3")), run_dir_(dir_.file("run")) {
    host_.config.yell_seconds = 60;
    host_.config.max_pages = 99;
    host_.config.message_directory = system_dir_ + "/msgbase";
    host_.control_file = "REASON\r\nMSGBOARD 5\r\n";
    host_.write(system_dir_, dir_.file("unused"));
    std::filesystem::create_directories(node_dir_);
    std::filesystem::create_directories(system_dir_ + "/msgbase");
    mkdir(run_dir_.c_str(), 0700);
    // The sysop's shell: a program that leaves a mark when it runs.
    dir_.write("shell.sh", "#!/bin/sh\ntouch " + dir_.file("SHELL-RAN") + "\n");
    chmod(dir_.file("shell.sh").c_str(), 0755);
  }

  // The door entry a sysop writes for such a host (the environment it
  // leaves has no HOME and no PATH): the door's variables, then yakkadrop.
  // `before` and `after` run around the door.
  std::string Entry(const std::string& yakkadrop_args, const std::string& before = "", const std::string& after = "") {
    std::string script = before + "export RA=" + ShellQuote(system_dir_) + " YAKKA_RUN=" + ShellQuote(run_dir_) +
                         " YAKKA_NODE=" + std::to_string(kNode) +
                         " YAKKA_SPEAKER=off YAKKA_LOCKS= SHELL=" + ShellQuote(dir_.file("shell.sh")) + "\n";
    if (after.empty()) return script + "exec " + Bin("yakkadrop") + " " + yakkadrop_args + "\n";
    return script + Bin("yakkadrop") + " " + yakkadrop_args + "\n" + after + "\n";
  }
  // An entry of the installed examples, on this test's directories and
  // binaries, with the test's own variables added.
  std::string ExampleEntry(const std::string& name) {
    std::string text = ReadFile(std::string(YAKKA_SOURCE_DIR) + "/docs/examples/" + name);
    auto replace_all = [&](const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    replace_all("/srv/bbs/yakka", system_dir_);
    replace_all("/run/yakka", run_dir_);
    replace_all("/usr/bin/", std::string(YAKKA_BIN_DIR) + "/");
    text.insert(text.find('\n') + 1, "export YAKKA_SPEAKER=off YAKKA_LOCKS= SHELL=" + ShellQuote(dir_.file("shell.sh")) + "\n");
    return text;
  }
  std::unique_ptr<StdioHost> Run(const std::string& entry, std::vector<std::string> args = {"ignored"},
                                 const std::string& shell = "/bin/sh") {
    dir_.write("entry.sh", entry);
    args.insert(args.begin(), {shell, dir_.file("entry.sh")});
    return std::make_unique<StdioHost>(StdioHostRun{node_dir_, args, {}});
  }
  static std::string Bin(const std::string& name) { return ShellQuote(std::string(YAKKA_BIN_DIR) + "/" + name); }

  std::string List() { return RunCommand("YAKKA_RUN=" + ShellQuote(run_dir_) + " " + Bin("yakkacon") + " 2>&1").out; }
  std::unique_ptr<TmuxSession> Console() {
    return std::make_unique<TmuxSession>(Bin("yakkacon") + " " + std::to_string(kNode),
                                         std::map<std::string, std::string>{{"YAKKA_RUN", run_dir_}}, dir_.path());
  }
  static void Sees(TmuxSession& console, const std::string& text) {
    ASSERT_TRUE(console.wait_for(text)) << "console waited for: " << text << "\n" << console.screen_text();
  }
  static void CallerSees(StdioHost& caller, const std::string& text) {
    ASSERT_TRUE(caller.wait_for(text)) << "caller waited for: " << text << "\n" << caller.received();
  }
  void PageTheSysop(StdioHost& caller) {
    CallerSees(caller, "Reason for chat:");
    caller.send("Need a chat\r");
    CallerSees(caller, kYelling);
  }
  // The caller gives up the yell and starts a message: `typed` goes after
  // the proposed subject.
  void ToLineEditor(StdioHost& caller, const std::string& typed) {
    caller.send("q");
    CallerSees(caller, kOffer);
    caller.send("y");
    CallerSees(caller, "Subject : ");
    caller.send(typed + "\r");
    CallerSees(caller, "Enter a empty-line");
  }
  int PageCount() { return Le16At(dir_.read("bbs/node3/yakka-node3/EXITINFO.BBS"), kExitPageCount); }
  std::string Log() { return dir_.exists("ra/YAKKA.LOG") ? dir_.read("ra/YAKKA.LOG") : ""; }
  bool NodeFree() { return !std::filesystem::exists(run_dir_ + "/node-3.sock"); }

  TempDir dir_;
  std::string system_dir_, node_dir_, run_dir_;
  HostSystem host_;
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
    PageTheSysop(*caller);
    caller->send(key.bytes);
    CallerSees(*caller, kOffer);
    caller->send("n");
    CallerSees(*caller, kBackToBbs);
    EXPECT_EQ(caller->wait_exit(), 0);
    EXPECT_EQ(caller->received().find(kAnswered), std::string::npos) << caller->received();
    EXPECT_FALSE(dir_.exists("SHELL-RAN"));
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
  PageTheSysop(*caller);
  ASSERT_TRUE(WaitUntil([&] { return List().find("YELLING") != std::string::npos; })) << List();
  auto console = Console();
  Sees(*console, "Bleep!");
  console->send_keys("Space");
  CallerSees(*caller, kAnswered);
  int row = 0;
  for (const auto& key : kCallerKeys) {
    SCOPED_TRACE(key.name);
    // The tag's first character may end the caller's escape sequence.
    const std::string tag = "~" + std::to_string(++row) + "k";
    caller->send(key.bytes);
    caller->send(tag);
    Sees(*console, tag.substr(1));
    EXPECT_TRUE(caller->running());
  }
  EXPECT_EQ(caller->received().find(kBackToBbs), std::string::npos);
  EXPECT_FALSE(dir_.exists("SHELL-RAN"));
  console->send_literal("still here");
  CallerSees(*caller, "still here");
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
    auto caller = Run(entry);
    PageTheSysop(*caller);
    caller->send("\x1bj");
    CallerSees(*caller, kOffer);
    EXPECT_EQ(caller->received().find(kAnswered), std::string::npos) << caller->received();
    caller->hang_up();
    EXPECT_TRUE(caller->wait_exit().has_value());
    EXPECT_FALSE(dir_.exists("SHELL-RAN"));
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
