// yakkadrop as a BBS of today runs it: DOOR32.SYS with the caller's telnet
// socket inherited under its handle number, DOOR.SYS with the caller on a
// pty, a local DOOR32.SYS, and drop files that are broken. The sysop's
// console is tmux; the socket comes from bash's /dev/tcp in the pane.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kYelling = "Yelling Joe, press a key to quit yelling...";
constexpr const char* kAnswered = "Hello Anna, this is Joe speaking, what's up?";
constexpr const char* kBackToBbs = "Back to the BBS...";

std::string FirstLines(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t i = 0; i < count && at != std::string::npos; ++i) {
    at = text.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  return text.substr(0, at);
}

// A TCP listener on a free port of the loopback, for the caller's
// connection; the port is the kernel's choice, so runs never clash.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 4);
    socklen_t size = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }
  // The next connection, or -1 after `timeout`.
  int accept(std::chrono::milliseconds timeout = 10s) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The caller's end of a telnet socket: the door's negotiation is read with
// the text and not answered, which a telnet client may do.
class SocketCaller {
 public:
  explicit SocketCaller(int fd) : fd_(fd) {}
  ~SocketCaller() { if (fd_ >= 0) close(fd_); }
  void send(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (wire_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        wire_.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }
  const std::string& wire() const { return wire_; }
  void clear() { wire_.clear(); }

 private:
  int fd_;
  std::string wire_;
};

class DropE2eTest : public ::testing::Test {
 protected:
  DropE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("bbs/node3")) {
    host_.config.display_directory = system_dir_ + "/txt";
    host_.config.yell_seconds = 20;
    // Only the system directory's files: the node's records are yakkadrop's.
    host_.write(system_dir_, dir_.file("unused"));
    RunCommand("mkdir -p " + ShellQuote(node_dir_));
  }

  static std::string Door32(int comm, int handle, int emulation = 1) {
    return std::to_string(comm) + "\r\n" + std::to_string(handle) +
           "\r\n38400\r\nTestBBS 1.0\r\n17\r\nAnna Caller\r\nannac\r\n100\r\n45\r\n" +
           std::to_string(emulation) + "\r\n3\r\n";
  }
  static std::string DoorSys(const std::string& port) {
    std::vector<std::string> lines(52, "");
    lines[0] = port;
    lines[1] = "2400";
    lines[2] = "8";
    lines[3] = "3";
    lines[9] = "Anna Caller";
    lines[10] = "Lund";
    lines[14] = "100";
    lines[16] = "03/14/93";
    lines[18] = "45";
    lines[19] = "GR";
    lines[25] = "17";
    lines[30] = "1024";
    lines[34] = "Joe Sysop";
    lines[43] = "21:05";
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }

  // Runs `script` (bash) in the node directory on the sysop's console.
  std::unique_ptr<TmuxSession> Console(const std::string& script, std::map<std::string, std::string> env = {}) {
    env.try_emplace("RA", system_dir_);
    env.try_emplace("YAKKA_SPEAKER", "off");
    env.try_emplace("YAKKA_LOCKS", "");
    env.try_emplace("PATH", std::string(YAKKA_BIN_DIR) + ":/usr/bin:/bin");
    return std::make_unique<TmuxSession>("bash -c " + ShellQuote(script), env, node_dir_);
  }
  void SysopSees(TmuxSession& session, const std::string& text) {
    ASSERT_TRUE(session.wait_for(text)) << "sysop waited for: " << text << "\n" << session.screen_text();
  }
  int PageCount() { return Le16At(dir_.read("bbs/node3/yakka-node3/EXITINFO.BBS"), kExitPageCount); }

  // One page answered, a line each way, and the sysop's end of the chat.
  template <typename Caller>
  void PageAndChat(TmuxSession& sysop, Caller& caller) {
    ASSERT_TRUE(caller.wait_for(kYelling)) << caller.received();
    SysopSees(sysop, "Anna Caller");
    sysop.send_keys("Space");
    ASSERT_TRUE(caller.wait_for(kAnswered)) << caller.received();
    caller.send("hello from anna");
    SysopSees(sysop, "hello from anna");
    sysop.send_literal("hi anna");
    ASSERT_TRUE(caller.wait_for("hi anna")) << caller.received();
    sysop.send_keys("Escape");
    ASSERT_TRUE(caller.wait_for(kBackToBbs)) << caller.received();
  }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
};

// SocketCaller's side of PageAndChat's messages.
struct TelnetCaller : SocketCaller {
  using SocketCaller::SocketCaller;
  std::string received() const { return wire(); }
};

TEST_F(DropE2eTest, Door32SysTelnetPagesAndChatsAndCountsThePagesOfOneCall) {
  dir_.write("bbs/node3/DOOR32.SYS", Door32(2, 7));
  Listener listener;
  const std::string connect = "exec 7<>/dev/tcp/127.0.0.1/" + std::to_string(listener.port()) + " && ";
  // Each run's end goes to a file too: the next run's screen may hide it
  // before the terminal is read.
  const std::string ends = dir_.file("run-ends");
  const std::string two_runs = "for run in 1 2; do yakkadrop DOOR32.SYS; echo \"run $run: $?\" | tee -a " +
                               ShellQuote(ends) + "; done; sleep 100000";
  auto sysop = Console(connect + two_runs);
  {
    TelnetCaller caller(listener.accept());
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      // The door speaks telnet on the handed-over socket: it offers to echo.
      ASSERT_TRUE(caller.wait_for("\xff\xfb\x01")) << caller.wire();
      PageAndChat(*sysop, caller);
      const std::string end = "run " + std::to_string(run) + ": 0\n";
      ASSERT_TRUE(WaitUntil([&] { return dir_.exists("run-ends") && dir_.read("run-ends").find(end) != std::string::npos; }))
          << sysop->screen_text();
      EXPECT_EQ(PageCount(), run);
      caller.clear();
    }
  }
  // The caller hung up and calls again: a new connection is a new call.
  auto again = Console(connect + "yakkadrop DOOR32.SYS; echo \"new call: $?\"; sleep 100000");
  TelnetCaller caller(listener.accept());
  PageAndChat(*again, caller);
  SysopSees(*again, "new call: 0");
  EXPECT_EQ(PageCount(), 1);
  const std::string dorinfo = dir_.read("bbs/node3/yakka-node3/DORINFO1.DEF");
  EXPECT_NE(dorinfo.find("\r\nCOM1\r\n38400 BAUD,N,8,1\r\n"), std::string::npos) << dorinfo;
}

// COM0 is what BBS software writes for its telnet nodes; with YAKKA_COM0
// set it is a line like any other.
TEST_F(DropE2eTest, DoorSysCallerOnAPtyAlsoAsComZero) {
  for (const std::string port : {"1", "0"}) {
    SCOPED_TRACE("COM" + port);
    dir_.write("bbs/node3/DOOR.SYS", DoorSys("COM" + port + ":"));
    PtyCaller caller;
    auto sysop = Console("yakkadrop DOOR.SYS; echo \"ended: $?\"; sleep 100000",
                         {{"YAKKA_COM" + port, caller.slave_path()}});
    PageAndChat(*sysop, caller);
    SysopSees(*sysop, "ended: 0");
    EXPECT_EQ(PageCount(), 1);
    const std::string dorinfo = dir_.read("bbs/node3/yakka-node3/DORINFO1.DEF");
    EXPECT_NE(dorinfo.find("\r\nCOM" + port + "\r\n2400 BAUD,N,8,1\r\n"), std::string::npos) << dorinfo;
    RunCommand("rm -r " + ShellQuote(node_dir_ + "/yakka-node3"));
  }
}

// --local: the sysop's own test at the console, whatever the drop file
// says. Also the CONFIG.RA that yakkadrop makes for a BBS that has none,
// and a relative RA.
TEST_F(DropE2eTest, LocalOptionIsLocalModeOnAMadeConfig) {
  const std::string make = std::string(YAKKA_BIN_DIR) + "/yakkadrop --make-config " + ShellQuote(system_dir_) +
                           " 'sysop=Joe Sysop' yell=20 hours=00:00-00:00 2>&1";
  RunCommand("rm " + ShellQuote(system_dir_ + "/CONFIG.RA"));
  EXPECT_EQ(RunCommand(make).status, 0);
  const CommandResult again = RunCommand(make);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("is there already"), std::string::npos) << again.out;
  dir_.write("bbs/node3/DOOR32.SYS", Door32(0, 0));
  // RA as seen from the node directory: it must mean the same in the work
  // directory the door runs in.
  auto sysop = Console("yakkadrop --local DOOR32.SYS; echo \"ended: $?\"; sleep 100000", {{"RA", "../../ra"}});
  SysopSees(*sysop, "Bleep!");
  sysop->send_keys("Space");
  SysopSees(*sysop, kAnswered);
  sysop->send_keys("Escape");
  SysopSees(*sysop, "ended: 0");
  EXPECT_EQ(PageCount(), 1);
  const std::string dorinfo = dir_.read("bbs/node3/yakka-node3/DORINFO1.DEF");
  EXPECT_NE(dorinfo.find("\r\nCOM0\r\n0 BAUD,N,8,1\r\n"), std::string::npos) << dorinfo;
}

// A system made from nothing: the directories, the starter YAKKA.CTL (a
// reason is asked, the log goes to the system directory rather than the
// node's work directory) and YAKKA.MSG (the sysop is away) carry an
// unanswered caller on a serial line through to a stored message.
TEST_F(DropE2eTest, MadeSystemOnAnEmptyPathStoresTheUnansweredCallersMessage) {
  const std::string system = dir_.file("new/bbs");
  const CommandResult made = RunCommand(std::string(YAKKA_BIN_DIR) + "/yakkadrop --make-config " +
                                        ShellQuote(system) + " 'sysop=Joe Sysop' messages=msgbase 2>&1");
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_NE(made.out.find("made the message-base directory " + system + "/msgbase\n"), std::string::npos) << made.out;

  dir_.write("bbs/node3/DOOR32.SYS", Door32(1, 5, 0));
  PtyCaller caller;
  auto sysop = Console("exec 5<>" + ShellQuote(caller.slave_path()) +
                           " && yakkadrop DOOR32.SYS; echo \"ended: $?\"; sleep 100000",
                       {{"RA", system}});
  const auto step = [&](const std::string& keys, const std::string& then) {
    if (!keys.empty()) caller.send(keys);
    ASSERT_TRUE(caller.wait_for(then)) << "waiting for " << then << " in\n" << caller.received();
  };
  step("", "Reason for chat:");
  step("Need a hand\r", kYelling);
  step(" ", "Sorry, the sysop is away from the keyboard at the moment.");
  step("", "Leave a message to Joe Sysop");
  step("y", "Subject : ");
  step("\r", "01> ");  // the reason is the subject
  step("Hello Joe, call me back.\r", "02> ");
  step("\r", "uit : ");
  step("S", "Saving message...");
  step("", kBackToBbs);
  SysopSees(*sysop, "ended: 0");

  EXPECT_NE(dir_.read("new/bbs/msgbase/MSGHDR.BBS").find("Need a hand"), std::string::npos);
  EXPECT_NE(dir_.read("new/bbs/msgbase/MSGTXT.BBS").find("Hello Joe, call me back.\r\n"), std::string::npos);
  const std::string log = dir_.read("new/bbs/YAKKA.LOG");
  EXPECT_NE(log.find("Reason for chat: Need a hand"), std::string::npos) << log;
  EXPECT_NE(log.find("Anna Caller has left a message for Joe Sysop"), std::string::npos) << log;
  EXPECT_FALSE(dir_.exists("bbs/node3/yakka-node3/YAKKA.LOG"));
}

TEST_F(DropE2eTest, BrokenDropFilesStopBeforeTheDoor) {
  std::string short_door32 = Door32(2, 7);
  short_door32.resize(short_door32.find("annac"));
  std::string bad_minutes = Door32(2, 7);
  bad_minutes.replace(bad_minutes.find("\r\n45\r\n"), 6, "\r\nlots\r\n");
  const struct {
    const char* file;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"DOOR32.SYS", short_door32, "DOOR32.SYS line 7: the file ends here, but a DOOR32.SYS has 11 lines"},
      {"DOOR32.SYS", bad_minutes, "DOOR32.SYS line 9: minutes left \"lots\" is not a number"},
      // Descriptor 9 is not open in the shell that runs yakkadrop.
      {"DOOR32.SYS", Door32(2, 9), "DOOR32.SYS line 2: handle 9 is not open"},
      {"DOOR.SYS", FirstLines(DoorSys("COM1:"), 31), "DOOR.SYS line 32: the file ends here, but a DOOR.SYS has 52 lines"},
      {"DOOR.SYS", "COM1:\r\nfast\r\n" + FirstLines(DoorSys("COM1:"), 52).substr(13), "DOOR.SYS line 2: baud rate \"fast\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    dir_.write(std::string("bbs/node3/") + c.file, c.bytes);
    const std::string path = node_dir_ + "/" + c.file;
    const CommandResult result = RunCommand("RA=" + ShellQuote(system_dir_) + " " + YAKKA_BIN_DIR +
                                            "/yakkadrop " + ShellQuote(path) + " 9>&- 2>&1");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("yakkadrop: " + node_dir_ + "/" + c.message, 0), 0u) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    EXPECT_FALSE(dir_.exists("bbs/node3/yakka-node3/EXITINFO.BBS")) << "the door's files were written";
  }
}

// A work directory planted by another local user (here a link) stops the
// door; the caller is told only that, the sysop's log says where and why.
TEST_F(DropE2eTest, ARefusedWorkDirectoryIsLoggedNotShownToTheCaller) {
  dir_.write("bbs/node3/DOOR32.SYS", Door32(2, 0));
  RunCommand("mkdir " + ShellQuote(dir_.file("elsewhere")) + " && ln -s " + ShellQuote(dir_.file("elsewhere")) +
             " " + ShellQuote(node_dir_ + "/yakka-node3"));
  const CommandResult result = RunCommand("cd " + ShellQuote(node_dir_) + " && RA=" + ShellQuote(system_dir_) + " " +
                                          YAKKA_BIN_DIR + "/yakkadrop --line fd:0 DOOR32.SYS 2>&1 </dev/null");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "yakkadrop: the door cannot start now\n");
  const std::string log = dir_.read("ra/YAKKA.LOG");
  EXPECT_NE(log.find("  yakkadrop: ./yakka-node3 is not a directory\r\n"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::is_empty(dir_.file("elsewhere")));
}

// The command line: options before the drop file, and a drop file that
// cannot be read says why.
TEST_F(DropE2eTest, CommandLineOptionsAndUnreadableDropFiles) {
  dir_.write("bbs/node3/-odd.sys", Door32(2, 9));
  dir_.write("bbs/node3/local.sys", Door32(0, 0));
  RunCommand("mkdir " + ShellQuote(node_dir_ + "/dir.sys"));
  const struct {
    std::string args;
    int status;
    std::string output;  // the start of what yakkadrop says
  } cases[] = {
      {"--version", 0, "yakkadrop V" YAKKA_VERSION "\n"},
      {"--help", 0, "usage: yakkadrop [--stdio | --line LINE | --local] [--] DROPFILE"},
      {"", 2, "yakkadrop: the drop file is missing\nusage:"},
      {"--stdo DOOR32.SYS", 2, "yakkadrop: unknown option --stdo\n"},
      {"--stdio --line fd:3 DOOR32.SYS", 2, "yakkadrop: clashing option --line\n"},
      {"--stdio --line=fd:3 DOOR32.SYS", 2, "yakkadrop: clashing option --line\n"},
      {"--make-config", 2, "yakkadrop: --make-config needs the system directory\nusage:"},
      {"--line", 2, "yakkadrop: --line needs the line\n"},
      {"--local --stdio DOOR32.SYS", 2, "yakkadrop: clashing option --stdio\n"},
      // Comm type 0 with neither a socket on line 2 nor a caller on standard
      // input: local mode is the sysop's to ask for.
      {"local.sys", 1,
       "yakkadrop: local.sys asks for local mode (comm type 0) with no caller on line 2 or standard input; "
       "local mode needs --local\n"},
      // After --, a name with a dash is the drop file (whose handle 9 is closed).
      {"-- -odd.sys", 1, "yakkadrop: -odd.sys line 2: handle 9 is not open\n"},
      {"no-such.sys", 1, "yakkadrop: cannot read no-such.sys: No such file or directory\n"},
      {"dir.sys", 1, "yakkadrop: cannot read dir.sys: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandResult result = RunCommand("cd " + ShellQuote(node_dir_) + " && RA=" + ShellQuote(system_dir_) +
                                            " " + YAKKA_BIN_DIR + "/yakkadrop " + c.args + " 9>&- 2>&1 </dev/null");
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_EQ(result.out.rfind(c.output, 0), 0u) << result.out;
  }
}

}  // namespace
}  // namespace yakka::test
