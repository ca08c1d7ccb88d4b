// The sysop's console for a door started without a terminal, as a BBS's
// node manager starts it (setsid, standard input from /dev/null), with the
// caller on a pty: yakkacon in tmux lists it, attaches, answers, chats, runs
// the sysop keys and programs, detaches and attaches again; other consoles
// watch; strangers are refused; the page alert gets the caller's texts as
// data; the door's end reaches the console.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/sharing/console_protocol.h"
#include "common/sharing/console_socket.h"
#include "tests/support/child_launch.h"
#include "tests/support/host_files.h"
#include "tests/support/private_etc.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kYelling = "Yelling Joe, press a key to quit yelling...";
constexpr int kNode = 3;

class SysopConsoleE2eTest : public ::testing::Test {
 protected:
  SysopConsoleE2eTest()
      : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")), run_dir_(dir_.file("run")) {
    host_.baud = 2400;
    host_.caller.attributes = 0;
    host_.config.yell_seconds = 60;
    host_.control_file = "REASON\r\n";
    mkdir(run_dir_.c_str(), 0700);
  }
  ~SysopConsoleE2eTest() override { StopDoor(); }

  std::map<std::string, std::string> DoorEnv() const {
    return {{"RA", system_dir_},         {"YAKKA_COM1", caller_.slave_path()},
            {"YAKKA_SPEAKER", "off"},    {"YAKKA_LOCKS", ""},
            {"YAKKA_RUN", run_dir_},     {"YAKKA_NODE", std::to_string(kNode)}};
  }

  // The door without a terminal: its own session, standard input from
  // /dev/null, its output in a file.
  void StartDoor(std::map<std::string, std::string> extra = {}, const std::string& arg = "") {
    host_.write(system_dir_, node_dir_);
    std::map<std::string, std::string> env = DoorEnv();
    for (auto& [k, v] : extra) env[k] = v;
    ChildLaunch door{.argv = {std::string(YAKKA_BIN_DIR) + "/yakka"},
                     .dir = node_dir_,
                     .files = {{0, "/dev/null"}, {1, "door.out"}, {2, "door.out"}},
                     .new_session = true,
                     .unset = {"TERM"},
                     .env = env};
    if (!arg.empty()) door.argv.push_back(arg);
    door_ = StartChild(door);
    ASSERT_GE(door_, 0);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(SocketPath()); }))
        << ReadFile(node_dir_ + "/door.out");
  }
  // True when the door ended by itself within `timeout`.
  bool DoorEnds(std::chrono::milliseconds timeout = 15s) {
    return WaitUntil([&] {
      int status;
      if (door_ > 0 && waitpid(door_, &status, WNOHANG) == door_) door_ = -1;
      return door_ < 0;
    }, timeout);
  }
  void StopDoor() {
    if (door_ <= 0) return;
    kill(door_, SIGTERM);
    if (!DoorEnds(5s)) {
      kill(door_, SIGKILL);
      waitpid(door_, nullptr, 0);
    }
    door_ = -1;
  }

  std::string SocketPath() const { return run_dir_ + "/node-" + std::to_string(kNode) + ".sock"; }
  std::string Yakkacon() const { return ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkacon"); }
  std::unique_ptr<TmuxSession> Console(const std::string& args, int rows = 25) {
    return std::make_unique<TmuxSession>(Yakkacon() + " " + args, std::map<std::string, std::string>{{"YAKKA_RUN", run_dir_}},
                                         dir_.path(), 80, rows);
  }
  std::string List() {
    return RunCommand("YAKKA_RUN=" + ShellQuote(run_dir_) + " " + Yakkacon() + " 2>&1").out;
  }

  void CallerSees(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    ASSERT_TRUE(caller_.wait_for(text, timeout)) << "caller waited for: " << text << "\n" << caller_.received();
  }
  // The console's pane with its history, once yakkacon has left.
  static std::string History(TmuxSession& console) { return console.tmux("capture-pane -p -S - -t 0"); }
  static void Sees(TmuxSession& console, const std::string& text) {
    ASSERT_TRUE(console.wait_for(text)) << "console waited for: " << text << "\n" << console.screen_text();
  }
  // The caller has given a reason and the door yells.
  void PageTheSysop(const std::string& reason = "Need a chat") {
    CallerSees("Reason for chat:");
    caller_.send(reason + "\r");
    CallerSees(kYelling);
  }

  TempDir dir_;
  std::string system_dir_, node_dir_, run_dir_;
  HostSystem host_;
  PtyCaller caller_;
  pid_t door_ = -1;
};

TEST_F(SysopConsoleE2eTest, ListAttachAnswerChatSysopKeysDetachAndAttachAgain) {
  StartDoor();
  PageTheSysop();
  ASSERT_TRUE(WaitUntil([&] { return List().find("YELLING") != std::string::npos; })) << List();
  const std::string list = List();
  EXPECT_NE(list.find("*    3  Anna Caller"), std::string::npos) << list;
  EXPECT_NE(list.find("Lund"), std::string::npos) << list;
  EXPECT_NE(list.find("Need a chat"), std::string::npos) << list;

  auto console = Console(std::to_string(kNode));
  Sees(*console, "Ctrl-] detaches");  // the notice over the screen at 25 rows
  Sees(*console, "Bleep!");
  console->send_keys("Space");  // answers the page, as on the door's own keyboard
  CallerSees("this is Joe speaking");
  ASSERT_TRUE(WaitUntil([&] { return List().find("chat") != std::string::npos; })) << List();

  console->send_literal("hello from the console");
  CallerSees("hello from the console");
  caller_.send("and hello back");
  Sees(*console, "and hello back");
  console->save_picture(Artefact("yakkacon.svg"));  // the guide's

  console->send_keys("M-k");  // the sysop keys' help, on the attached screen
  Sees(*console, "ALT");
  console->send_keys("x");
  ASSERT_TRUE(WaitUntil([&] { return console->screen_text().find("ALT-") == std::string::npos; }))
      << console->screen_text();

  // ALT-J: the shell is on this console, sized to it, and `exit` returns.
  console->send_keys("M-j");
  Sees(*console, "Type 'EXIT' to return...");
  console->send_literal("echo SHELL-$((6*7)) $(stty size)");
  console->send_keys("Enter");
  Sees(*console, "SHELL-42 25 80");
  console->send_literal("exit");
  console->send_keys("Enter");
  CallerSees("Joe has returned from DOS...");
  Sees(*console, "and hello back");
  EXPECT_EQ(console->tmux("display -p -t 0 '#{alternate_on}'"), "1\n");

  console->send_keys("C-]");
  Sees(*console, "Detached from node 3; the door runs on.");
  EXPECT_EQ(console->wait_exit(), 0);
  EXPECT_EQ(console->tmux("display -p -t 0 '#{alternate_on}'"), "0\n");

  // Typed while nobody is attached, shown at once to the next console.
  caller_.send(" - still here");
  auto again = Console(std::to_string(kNode));
  Sees(*again, " - still here");
  Sees(*again, "hello from the console");
  again->send_keys("Escape");  // ends the chat, and the door
  CallerSees("Back to the BBS...");
  EXPECT_EQ(again->wait_exit(), 0);
  EXPECT_NE(History(*again).find("The door on node 3 has ended."), std::string::npos) << History(*again);
  EXPECT_TRUE(DoorEnds());
}

TEST_F(SysopConsoleE2eTest, FunctionKeyCommandRunsOnTheAttachedConsole) {
  dir_.write("fkey.sh", "echo \"FKEY RAN on $(stty size)\"\n");
  host_.control_file = "FKEY 1 sh " + dir_.file("fkey.sh") + "\r\n";
  StartDoor({}, "/F");
  CallerSees("breaking in for a chat...");
  auto console = Console(std::to_string(kNode), 30);
  Sees(*console, "breaking in for a chat...");
  console->send_keys("F1");
  Sees(*console, "FKEY RAN on 30 80");
  Sees(*console, "Press a key to continue...");
  CallerSees("The sysop is running a program, please wait...");
  console->send_keys("Enter");
  Sees(*console, "breaking in for a chat...");
  // Rows under the door's screen name the detach key and show the lights.
  Sees(*console, "Scroll:off");
  console->send_literal("back");
  CallerSees("back");
}

// Detaching while a program has this console's terminal hangs up on the
// program, as losing a terminal would; the door takes its screen back.
TEST_F(SysopConsoleE2eTest, DetachingDuringTheShellEndsItAndTheDoorGoesOn) {
  StartDoor({}, "/F");
  CallerSees("breaking in for a chat...");
  auto console = Console(std::to_string(kNode));
  Sees(*console, "breaking in for a chat...");
  console->send_keys("M-j");
  Sees(*console, "Type 'EXIT' to return...");
  console->send_keys("C-]");
  EXPECT_EQ(console->wait_exit(), 0);
  EXPECT_EQ(console->tmux("display -p -t 0 '#{alternate_on}'"), "0\n");
  CallerSees("Joe has returned from DOS...");
  auto again = Console(std::to_string(kNode));
  Sees(*again, "Joe has returned from DOS...");
  again->send_literal("still chatting");
  CallerSees("still chatting");
}

TEST_F(SysopConsoleE2eTest, TwoConsolesShowTheSameCellsAndWatchCannotType) {
  StartDoor({}, "/F");
  CallerSees("breaking in for a chat...");
  auto typing = Console(std::to_string(kNode), 26);
  auto watching = Console("--watch " + std::to_string(kNode), 26);
  Sees(*watching, "watching, no keyboard");
  typing->send_literal("typed on the first console");
  CallerSees("typed on the first console");
  Sees(*watching, "typed on the first console");
  auto rows = [](TmuxSession& s) {
    std::vector<std::string> all = s.screen();
    all.resize(25);  // the door's rows, not the footer
    return all;
  };
  EXPECT_TRUE(WaitUntil([&] { return rows(*typing) == rows(*watching); })) << typing->screen_text() << "\n--\n"
                                                                             << watching->screen_text();
  caller_.clear_received();
  watching->send_literal("from the watcher");
  typing->send_literal("!");
  CallerSees("!");
  EXPECT_EQ(caller_.received().find("watcher"), std::string::npos) << caller_.received();
}

TEST_F(SysopConsoleE2eTest, CallerHangingUpWhileAttachedEndsTheConsoleCleanly) {
  StartDoor({}, "/F");
  CallerSees("breaking in for a chat...");
  auto console = Console(std::to_string(kNode), 24);  // an SSH client's default size
  // The door's top row (the chat's first line) gives way to its status bar.
  Sees(*console, "Ctrl-] detaches");
  ASSERT_TRUE(WaitUntil([&] { return console->screen().back().find("Anna Caller from Lund") != std::string::npos; }))
      << console->screen_text();
  caller_.hang_up();
  EXPECT_EQ(console->wait_exit(15s), 0);
  const std::string shown = History(*console);
  EXPECT_NE(shown.find("Node 3: Carrier lost"), std::string::npos) << shown;
  EXPECT_EQ(console->tmux("display -p -t 0 '#{alternate_on}'"), "0\n");
  EXPECT_TRUE(DoorEnds());
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
}

TEST_F(SysopConsoleE2eTest, KilledDoorLeavesNoSocketThatBlocksTheNextDoor) {
  StartDoor({}, "/F");
  CallerSees("breaking in for a chat...");
  auto console = Console(std::to_string(kNode));
  Sees(*console, "breaking in for a chat...");
  kill(door_, SIGKILL);
  waitpid(door_, nullptr, 0);
  door_ = -1;
  EXPECT_EQ(console->wait_exit(10s), 0);
  EXPECT_NE(History(*console).find("The door on node 3 has ended."), std::string::npos) << History(*console);
  EXPECT_EQ(List(), "No door is running.\n");  // the socket left behind is no door

  caller_.clear_received();
  StartDoor({}, "/F");
  CallerSees("breaking in for a chat...");
  auto next = Console(std::to_string(kNode));
  Sees(*next, "breaking in for a chat...");
  next->send_literal("new door");
  CallerSees("new door");
}

TEST_F(SysopConsoleE2eTest, PageAlertGetsTheCallersTextsAsDataAndItsFailureOnlyLogged) {
  const std::string got = dir_.file("alert.txt");
  const std::string alert = "printf '%s|%s|%s|%s' \"$YAKKA_NODE\" \"$YAKKA_CALLER\" \"$YAKKA_CITY\" \"$YAKKA_REASON\" > " +
                            ShellQuote(got);
  StartDoor({{"YAKKA_PAGE_ALERT", alert}});
  PageTheSysop("$(touch PWNED) `touch PWNED2`");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(got); }));
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(got) == "3|Anna Caller|Lund|$(touch PWNED) `touch PWNED2`"; }))
      << ReadFile(got);
  for (const char* where : {"node/PWNED", "node/PWNED2", "PWNED", "PWNED2"})
    EXPECT_FALSE(std::filesystem::exists(dir_.file(where))) << where;
  StopDoor();

  // A failing alert is logged; the yell goes on as without it.
  dir_.write("ra/YAKKA.LOG", "");
  caller_.clear_received();
  StartDoor({{"YAKKA_PAGE_ALERT", "exit 3"}});
  PageTheSysop();
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(system_dir_ + "/YAKKA.LOG").find("Page alert failed: exit status 3") !=
                                     std::string::npos; }))
      << ReadFile(system_dir_ + "/YAKKA.LOG");
  EXPECT_NE(List().find("YELLING"), std::string::npos);
}

TEST_F(SysopConsoleE2eTest, WaitRingsAndAttachesToTheNextPage) {
  auto waiting = Console("--wait");
  Sees(*waiting, "waiting for a page on any node");
  StartDoor();
  PageTheSysop("Help with the modem");
  Sees(*waiting, "Bleep!");
  EXPECT_EQ(waiting->tmux("display -p -t 0 '#{alternate_on}'"), "1\n");
  waiting->send_keys("Space");
  CallerSees("this is Joe speaking");
  waiting->send_keys("C-]");
  Sees(*waiting, "Node 3 is paging: Anna Caller (Lund): Help with the modem");
  Sees(*waiting, "Detached from node 3");
  EXPECT_TRUE(waiting->running());  // and waits for the next one
}

// Keys typed while no door is attached were meant for none: "oops" typed
// into a waiting console neither answers the page nor reaches the chat.
TEST_F(SysopConsoleE2eTest, KeysTypedWhileWaitingReachNoDoor) {
  auto waiting = Console("--wait");
  Sees(*waiting, "waiting for a page on any node");
  waiting->send_literal("oops");
  Sees(*waiting, "oops");  // the terminal has them, as typed
  StartDoor();
  PageTheSysop("Help with the modem");
  Sees(*waiting, "Bleep!");
  // Attached and yelling on: nothing of "oops" answered the page.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(caller_.received().find("this is Joe speaking"), std::string::npos) << caller_.received();
  EXPECT_NE(List().find("YELLING"), std::string::npos) << List();
  waiting->send_keys("Space");
  CallerSees("this is Joe speaking");
  waiting->send_literal("hi");
  CallerSees("hi");
  const std::string chat = caller_.received().substr(caller_.received().find("this is Joe speaking"));
  EXPECT_EQ(chat.find("ops"), std::string::npos) << chat;
}

// A door (played by the test) whose hand-over and the program's first
// output reach the console in one piece, and nothing after: the console
// shows that output at once, not when the door next says something.
TEST_F(SysopConsoleE2eTest, ProgramOutputThatCameWithTheHandOverShowsAtOnce) {
  namespace cp = console_protocol;
  std::string error;
  std::optional<ConsoleListener> door = ListenForConsoles(run_dir_, kNode, std::nullopt, error);
  ASSERT_TRUE(door) << error;
  std::thread serve([&] {
    pollfd p{door->listen_fd, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return;
    const int fd = accept(door->listen_fd, nullptr, nullptr);
    if (fd < 0) return;
    CellBuffer screen;
    screen.put_text(1, 1, "THE DOORS SCREEN", 0x07);
    cp::ScreenSender sender;
    cp::NodeStatus status;
    status.node = kNode;
    cp::DoorHello hello;
    hello.node = kNode;
    // Everything in one write, so the console reads it in one piece.
    const std::string frames = cp::EncodeFrame(cp::FrameType::kDoorHello, cp::EncodeDoorHello(hello)) +
                               cp::EncodeFrame(cp::FrameType::kStatus, cp::EncodeStatus(status)) +
                               sender.frame_for(screen, {}) + cp::EncodeFrame(cp::FrameType::kHandOver, "") +
                               cp::EncodeFrame(cp::FrameType::kOutput, "PROGRAM-OUTPUT-HERE\r\n");
    EXPECT_EQ(::write(fd, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
    char buf[256];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
  });
  auto console = Console(std::to_string(kNode));
  Sees(*console, "PROGRAM-OUTPUT-HERE");
  console->send_keys("C-]");
  Sees(*console, "Detached from node 3");
  serve.join();
  CloseListener(*door);
}

// Another local user is refused by the door itself, even where the socket's
// mode would let them connect.
TEST_F(SysopConsoleE2eTest, AnotherUserIsRefusedAtConnect) {
  std::string why;
  if (!UsePrivateEtc(&why)) GTEST_SKIP() << why;
  const std::string user = "yakkat" + std::to_string(getpid() % 100000);
  if (RunCommand("useradd -M -N -s /bin/sh " + user + " 2>&1").status != 0)
    GTEST_SKIP() << "useradd is not available here";
  struct Remove {
    std::string user;
    ~Remove() { RunCommand("userdel " + user + " 2>/dev/null"); }
  } remove{user};

  StartDoor({}, "/F");
  CallerSees("breaking in for a chat...");
  struct stat st;
  ASSERT_EQ(stat(SocketPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The outsider's console refuses the door's run directory, which is not
  // the outsider's to use.
  chmod(dir_.path().c_str(), 0755);
  const CommandResult blind = RunCommand("runuser -u " + user + " -- env YAKKA_RUN=" + ShellQuote(run_dir_) + " " +
                                         Yakkacon() + " 2>&1 </dev/null");
  EXPECT_NE(blind.out.find("No door is running (" + run_dir_ + ": this user may not use it"), std::string::npos)
      << blind.out;
  // A way round that (the socket linked into a directory of the outsider's,
  // its mode loosened by hand) leaves only the door's own check in the way.
  const std::string own_dir = dir_.path() + "/outsider-run";
  mkdir(own_dir.c_str(), 0700);
  ASSERT_EQ(RunCommand("chown " + user + " " + ShellQuote(own_dir)).status, 0);
  ASSERT_EQ(link(SocketPath().c_str(), (own_dir + "/node-" + std::to_string(kNode) + ".sock").c_str()), 0);
  chmod(SocketPath().c_str(), 0666);
  const CommandResult refused = RunCommand("runuser -u " + user + " -- env YAKKA_RUN=" + ShellQuote(own_dir) + " " +
                                           Yakkacon() + " " + std::to_string(kNode) + " 2>&1 </dev/null");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("This user may not use the sysop's console."), std::string::npos) << refused.out;
  // The door goes on serving its own user.
  auto console = Console(std::to_string(kNode));
  Sees(*console, "breaking in for a chat...");
}

}  // namespace
}  // namespace yakka::test
