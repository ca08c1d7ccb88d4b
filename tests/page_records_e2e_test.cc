// The page records with many nodes at once, under the stand-in stdio host
// that hangs the caller up by closing the pty: two and five callers page
// together, each page ends its own way (answered on yakkacon, the caller
// hanging up in the yell, giving up, the door stopped, still yelling),
// and `yakkamsg --history` and the web History view in Chromium show each
// node's caller, reason and outcome.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/sharing/console_access.h"
#include "tests/support/browser.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/stdio_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/yakkaweb_process.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kYelling = "press a key to quit yelling...";

struct Expected {
  int node;
  std::string caller, outcome, reason;
};

class PageRecordsE2eTest : public ::testing::Test {
 protected:
  PageRecordsE2eTest() : system_dir_(dir_.file("ra")), run_dir_(dir_.file("run")) {
    host_.config.yell_seconds = 120;
    host_.config.max_pages = 99;
    host_.config.message_directory = system_dir_ + "/msgbase";
    host_.control_file = "REASON\r\n";
    host_.write(system_dir_, dir_.file("unused"));
    std::filesystem::create_directories(system_dir_ + "/msgbase");
    mkdir(run_dir_.c_str(), 0700);
  }

  static std::string Bin(const std::string& name) { return ShellQuote(std::string(YAKKA_BIN_DIR) + "/" + name); }

  // The caller `name` on node `node` pages with `reason` and is yelled for.
  std::unique_ptr<StdioHost> Page(int node, const std::string& name, const std::string& reason) {
    const std::string node_dir = dir_.file("bbs/node" + std::to_string(node));
    std::filesystem::create_directories(node_dir);
    WriteFile(node_dir + "/door32.sys", StdioHostDoor32Sys(name, node));
    const std::string entry = dir_.file("entry" + std::to_string(node) + ".sh");
    WriteFile(entry, "export RA=" + ShellQuote(system_dir_) + " YAKKA_RUN=" + ShellQuote(run_dir_) +
                         " YAKKA_NODE=" + std::to_string(node) + " YAKKA_SPEAKER=off YAKKA_LOCKS=\nexec " +
                         Bin("yakkadrop") + " door32.sys\n");
    StdioHostRun run;
    run.directory = node_dir;
    run.argv = {"/bin/sh", entry};
    auto caller = std::make_unique<StdioHost>(run);
    EXPECT_TRUE(caller->wait_for("Reason for chat:")) << caller->received();
    caller->send(reason + "\r");
    EXPECT_TRUE(caller->wait_for(kYelling)) << caller->received();
    return caller;
  }

  std::string History() {
    const CommandResult r = RunCommand("RA=" + ShellQuote(system_dir_) + " " + Bin("yakkamsg") + " --history 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }
  // Each expected page is one line of the last pages, with its outcome and reason.
  void HistoryShows(const std::vector<Expected>& pages) {
    const std::string text = History();
    for (const Expected& e : pages) {
      const size_t at = text.find("node " + std::to_string(e.node) + "  " + e.caller + "  ");
      ASSERT_NE(at, std::string::npos) << e.caller << " in\n" << text;
      const std::string line = text.substr(at, text.find('\n', at) - at);
      EXPECT_NE(line.find("  " + e.outcome), std::string::npos) << line;
      EXPECT_NE(line.find("\"" + e.reason + "\""), std::string::npos) << line;
    }
  }
  // The door's process, as its row names it, for a test that signals it.
  pid_t DoorOf(int node) {
    const CommandResult r = RunCommand("sqlite3 " + ShellQuote(system_dir_ + "/YAKKAPG.DB") +
                                       " 'SELECT door_pid FROM pages WHERE ended = 0 AND node = " +
                                       std::to_string(node) + "'");
    return static_cast<pid_t>(std::atoi(r.out.c_str()));
  }
  std::unique_ptr<TmuxSession> Answer(int node) {
    auto console = std::make_unique<TmuxSession>(Bin("yakkacon") + " " + std::to_string(node),
                                                 std::map<std::string, std::string>{{"YAKKA_RUN", run_dir_}},
                                                 dir_.path());
    EXPECT_TRUE(console->wait_for("Bleep!")) << console->screen_text();
    console->send_keys("Space");
    return console;
  }
  // The History view's last pages, as "node|caller|outcome|reason" rows.
  void WebShows(const std::vector<Expected>& pages) {
    Browser browser;
    if (!browser.ready()) GTEST_SKIP() << browser.why();
    Yakkaweb web(dir_, system_dir_, dir_.file("webrun"));
    const int page = browser.open_page(1100, 800);
    ASSERT_TRUE(browser.go(page, web.url("/login")).ok);
    ASSERT_TRUE(browser.type(page, "#user", kWebSysop).ok);
    ASSERT_TRUE(browser.type(page, "#password", kWebPassword).ok);
    ASSERT_TRUE(browser.submit(page, "#login").ok);
    ASSERT_TRUE(browser.wait(page, "document.querySelector('#view-history') !== null").ok);
    ASSERT_TRUE(browser.click(page, "#view-history").ok);
    ASSERT_TRUE(browser.wait(page, "document.querySelectorAll('#recent-pages tr').length === " +
                                       std::to_string(pages.size())).ok);
    const BrowserResult rows = browser.eval(
        page, "Array.from(document.querySelectorAll('#recent-pages tr')).map(r => Array.from(r.cells)"
              ".filter((c, i) => [1, 2, 3, 4].includes(i)).map(c => c.textContent.replace(/ \\(\\d+ min\\)/, ''))"
              ".join('|')).sort().join('\\n')");
    ASSERT_TRUE(rows.ok) << rows.value;
    std::vector<std::string> expected;
    for (const Expected& e : pages)
      expected.push_back(std::to_string(e.node) + "|" + e.caller + "|" + e.outcome + "|" + e.reason);
    std::sort(expected.begin(), expected.end());
    std::string joined;
    for (const std::string& row : expected) joined += (joined.empty() ? "" : "\n") + row;
    EXPECT_EQ(rows.value, joined);
  }

  TempDir dir_;
  std::string system_dir_, run_dir_;
  HostSystem host_;
};

TEST_F(PageRecordsE2eTest, TwoNodesAnsweredAndHungUpKeepTheirOwnOutcomes) {
  auto anna = Page(1, "Anna Caller", "Help with my files");
  auto bob = Page(2, "Bob Caller", "Game question");
  HistoryShows({{1, "Anna Caller", "yelling", "Help with my files"}, {2, "Bob Caller", "yelling", "Game question"}});

  anna->hang_up();  // the host closes the pty; the kernel hangs the door up
  ASSERT_TRUE(anna->wait_exit());
  auto console = Answer(2);
  ASSERT_TRUE(bob->wait_for("this is Joe speaking")) << bob->received();
  console->send_keys("Escape");
  ASSERT_TRUE(bob->wait_for("Back to the BBS...")) << bob->received();
  ASSERT_TRUE(bob->wait_exit());

  const std::vector<Expected> pages = {{1, "Anna Caller", "caller hung up", "Help with my files"},
                                       {2, "Bob Caller", "answered", "Game question"}};
  HistoryShows(pages);
  EXPECT_NE(History().find("answered (0 min), by yakkacon, user " + UserName(getuid())), std::string::npos) << History();
  // The log keeps its lines: both detected, one reason each, one finish.
  const std::string log = ReadFile(system_dir_ + "/YAKKA.LOG");
  EXPECT_NE(log.find("  Anna Caller detected in YAKKA\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  Reason for chat: Game question\r\n"), std::string::npos) << log;
  WebShows(pages);
}

TEST_F(PageRecordsE2eTest, FiveNodesPagingAtOnceEachEndTheirOwnWay) {
  std::vector<std::unique_ptr<StdioHost>> callers;
  const char* names[] = {"Ann One", "Ben Two", "Cy Three", "Di Four", "Ed Five"};
  for (int node = 1; node <= 5; ++node)
    callers.push_back(Page(node, names[node - 1], "Reason " + std::to_string(node)));

  callers[0]->send("x");  // gives up paging
  ASSERT_TRUE(callers[0]->wait_for("Leave a message to Joe Sysop")) << callers[0]->received();
  callers[0]->send("n");
  ASSERT_TRUE(callers[0]->wait_exit());
  callers[1]->hang_up();
  ASSERT_TRUE(callers[1]->wait_exit());
  auto console = Answer(3);
  ASSERT_TRUE(callers[2]->wait_for("this is Joe speaking")) << callers[2]->received();
  console->send_keys("Escape");
  ASSERT_TRUE(callers[2]->wait_exit());
  const pid_t door5 = DoorOf(5);
  ASSERT_GT(door5, 0);
  kill(door5, SIGTERM);  // the sysop stops node 5's door
  ASSERT_TRUE(callers[4]->wait_exit());

  const std::vector<Expected> pages = {{1, "Ann One", "no response", "Reason 1"},
                                       {2, "Ben Two", "caller hung up", "Reason 2"},
                                       {3, "Cy Three", "answered", "Reason 3"},
                                       {4, "Di Four", "yelling", "Reason 4"},
                                       {5, "Ed Five", "door stopped", "Reason 5"}};
  HistoryShows(pages);
  WebShows(pages);

  // Node 4's door killed outright: the next reader closes its row.
  const pid_t door4 = DoorOf(4);
  ASSERT_GT(door4, 0);
  kill(door4, SIGKILL);
  ASSERT_TRUE(callers[3]->wait_exit());
  HistoryShows({{4, "Di Four", "ended without outcome", "Reason 4"}});
}

}  // namespace
}  // namespace yakka::test
