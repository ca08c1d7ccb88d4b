// What a sysop expects of a web console beside the door: watching without
// typing (a read-only account, or a sysop's own choice), who else is on
// the node, the chat's lines
// kept above the screen, a dropped connection back on the same node, and
// a password changed in the page.
// The real door in chat with its caller on a pty, yakkaweb, headless
// Chromium.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/browser.h"
#include "tests/support/console_page.h"
#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/yakkaweb_process.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWatcher = "sam";
constexpr const char* kWatcherPassword = "only-looking";

constexpr const char* kNodeRow = "tr[data-node=\"1\"]";

class WebWatchE2eTest : public ::testing::Test {
 protected:
  WebWatchE2eTest() : system_dir_(dir_.file("ra")), run_dir_(dir_.file("run")) {
    host_.baud = 2400;
    host_.caller.full_name = "Anna Caller";
    host_.caller.attributes = 0;  // plain text: the caller's screen reads as typed
    ::mkdir(run_dir_.c_str(), 0700);
  }
  void SetUp() override {
    if (!browser_.ready()) GTEST_SKIP() << browser_.why();
  }

  // The door, broken into by the sysop: in chat from the start.
  std::unique_ptr<TmuxSession> DoorInChat() {
    host_.write(system_dir_, dir_.file("node"));
    auto door = StartDoor({.node_dir = dir_.file("node"), .system_dir = system_dir_, .line = caller_.slave_path(),
                           .forced = true, .env = {{"YAKKA_RUN", run_dir_}}});
    EXPECT_TRUE(CallerSaw(caller_, "Joe"));
    return door;
  }
  // A second account that may only watch, added while yakkaweb runs.
  void AddWatcher(const Yakkaweb& web) {
    dir_.write("watcher-password", std::string(kWatcherPassword) + "\n");
    const CommandResult made =
        RunCommand(ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkaweb") + " --add-user " + kWatcher +
                   " --read-only --accounts " + ShellQuote(dir_.file("accounts")) + " < " +
                   ShellQuote(dir_.file("watcher-password")));
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_NE(made.out.find("(read-only)"), std::string::npos) << made.out;
    ASSERT_TRUE(WaitUntil([&] { return web.log().find("Web accounts read again") != std::string::npos; }, 5s))
        << web.log();
  }
  void LogIn(int page, const std::string& base_url, const std::string& name = kWebSysop,
             const std::string& password = kWebPassword) {
    Ok(browser_.go(page, base_url + "/login"), "login page");
    Ok(browser_.type(page, "#user", name), "user");
    Ok(browser_.type(page, "#password", password), "password");
    const BrowserResult r = browser_.submit(page, "#login");
    ASSERT_TRUE(r.ok) << r.value;
    ASSERT_EQ(r.value, base_url + "/");
  }
  void Ok(const BrowserResult& r, const std::string& what) { ASSERT_TRUE(r.ok) << what << ": " << r.value; }
  std::string Eval(int page, const std::string& js) {
    const BrowserResult r = browser_.eval(page, js);
    EXPECT_TRUE(r.ok) << js << ": " << r.value;
    return r.value;
  }
  // Attached (or watching) node 1 from the list.
  void Attach(int page, bool watching) {
    Ok(browser_.wait(page, std::string("document.querySelector('") + kNodeRow + "') !== null"), "node in the list");
    Ok(browser_.click(page, kNodeRow), "row");
    Ok(browser_.wait(page, std::string(kConsoleShown) + " && " + (watching ? "" : "!") +
                               "document.querySelector('#console-title').textContent.includes('watching')"),
       watching ? "watching" : "attached");
  }
  // Typed in the page's terminal, then Enter.
  void Type(int page, const std::string& text) {
    Ok(browser_.text(page, text), "typing");
    Ok(browser_.keys(page, {"Enter"}), "enter");
  }

  TempDir dir_;
  std::string system_dir_;
  std::string run_dir_;
  HostSystem host_;
  PtyCaller caller_;
  Browser browser_;
};

TEST_F(WebWatchE2eTest, NothingAWatcherSendsReachesTheCaller) {
  auto door = DoorInChat();
  Yakkaweb web(dir_, system_dir_, run_dir_);
  AddWatcher(web);
  const std::string base = web.url("");

  // The read-only account: watch-only is all the list offers it.
  const int watcher = browser_.open_page();
  LogIn(watcher, base, kWatcher, kWatcherPassword);
  Ok(browser_.wait(watcher, "document.querySelector('#watch-only').checked && "
                            "document.querySelector('#watch-only').disabled"),
     "watch only, and no other choice");
  Attach(watcher, true);
  EXPECT_EQ(Eval(watcher, "document.querySelector('#sysop-keys').offsetParent === null"), "true");
  Type(watcher, "typed by the watcher");
  // A page that was tampered with asks to attach and sends keys itself:
  // the server still only lets it watch.
  Eval(watcher, "window.__sockets.at(-1).send('a1'); window.__sockets.at(-1).send('kkeys from a tampered page\\r'); 1");
  caller_.send("caller is still here\r");
  Ok(browser_.wait(watcher, TerminalHas("caller is still here")), "the watcher sees the caller");
  // Nor may it change the message base.
  EXPECT_EQ(Eval(watcher, "fetch('/api/messages/1/delete', {method: 'POST'}).then(r => String(r.status))"), "403");

  // A sysop may watch too, by choice; then attaches to type.
  const int sysop = browser_.open_page();
  LogIn(sysop, base);
  Ok(browser_.wait(sysop, "!document.querySelector('#watch-only').disabled"), "the sysop may choose");
  Ok(browser_.click(sysop, "#watch-only"), "watch only");
  Attach(sysop, true);
  Type(sysop, "typed while watching");
  Ok(browser_.click(sysop, "#detach"), "back to the list");
  Ok(browser_.wait(sysop, kListShown), "list");
  Ok(browser_.click(sysop, "#watch-only"), "attach to type");
  Attach(sysop, false);
  // Each page names the others on the node, and how they are there.
  constexpr const char* kOthers = "document.querySelector('#console-others').textContent";
  Ok(browser_.wait(sysop, std::string(kOthers) + " === 'Also here: sam (watching)'"), "the sysop sees the watcher");
  Ok(browser_.wait(watcher, std::string(kOthers) + " === 'Also here: jay'"), "the watcher sees the sysop");
  Type(sysop, "typed by the sysop");
  ASSERT_TRUE(CallerSaw(caller_, "typed by the sysop"));
  // Keys sent before the sysop's would have reached the caller before them.
  const std::string seen = caller_.received(200ms);
  EXPECT_EQ(seen.find("typed by the watcher"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("tampered"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("typed while watching"), std::string::npos) << seen;
  const std::string log = web.log();
  EXPECT_NE(log.find("user sam watching node 1"), std::string::npos) << log;
  EXPECT_EQ(log.find("user sam attached to node 1"), std::string::npos) << log;
  EXPECT_NE(log.find("user jay watching node 1"), std::string::npos) << log;
}

TEST_F(WebWatchE2eTest, TheScrollbackShowsTheStartOfALongChat) {
  auto door = DoorInChat();
  Yakkaweb web(dir_, system_dir_, run_dir_);
  const int page = browser_.open_page();
  LogIn(page, web.url(""));
  Attach(page, false);
  // Each line typed once the door has echoed the one before, as a caller
  // chats, not pasted all at once.
  caller_.send("<img src=x onerror=\"window.__hit=1\"> first of all\r");
  ASSERT_TRUE(CallerSaw(caller_, "first of all"));
  char line[32];
  for (int i = 1; i <= 60; ++i) {
    std::snprintf(line, sizeof line, "chat line %02d", i);
    caller_.send(std::string(line) + "\r");
    ASSERT_TRUE(CallerSaw(caller_, line));
  }
  Ok(browser_.wait(page, TerminalHas("chat line 60")), "the last line");
  EXPECT_EQ(Eval(page, TerminalHas("chat line 01")), "false") << "the first line should have scrolled off";
  // Paged up to the top, as the terminal's Shift-PageUp does.
  for (int i = 0; i < 4; ++i) Ok(browser_.keys(page, {"Shift", "PageUp"}), "Shift-PageUp");
  Ok(browser_.wait(page, TerminalHas("first of all") + " && " + TerminalHas("chat line 01") + " && " +
                             TerminalHas("chat line 02")),
     "the start of the chat above the screen");
  // The lines kept are in order and none twice.
  const std::string rows = Eval(page, kTerminalText);
  EXPECT_LT(rows.find("chat line 01"), rows.find("chat line 02")) << rows;
  EXPECT_EQ(rows.find("chat line 01"), rows.rfind("chat line 01")) << rows;
  // The caller's markup stayed text.
  EXPECT_EQ(Eval(page, "document.querySelector('#terminal img') === null && window.__hit === undefined"), "true");
}

TEST_F(WebWatchE2eTest, ADroppedConnectionAttachesToTheSameNodeAgain) {
  auto door = DoorInChat();
  Yakkaweb web(dir_, system_dir_, run_dir_);
  const std::string direct = web.url("");
  TcpRelay relay(std::atoi(direct.c_str() + direct.rfind(':') + 1));
  ASSERT_GT(relay.port(), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(relay.port());
  const int page = browser_.open_page();
  LogIn(page, base);
  Attach(page, false);
  Type(page, "before the drop");
  ASSERT_TRUE(CallerSaw(caller_, "before the drop"));

  relay.drop_all();
  Ok(browser_.wait(page, std::string("window.__sockets.length >= 2 && window.__sockets.at(-1).readyState === 1 && ") +
                             kConsoleShown, 20000),
     "attached again");
  Type(page, "after the drop");
  EXPECT_TRUE(CallerSaw(caller_, "after the drop"));
  const std::string log = web.log();
  EXPECT_NE(log.find("user jay attached to node 1"), log.rfind("user jay attached to node 1")) << log;

  // Left by the sysop's own choice, a node stays left.
  Ok(browser_.click(page, "#detach"), "back to the list");
  Ok(browser_.wait(page, kListShown), "list");
  relay.drop_all();
  Ok(browser_.wait(page, "window.__sockets.length >= 3 && window.__sockets.at(-1).readyState === 1", 20000),
     "connected again");
  ::usleep(500000);
  EXPECT_EQ(Eval(page, kListShown), "true");
}

TEST_F(WebWatchE2eTest, APasswordChangedInThePageIsTheOneThatLogsIn) {
  Yakkaweb web(dir_, system_dir_, run_dir_);
  const std::string base = web.url("");
  const int page = browser_.open_page();
  LogIn(page, base);
  Ok(browser_.click(page, "#password-change summary"), "open the form");
  auto fill = [&](const std::string& current, const std::string& fresh, const std::string& repeat) {
    for (const char* id : {"#password-current", "#password-new", "#password-repeat"}) {
      Eval(page, std::string("document.querySelector('") + id + "').value = ''; 1");
    }
    Ok(browser_.type(page, "#password-current", current), "current");
    Ok(browser_.type(page, "#password-new", fresh), "new");
    Ok(browser_.type(page, "#password-repeat", repeat), "again");
    Eval(page, "document.querySelector('#password-result').textContent = ''; 1");
    Ok(browser_.click(page, "#password-save"), "save");
  };
  constexpr const char* kResult = "document.querySelector('#password-result').textContent";
  fill("not-the-password", "brand-new-secret", "brand-new-secret");
  Ok(browser_.wait(page, std::string(kResult) + " === 'The current password is wrong.'"), "wrong current password");
  fill(kWebPassword, "brand-new-secret", "brand-new-typo");
  Ok(browser_.wait(page, std::string(kResult) + " === 'The new passwords differ.'"), "typo");
  ::sleep(2);  // the wait after the wrong one
  fill(kWebPassword, "brand-new-secret", "brand-new-secret");
  // The answer, or already the login: the server's next read of the file
  // may end this session before the page has shown the answer.
  const BrowserResult changed = browser_.wait(
      page,
      "(document.querySelector('#password-result')?.textContent || '').startsWith('Password changed') ||"
      " location.pathname === '/login'",
      30000);
  ASSERT_TRUE(changed.ok) << changed.value;
  // Read again, the file ends this session too: the page goes to the login.
  Ok(browser_.wait(page, "location.pathname === '/login'"), "the login");
  EXPECT_NE(dir_.read("accounts").find(std::string(kWebSysop) + ":$y$"), std::string::npos);
  const int other = browser_.open_page();
  LogIn(other, base, kWebSysop, "brand-new-secret");
  Ok(browser_.go(page, base + "/login"), "login page");
  Ok(browser_.type(page, "#user", kWebSysop), "user");
  Ok(browser_.type(page, "#password", kWebPassword), "old password");
  EXPECT_EQ(browser_.submit(page, "#login").value, base + "/login");
}

}  // namespace
}  // namespace yakka::test
