// A real installation: the BBS's own user runs doors on two nodes without a
// terminal, the sysop is another user in the group /run/yakka is shared
// with, and an outsider is a third. Nobody sets a variable: the run
// directory itself says who the sysops are. While a program runs for one
// console, every node stays answered; a stop signal ends door and program.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/browser.h"
#include "tests/support/child_launch.h"
#include "tests/support/console_page.h"
#include "tests/support/host_files.h"
#include "tests/support/private_etc.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNoVariables = "env -u YAKKA_RUN -u YAKKA_SYSOP_GROUP -u XDG_RUNTIME_DIR";

// The group and the three users, made for the test in the private /etc
// and removed after it.
struct Accounts {
  std::string group, bbs, sysop, outsider;
  bool tried = false;

  Accounts() {
    const std::string tag = std::to_string(getpid() % 100000);
    group = "ykg" + tag;
    bbs = "ykb" + tag;
    sysop = "yks" + tag;
    outsider = "yko" + tag;
  }
  bool make() {
    tried = true;
    if (RunCommand("groupadd " + group + " 2>&1").status != 0) return false;
    return RunCommand("useradd -M -N -s /bin/sh -G " + group + " " + bbs + " 2>&1").status == 0 &&
           RunCommand("useradd -M -N -s /bin/sh -G " + group + " " + sysop + " 2>&1").status == 0 &&
           RunCommand("useradd -M -N -s /bin/sh " + outsider + " 2>&1").status == 0;
  }
  ~Accounts() {
    if (!tried) return;
    for (const std::string& user : {bbs, sysop, outsider}) RunCommand("userdel " + user + " 2>/dev/null");
    RunCommand("groupdel " + group + " 2>/dev/null");
  }
  // `command` run as `user` with none of the suite's variables.
  static std::string As(const std::string& user, const std::string& command) {
    return "runuser -u " + user + " -- " + kNoVariables + " " + command;
  }
};

// A door as the BBS starts it: as its own user, no terminal, the caller on
// a pty, nothing but the host's variables.
class NodeDoor {
 public:
  NodeDoor(const std::string& base, int node, const std::string& user, const std::string& system_dir,
           const std::string& arg, const std::map<std::string, std::string>& extra = {})
      : node_dir_(base + "/node" + std::to_string(node)) {
    host_.baud = 2400;
    host_.caller.attributes = 0;
    host_.config.yell_seconds = 60;
    host_.control_file = "REASON\r\n";
    host_.write(system_dir, node_dir_);
    const passwd* account = getpwnam(user.c_str());
    EXPECT_NE(account, nullptr);
    if (!account) return;
    const uid_t uid = account->pw_uid;
    const gid_t gid = account->pw_gid;
    RunCommand("chown -R " + user + " " + ShellQuote(system_dir) + " " + ShellQuote(node_dir_));
    EXPECT_EQ(chown(caller_.slave_path().c_str(), uid, static_cast<gid_t>(-1)), 0);
    std::map<std::string, std::string> env = {
        {"PATH", "/usr/bin:/bin"},          {"SHELL", "/bin/sh"},   {"RA", system_dir},
        {"YAKKA_COM1", caller_.slave_path()}, {"YAKKA_SPEAKER", "off"}, {"YAKKA_LOCKS", ""},
        {"YAKKA_NODE", std::to_string(node)}};
    env.insert(extra.begin(), extra.end());
    ChildLaunch door{.argv = {std::string(YAKKA_BIN_DIR) + "/yakka"},
                     .dir = node_dir_,
                     .user = ChildUser{.uid = uid, .gid = gid, .name = user},
                     .files = {{0, "/dev/null"}, {1, "door.out"}, {2, "door.out"}},
                     .new_session = true,
                     .clear_env = true,
                     .env = env};
    if (!arg.empty()) door.argv.push_back(arg);
    pid_ = StartChild(door);
  }
  ~NodeDoor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // True when the door ended within `timeout`.
  bool ends(std::chrono::milliseconds timeout) {
    return WaitUntil([&] {
      if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
      return pid_ < 0;
    }, timeout);
  }
  pid_t pid() const { return pid_; }
  std::string output() const { return ReadFile(node_dir_ + "/door.out"); }
  PtyCaller& caller() { return caller_; }

 private:
  std::string node_dir_;
  HostSystem host_;
  PtyCaller caller_;
  pid_t pid_ = -1;
};

// yakkaweb as the sysop, with one account, on a port of its choosing.
class SysopWeb {
 public:
  SysopWeb(const std::string& dir, const std::string& user) : dir_(dir) {
    mkdir(dir.c_str(), 0700);
    RunCommand("chown " + user + " " + ShellQuote(dir));
    WriteFile(dir + "/password", "web-secret-1\n");
    const std::string web = ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkaweb");
    const std::string accounts = ShellQuote(dir + "/accounts");
    made_ = RunCommand(Accounts::As(user, web + " --add-user sysop --accounts " + accounts + " < " +
                                              ShellQuote(dir + "/password") + " 2>&1"))
                .status == 0;
    const std::string command = Accounts::As(user, "sh -c " + ShellQuote("exec " + web + " --listen 127.0.0.1:0 --accounts " +
                                                                        accounts + " --log " +
                                                                        ShellQuote(dir + "/web.log")));
    pid_ = StartChild({.argv = {"/bin/sh", "-c", command}, .new_session = true});
    WaitUntil([&] { return log().find("Web listening on ") != std::string::npos; });
    const std::string text = log();
    const size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 10);
  }
  ~SysopWeb() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return made_ && port_ > 0; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string log() const { return std::filesystem::exists(dir_ + "/web.log") ? ReadFile(dir_ + "/web.log") : ""; }

 private:
  std::string dir_;
  bool made_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A process that has ended (possibly not yet reaped).
bool Ended(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string id, name, state;
  return !(in >> id >> name >> state) || state == "Z";
}

class InstallationE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!UsePrivateEtc(&why)) GTEST_SKIP() << why;
    if (!accounts_.make()) GTEST_SKIP() << "useradd and groupadd are not available here";
    // A /run of the test's own, so /run/yakka is the one the programs find
    // by themselves, and the machine's is left alone.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
      GTEST_SKIP() << "no mount namespace here";
    // As the package's tmpfiles entry makes it.
    const group* shared = getgrnam(accounts_.group.c_str());
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(mkdir("/run/yakka", 0700), 0);
    ASSERT_EQ(chown("/run/yakka", 0, shared->gr_gid), 0);
    ASSERT_EQ(chmod("/run/yakka", 02770), 0);
    chmod(dir_.path().c_str(), 0755);
    system_dir_ = dir_.file("ra");
  }

  std::unique_ptr<TmuxSession> Console(const std::string& user, const std::string& args, const std::string& term) {
    const std::string yakkacon = ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkacon");
    return std::make_unique<TmuxSession>(Accounts::As(user, "TERM=" + term + " " + yakkacon + " " + args),
                                         std::map<std::string, std::string>{}, dir_.path(), 80, 25);
  }
  std::string List(const std::string& user) {
    return RunCommand(Accounts::As(user, ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkacon") + " 2>&1")).out;
  }
  static void Sees(TmuxSession& console, const std::string& text) {
    ASSERT_TRUE(console.wait_for(text)) << "console waited for: " << text << "\n" << console.screen_text();
  }
  static void CallerSees(NodeDoor& door, const std::string& text) {
    ASSERT_TRUE(door.caller().wait_for(text)) << "caller waited for: " << text << "\n" << door.caller().received();
  }

  Accounts accounts_;
  TempDir dir_;
  std::string system_dir_;
};

TEST_F(InstallationE2eTest, SysopSeesEveryNodeWhileAProgramRunsAndTheOutsiderSeesNothing) {
  NodeDoor chat(dir_.path(), 1, accounts_.bbs, system_dir_, "/F");
  CallerSees(chat, "breaking in for a chat...");
  NodeDoor paging(dir_.path(), 2, accounts_.bbs, system_dir_, "");
  CallerSees(paging, "Reason for chat:");

  const std::string outsider = List(accounts_.outsider);
  EXPECT_NE(outsider.find("No door is running (/run/yakka: this user may not use it"), std::string::npos) << outsider;
  EXPECT_EQ(outsider.find("Anna Caller"), std::string::npos) << outsider;
  ASSERT_TRUE(WaitUntil([&] {
    const std::string list = List(accounts_.sysop);
    return list.find("   1  Anna Caller") != std::string::npos && list.find("   2  Anna Caller") != std::string::npos;
  })) << List(accounts_.sysop) << chat.output();

  auto waiting = Console(accounts_.sysop, "--wait", "screen");
  Sees(*waiting, "waiting for a page on any node");
  auto asking = Console(accounts_.sysop, "1", "xterm-256color");
  auto other = Console(accounts_.sysop, "1", "screen");
  Sees(*asking, "breaking in for a chat...");
  Sees(*other, "breaking in for a chat...");

  // ALT-J on one console: the shell is that console's, with its TERM.
  asking->send_keys("M-j");
  Sees(*asking, "Type 'EXIT' to return...");
  asking->send_literal("echo TERM-$TERM PID-$$");
  asking->send_keys("Enter");
  Sees(*asking, "TERM-xterm-256color PID-");
  Sees(*other, "The sysop is running a program");

  // Meanwhile node 2 pages: --wait and a list see it at once.
  paging.caller().send("Help with the modem\r");
  CallerSees(paging, "press a key to quit yelling");
  Sees(*waiting, "Reason for chat: Help with the modem");  // rung, and attached to node 2
  const std::string list = List(accounts_.sysop);
  EXPECT_NE(list.find("*    2  Anna Caller"), std::string::npos) << list;
  EXPECT_NE(list.find("   1  Anna Caller"), std::string::npos) << list;
  EXPECT_EQ(list.find("no door answered"), std::string::npos) << list;

  // The web console of the sysop, with no variable either, has both nodes.
  Browser browser;
  if (browser.ready()) {
    SysopWeb web(dir_.file("web"), accounts_.sysop);
    ASSERT_TRUE(web.ready()) << web.log();
    const int page = browser.open_page();
    ASSERT_TRUE(browser.go(page, web.url("/login")).ok);
    ASSERT_TRUE(browser.type(page, "#user", "sysop").ok);
    ASSERT_TRUE(browser.type(page, "#password", "web-secret-1").ok);
    ASSERT_TRUE(browser.submit(page, "#login").ok);
    const BrowserResult both = browser.wait(page, ListRowHas(1, "Anna Caller") + " && " + ListRowHas(2, "paging!"));
    EXPECT_TRUE(both.ok) << both.value << "\n" << web.log();
  } else {
    std::printf("web console part skipped: %s\n", browser.why().c_str());
  }

  // SIGTERM to the door during the shell ends both within seconds.
  std::smatch found;
  const std::string shown = asking->screen_text();
  ASSERT_TRUE(std::regex_search(shown, found, std::regex("PID-([0-9]+)"))) << shown;
  const std::string shell = found[1].str();
  ASSERT_FALSE(Ended(shell));
  kill(chat.pid(), SIGTERM);
  EXPECT_TRUE(chat.ends(10s)) << chat.output();
  EXPECT_TRUE(WaitUntil([&] { return Ended(shell); }, 10s));
}

// The run directory as the BBS's user's own, shared with the sysop group
// for reading only: the sysop's console needs no more to answer.
TEST_F(InstallationE2eTest, RunDirectoryOfTheBbsUserSharedForReadingServesTheSysop) {
  const passwd* bbs = getpwnam(accounts_.bbs.c_str());
  ASSERT_NE(bbs, nullptr);
  ASSERT_EQ(chown("/run/yakka", bbs->pw_uid, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chmod("/run/yakka", 02750), 0);
  NodeDoor door(dir_.path(), 3, accounts_.bbs, system_dir_, "/F");
  CallerSees(door, "breaking in for a chat...");
  EXPECT_TRUE(WaitUntil([&] { return List(accounts_.sysop).find("   3  Anna Caller") != std::string::npos; }))
      << List(accounts_.sysop) << door.output();
  EXPECT_EQ(List(accounts_.outsider).find("Anna Caller"), std::string::npos);
}

// A door whose user may not use /run/yakka takes its own runtime directory
// and says so in the log.
TEST_F(InstallationE2eTest, DoorOutsideTheGroupFallsBackToItsRuntimeDirectory) {
  const std::string runtime = dir_.file("runtime");
  mkdir(runtime.c_str(), 0700);
  RunCommand("chown " + accounts_.outsider + " " + ShellQuote(runtime));
  NodeDoor door(dir_.path(), 5, accounts_.outsider, system_dir_, "/F", {{"XDG_RUNTIME_DIR", runtime}});
  CallerSees(door, "breaking in for a chat...");
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(runtime + "/yakka/node-5.sock"); })) << door.output();
  const std::string log = ReadFile(system_dir_ + "/YAKKA.LOG");
  EXPECT_NE(log.find("Sysop console socket " + runtime + "/yakka/node-5.sock (/run/yakka: this user may not use it"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace yakka::test
