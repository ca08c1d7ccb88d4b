// The web console by keyboard, screen reader and phone, in headless
// Chromium: axe-core checks every view at a desktop's and a phone's size,
// a sysop with no mouse goes from the login to a chat and back to delete a
// message, and a caller's long, hostile text neither widens the phone's
// page nor runs as markup. The doors run headless with their callers on
// ptys, as a node manager starts them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/browser.h"
#include "tests/support/console_page.h"
#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/yakkaweb_process.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Markup in the caller's name and city, and a reason of 48 characters
// with nowhere to break.
const std::string kHostileName = "<img src=x onerror=pwned=1>";
const std::string kHostileCity = "<script>pwned=2</script>";
const std::string kLongReason = "MYMODEMDROPSTHELINEATNINEEVERYNIGHTPLEASEHELPME!";

// axe-core's script, put into the page from the test's side only.
std::string AxeScript() {
  std::ifstream in(std::string(YAKKA_NODE_MODULES) + "/axe-core/axe.min.js");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every violation axe finds on the page as shown, one a line: the rule and
// where.
constexpr const char* kAxeViolations =
    "axe.run(document, { resultTypes: ['violations'] }).then(r => r.violations.map(v => v.id + ' (' + "
    "v.nodes.map(n => n.target.join(' ') + ': ' + n.failureSummary).join('; ') + ')').join('\\n'))";

class WebAccessE2eTest : public ::testing::Test {
 protected:
  WebAccessE2eTest() : system_dir_(dir_.file("ra")) {
    host_.config.page_start = "00:00";
    host_.config.page_end = "24:00";
    host_.config.message_directory = system_dir_ + "/msgbase";
    host_.config.display_directory = system_dir_ + "/txt";
    host_.config.yell_seconds = 60;
    host_.control_file = "REASON\r\n";
    host_.caller.attributes = 0;  // plain text: the caller's screen reads as typed
    host_.baud = 2400;
    fs::create_directories(system_dir_ + "/msgbase");
    fs::create_directories(dir_.file("run"));
  }
  ~WebAccessE2eTest() override { EndDoor(); }
  void SetUp() override {
    if (!browser_.ready()) GTEST_SKIP() << browser_.why();
  }

  // The door in the background with no terminal, its caller on `caller`,
  // its console socket in `run` (where yakkaweb looks, or elsewhere).
  pid_t StartDoor(PtyCaller& caller, const std::string& node, const std::string& run) {
    host_.write(system_dir_, dir_.file(node));
    caller.clear_received();
    const DoorLaunch launch{.node_dir = dir_.file(node), .system_dir = system_dir_, .line = caller.slave_path(),
                            .env = {{"YAKKA_RUN", dir_.file(run)}}};
    ChildLaunch child = DoorChild(launch);
    child.files = {{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}};
    child.new_session = true;
    return StartChild(child);
  }
  void EndDoor() {
    if (door_ <= 0) return;
    kill(door_, SIGTERM);
    waitpid(door_, nullptr, 0);
    door_ = -1;
  }
  void CallerSees(PtyCaller& caller, const std::string& text) { ASSERT_TRUE(CallerSaw(caller, text, 20s)); }

  // Paging is off for another caller, on a door yakkaweb does not list:
  // the caller leaves a message with `subject` instead.
  void LeaveMessage(const std::string& subject) {
    PtyCaller caller;
    fs::create_directories(dir_.file("elsewhere"));
    dir_.write("ra/PAGESTAT.RA", BuildPageStat(2));
    const pid_t door = StartDoor(caller, "message-node", "elsewhere");
    CallerSees(caller, "Leave a message to Joe Sysop (");
    caller.send("y");
    CallerSees(caller, "Subject : ");
    caller.send(subject + "\r");
    CallerSees(caller, "01> ");
    caller.send("Call me back\r");
    CallerSees(caller, "02> ");
    caller.send("\r");
    CallerSees(caller, "uit : ");
    caller.send("S");
    CallerSees(caller, "Back to the BBS...");
    ASSERT_TRUE(WaitUntil([&] { return waitpid(door, nullptr, WNOHANG) == door; }, 20s));
    fs::remove(dir_.file("ra/PAGESTAT.RA"));
  }

  // The caller of node 1 pages the sysop with `reason`; the door then yells.
  void Page(const std::string& reason) {
    door_ = StartDoor(caller_, "node", "run");
    CallerSees(caller_, "Reason for chat:");
    caller_.send(reason + "\r");
    CallerSees(caller_, "press a key to quit yelling");
  }

  void Ok(const BrowserResult& r, const std::string& what) { ASSERT_TRUE(r.ok) << what << ": " << r.value; }
  std::string Eval(int page, const std::string& js) { return EvalInPage(browser_, page, js); }
  void LogIn(int page, const Yakkaweb& web) { LogInAsSysop(browser_, page, web); }
  // What axe finds on the page as it is now; empty when nothing.
  std::string Axe(int page) {
    if (Eval(page, "String(typeof window.axe)") != "object") Ok(browser_.eval(page, axe_ + "\n;'loaded'"), "axe");
    return Eval(page, kAxeViolations);
  }
  // Presses Tab (or Shift-Tab) until `selector` has the focus; false when
  // it never does.
  bool TabTo(int page, const std::string& selector, bool backwards = false) {
    const std::string focused = "document.activeElement.matches(" + JsonQuote(selector) + ")";
    for (int i = 0; i < 40; ++i) {
      if (Eval(page, focused) == "true") return true;
      if (backwards) browser_.keys(page, {"Shift", "Tab"});
      else browser_.keys(page, {"Tab"});
    }
    return false;
  }

  TempDir dir_;
  std::string system_dir_;
  HostSystem host_;
  PtyCaller caller_;
  pid_t door_ = -1;
  Browser browser_;
  const std::string axe_ = AxeScript();
};

TEST_F(WebAccessE2eTest, EveryViewPassesAxeAndAPhoneKeepsItsWidth) {
  host_.caller.full_name = kHostileName;
  host_.caller.city = kHostileCity;
  Page(kLongReason);
  Yakkaweb web(dir_, system_dir_);

  struct Screen {
    const char* what;
    int width;
    int height;
    bool phone;
    int page = -1;
  } screens[] = {{"desktop", 1280, 800, false}, {"phone", 390, 844, true}};
  for (Screen& screen : screens) {
    screen.page = screen.phone ? browser_.open_phone(screen.width, screen.height)
                               : browser_.open_page(screen.width, screen.height);
    Ok(browser_.go(screen.page, web.url("/login")), "login page");
    EXPECT_EQ(Axe(screen.page), "") << "the login on the " << screen.what;
    LogIn(screen.page, web);
    Ok(browser_.wait(screen.page, "document.querySelector('#view-messages') !== null"), "the views");
  }
  // A message that comes while the pages are open is announced on both.
  const std::string subject = "<b>Hi</b>" + std::string(48, 'W');
  LeaveMessage(subject);
  for (const Screen& screen : screens) {
    Ok(browser_.wait(screen.page, "!document.querySelector('#message-banner').hidden", 20000), "the banner");
    EXPECT_EQ(Eval(screen.page, "document.querySelector('#message-banner').textContent"),
              "New message 1 from " + kHostileName + ": " + subject);
  }

  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.what);
    const int page = screen.page;
    // A phone zooms out to show a wider page: the window then grows with it.
    const std::string kFitsTheWidth = "String(window.innerWidth === " + std::to_string(screen.width) +
                                      " && document.documentElement.scrollWidth <= " + std::to_string(screen.width) + ")";

    // The list with the yelling node: its page is one line of the banner.
    Ok(browser_.wait(page, "(() => { const r = document.querySelector('tr[data-node=\"1\"]');"
                           " return r !== null && r.textContent.includes(" + JsonQuote(kLongReason) + "); })()"),
       "the yelling node");
    EXPECT_EQ(Eval(page, "Array.from(document.querySelectorAll('#paging li'))"
                         ".map(l => (l.checkVisibility() ? '' : 'unseen ') + l.textContent).join('|')"),
              "Node 1: " + kHostileName + " is paging - " + kLongReason);
    EXPECT_EQ(Eval(page, kFitsTheWidth), "true") << Eval(page, "document.documentElement.scrollWidth + ' in ' + innerWidth");
    EXPECT_EQ(Axe(page), "") << "the list";

    // Attached: the touch row holds every key the door's help lists.
    Ok(browser_.click(page, "tr[data-node=\"1\"] button"), "attach");
    Ok(browser_.wait(page, std::string(kConsoleShown) + " && " + TerminalHas(kHostileName)), "the door's screen");
    EXPECT_EQ(Eval(page, kFitsTheWidth), "true");
    EXPECT_EQ(Axe(page), "") << "the console";
    // The terminal's screen-reader mode, asked for: the screen as text
    // for the reader, and still nothing axe objects to.
    Ok(browser_.click(page, "#screen-reader"), "screen-reader mode");
    Ok(browser_.wait(page, "document.querySelector('#screen-reader').getAttribute('aria-pressed') === 'true' && "
                           "document.querySelector('#terminal .xterm-accessibility-tree') !== null && "
                           "document.querySelector('#terminal .xterm-accessibility-tree').textContent.includes(" +
                               JsonQuote(kHostileName) + ")"),
       "the terminal's text for a screen reader");
    EXPECT_EQ(Axe(page), "") << "the console in screen-reader mode";
    if (screen.phone) {
      EXPECT_NE(Eval(page, "getComputedStyle(document.querySelector('#sysop-keys')).display"), "none");
      Ok(browser_.click(page, "#sysop-keys button[title^='Enter ']"), "answer");
      CallerSees(caller_, "this is Joe");
      Ok(browser_.click(page, "#sysop-keys button[title^='Alt-K ']"), "Alt-K");
      Ok(browser_.wait(page, TerminalHas("ALT-W - Wipe Screen")), "the help screen");
      const std::string missing = Eval(page,
          "(() => { const keys = new Set(Array.from(document.querySelectorAll('#sysop-keys button'), b => b.textContent));"
          " const listed = (" + std::string(kTerminalText) + ").match(/ALT-[A-Z]/g) || [];"
          " return listed.length + ' listed, missing:' + listed.filter(k => !keys.has('Alt-' + k.slice(4))).join(' '); })()");
      EXPECT_EQ(missing, "12 listed, missing:");
      Ok(browser_.click(page, "#sysop-keys button[title^='Esc ']"), "leave the help");
      // Hang-up asks first; said no, the caller stays on.
      Ok(browser_.eval(page, "window.asked = ''; window.confirm = (q) => { window.asked = q; return false; }"), "confirm");
      Ok(browser_.click(page, "#sysop-keys button[title^='Alt-H ']"), "Alt-H");
      EXPECT_EQ(Eval(page, "window.asked"), "Hang up on the caller on node 1?");
    }
    Ok(browser_.click(page, "#detach"), "back to the list");
    Ok(browser_.wait(page, kListShown), "the list again");

    // The Messages, one message, and the History.
    Ok(browser_.click(page, "#view-messages"), "Messages");
    Ok(browser_.wait(page, "document.querySelectorAll('#message-rows tr').length === 1"), "the messages");
    EXPECT_EQ(Eval(page, "document.querySelector('#view-messages').getAttribute('aria-current')"), "page");
    EXPECT_EQ(Eval(page, kFitsTheWidth), "true");
    EXPECT_EQ(Axe(page), "") << "the messages";
    Ok(browser_.click(page, "#message-rows tr button"), "open it");
    Ok(browser_.wait(page, "!document.querySelector('#message').hidden"), "the message");
    EXPECT_EQ(Eval(page, kFitsTheWidth), "true");
    EXPECT_EQ(Axe(page), "") << "a message";
    Ok(browser_.click(page, "#view-history"), "History");
    Ok(browser_.wait(page, "document.querySelectorAll('#recent-pages tr').length >= 1"), "the history");
    EXPECT_EQ(Eval(page, kFitsTheWidth), "true");
    EXPECT_EQ(Axe(page), "") << "the history";
    // Every outcome that happened has a colour of its own, in the legend
    // and on its bar.
    EXPECT_EQ(Eval(page, "(() => { const swatches = Array.from(document.querySelectorAll('ul.legend li'),"
                         " li => li.style.getPropertyValue('--swatch'));"
                         " const ended = Array.from(document.querySelectorAll('figure'))[3].querySelectorAll('rect');"
                         " const fills = Array.from(ended, r => r.getAttribute('fill'));"
                         " return swatches.length + ' ' + (new Set(swatches).size === swatches.length &&"
                         " swatches.every(c => /^#[0-9a-f]{6}$/.test(c))) + ' ' +"
                         " (fills.join() === swatches.join()); })()"),
              "2 true true");
    // Each chart has a name and its numbers as a table; its labels are
    // drawn big enough to read.
    EXPECT_EQ(Eval(page, "Array.from(document.querySelectorAll('figure')).map(f =>"
                         " (f.querySelector('svg[role=img]').getAttribute('aria-label') === f.querySelector('figcaption').textContent)"
                         " + '/' + (f.querySelectorAll('details tbody tr').length > 0)).join(',')"),
              "true/true,true/true,true/true,true/true,true/true");
    EXPECT_EQ(Eval(page, "String(Math.min(...Array.from(document.querySelectorAll('svg.chart text.label tspan'),"
                         " t => t.getBoundingClientRect().height)) >= 10)"),
              "true");

    // Nothing a caller typed ran.
    EXPECT_EQ(Eval(page, "typeof window.pwned"), "undefined");
    EXPECT_EQ(Eval(page, "String(document.querySelectorAll('main img, main script, main b, #paging *:not(li), #message-banner *:not(button)').length)"), "0");
  }
}

TEST_F(WebAccessE2eTest, AKeyboardAloneAnswersChatsAndDeletesAMessage) {
  LeaveMessage("Call me");
  Page("need help with my modem");
  Yakkaweb web(dir_, system_dir_);
  const int page = browser_.open_page(1280, 800);

  // The login: Tab to the name, type, Tab, type, Enter.
  Ok(browser_.go(page, web.url("/login")), "login page");
  ASSERT_TRUE(TabTo(page, "#user"));
  Ok(browser_.text(page, kWebSysop), "name");
  Ok(browser_.keys(page, {"Tab"}), "to the password");
  Ok(browser_.text(page, kWebPassword), "password");
  Ok(browser_.keys(page, {"Enter"}), "log in");
  Ok(browser_.wait(page, "location.pathname === '/' && document.querySelector('tr[data-node=\"1\"] button') !== null"),
     "the list");

  // Tab reaches the yelling node; Enter attaches and the terminal has the
  // keys: Enter answers, and the chat goes both ways.
  ASSERT_TRUE(TabTo(page, "tr[data-node=\"1\"] button"));
  EXPECT_NE(Eval(page, "document.activeElement.getAttribute('aria-label')").find("node 1, Anna Caller, paging"),
            std::string::npos);
  Ok(browser_.keys(page, {"Enter"}), "attach");
  Ok(browser_.wait(page, std::string(kConsoleShown) + " && " + TerminalHas("Anna Caller") +
                             " && document.activeElement.closest('#terminal') !== null"),
     "the door's screen, focused");
  Ok(browser_.keys(page, {"Enter"}), "answer");
  CallerSees(caller_, "Hello Anna, this is Joe");
  Ok(browser_.text(page, "Typed, not clicked"), "typing");
  Ok(browser_.keys(page, {"Enter"}), "enter");
  CallerSees(caller_, "Typed, not clicked");
  caller_.send("Got it\r");
  Ok(browser_.wait(page, TerminalHas("Got it")), "the caller's answer");

  // Tab stays with the door; Shift-Tab, as the page says, leaves it.
  Ok(browser_.keys(page, {"Tab"}), "Tab");
  EXPECT_EQ(Eval(page, "String(document.activeElement.closest('#terminal') !== null)"), "true");
  EXPECT_EQ(Eval(page, "document.querySelector('#terminal-keys').textContent"), "Shift-Tab leaves the terminal");
  Ok(browser_.keys(page, {"Shift", "Tab"}), "Shift-Tab");
  EXPECT_EQ(Eval(page, "document.activeElement.id"), "detach");
  Ok(browser_.keys(page, {"Enter"}), "back to the list");
  Ok(browser_.wait(page, std::string(kListShown) +
                             " && document.activeElement.matches('tr[data-node=\"1\"] button')"),
     "the list, at the node left");

  // The Messages: open the one message, delete it.
  ASSERT_TRUE(TabTo(page, "#view-messages", true));
  Ok(browser_.keys(page, {"Enter"}), "Messages");
  Ok(browser_.wait(page, "document.querySelector('#message-rows tr button') !== null"), "the messages");
  ASSERT_TRUE(TabTo(page, "#message-rows tr button"));
  Ok(browser_.keys(page, {"Enter"}), "open");
  Ok(browser_.wait(page, "!document.querySelector('#message').hidden && document.activeElement.id === 'message'"),
     "the message, focused");
  EXPECT_NE(Eval(page, "document.querySelector('#message-head').textContent").find("Subject : Call me"),
            std::string::npos);
  Ok(browser_.eval(page, "window.confirm = () => true"), "the confirmation answered");
  ASSERT_TRUE(TabTo(page, "#message-delete"));
  Ok(browser_.keys(page, {"Enter"}), "delete");
  Ok(browser_.wait(page, "document.querySelectorAll('#message-rows tr').length === 0 && "
                         "document.querySelector('#message').hidden"),
     "deleted");
  EXPECT_NE(RunCommand("RA=" + ShellQuote(system_dir_) + " " + ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg"))
                .out.find("(no messages)"),
            std::string::npos);
}

// A list that comes again is not rebuilt: the rows, the banner's line and
// a selection in them stay as they are while nothing changes.
TEST_F(WebAccessE2eTest, TheListIsUpdatedInPlace) {
  Page("need help with my modem");
  Yakkaweb web(dir_, system_dir_);
  const int page = browser_.open_page(1280, 800);
  LogIn(page, web);
  Ok(browser_.wait(page, "document.querySelector('#paging li') !== null"), "the page");
  Ok(browser_.eval(page,
                   "window.changes = []; window.row = document.querySelector('tr[data-node=\"1\"]');"
                   " window.line = document.querySelector('#paging li');"
                   " new MutationObserver(m => m.forEach(r => window.changes.push(r.target.nodeName)))"
                   ".observe(document.querySelector('#paging'), { childList: true, subtree: true, characterData: true });"
                   " const r = document.createRange(); r.selectNodeContents(window.row.children[1]);"
                   " getSelection().addRange(r); 'ok'"),
     "watching");
  // The time cell changes each second: three lists go by.
  Ok(browser_.wait(page, "(() => { const t = document.querySelector('tr[data-node=\"1\"] td:last-child').textContent;"
                         " window.seen = window.seen || new Set(); window.seen.add(t); return window.seen.size >= 3; })()",
                   15000),
     "three lists");
  EXPECT_EQ(Eval(page, "String(document.querySelector('tr[data-node=\"1\"]') === window.row && "
                       "document.querySelector('#paging li') === window.line)"),
            "true");
  EXPECT_EQ(Eval(page, "window.changes.join(',')"), "");
  EXPECT_EQ(Eval(page, "getSelection().toString()"), "Anna Caller");
}

}  // namespace
}  // namespace yakka::test
