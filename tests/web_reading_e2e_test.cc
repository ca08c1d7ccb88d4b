// The Messages and History views of the web console in headless Chromium:
// the real door run through every outcome (its caller on a pty, the
// sysop's console in tmux) writes the event log and leaves a message;
// yakkaweb, started with the BBS's RA, shows them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/browser.h"
#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/yakkaweb_process.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives both ends of a door run and then the web page. A test sets fields of host_, Door() writes
// them to disk and starts the door on the slave side of caller_'s pty, caller_ types as the
// caller, and send_keys on the returned session types as the sysop. Nothing is shared in memory
// with yakkaweb: it is given the same system directory, so what a door run stored there is what
// browser_ gets to show.
class WebReadingE2eTest : public ::testing::Test {
 protected:
  WebReadingE2eTest() : system_dir_(dir_.file("ra")) {
    // Paging hours cover the whole day, so the outcomes don't depend on the time the test runs.
    // The one "outside hours" page comes from the PAGESTAT.RA file that RefusedWithMessage puts in
    // place.
    host_.config.page_start = "00:00";
    host_.config.page_end = "24:00";
    host_.config.message_directory = system_dir_ + "/msgbase";
    host_.config.yell_seconds = 30;
    // The page limit run sets the caller's page_count to this same number; change the two
    // together.
    host_.config.max_pages = 3;
    host_.baud = 2400;
    host_.caller.attributes = 0;
    fs::create_directories(system_dir_ + "/msgbase");
  }
  // A skip here keeps the test body from running, so without a usable browser no door is started
  // either.
  void SetUp() override {
    if (!browser_.ready()) GTEST_SKIP() << browser_.why();
  }

  // Host files are written anew for each run, so a change to host_ counts only if made before this
  // call. Dropping the text received so far matters as much: an earlier run's "Back to the BBS..."
  // would otherwise satisfy the next CallerSees at once. The caller of Door() owns the session.
  std::unique_ptr<TmuxSession> Door() {
    host_.write(system_dir_, dir_.file("node"));
    caller_.clear_received();
    return StartDoor({.node_dir = dir_.file("node"), .system_dir = system_dir_, .line = caller_.slave_path()});
  }
  // ASSERT in a helper returns from the helper only: the test is marked failed but goes on with
  // its next step. The same holds for Ends and Ok.
  void CallerSees(const std::string& text) { ASSERT_TRUE(CallerSaw(caller_, text)); }
  // Waits for the farewell first, then for the process to be gone, so the next step finds the
  // run's files finished. The caller's side is read between checks because a program writing to a
  // pty that nobody reads can block and never exit.
  void Ends(TmuxSession& door) {
    CallerSees("Back to the BBS...");
    ASSERT_TRUE(WaitUntil([&] { caller_.received(20ms); return !door.running(); }));
  }
  void Ok(const BrowserResult& r, const std::string& what) { ASSERT_TRUE(r.ok) << what << ": " << r.value; }
  std::string Eval(int page, const std::string& js) { return EvalInPage(browser_, page, js); }
  void LogIn(int page, const Yakkaweb& web) { LogInAsSysop(browser_, page, web); }

  // One run of the door for each way a page ends.
  void PageThroughEveryOutcome() {
    {  // answered: the sysop presses a key, then ends the chat
      // Each run has its own block, so one session object is destroyed before the next is created
      // on the same pty and node directory.
      auto door = Door();
      CallerSees("Yelling Joe");
      // Both screens are awaited before a key is sent, so that the key meets a door that is
      // already yelling and not one still starting.
      ASSERT_TRUE(SysopSaw(*door, "Bleep!"));
      door->send_keys("Space");
      CallerSees("this is Joe speaking");
      // Escape ends the chat here because the page was answered first; sent while the door still
      // yells, as in the aborted run below, it gives a different outcome.
      door->send_keys("Escape");
      Ends(*door);
    }
    {  // no response: the caller gives up
      auto door = Door();
      CallerSees("Yelling Joe");
      caller_.send("x");
      CallerSees("Leave a message to Joe Sysop (");
      // The offer to leave a message is declined here and at the page limit, which keeps the
      // history at one message left, the one from RefusedWithMessage.
      caller_.send("n");
      Ends(*door);
    }
    {  // aborted by the sysop
      auto door = Door();
      CallerSees("Yelling Joe");
      ASSERT_TRUE(SysopSaw(*door, "Bleep!"));
      door->send_keys("Escape");
      CallerSees("Press a key to continue...");
      caller_.send("k");
      Ends(*door);
    }
    {  // the page limit
      // Equal to max_pages, so the door offers a message without yelling. It has to be set before
      // Door(), which writes it out, and goes back to 0 below so that later runs aren't refused
      // for the same reason.
      host_.caller.page_count = 3;
      auto door = Door();
      CallerSees("Leave Joe a message (");
      caller_.send("n");
      Ends(*door);
      host_.caller.page_count = 0;
    }
    {  // ignored
      // The name is the one the caller's messages carry, "Anna Caller". The file is removed after
      // the run, or the caller would be ignored in the following ones too.
      dir_.write("ra/YAKKA.IGN", "Anna Caller\r\n");
      auto door = Door();
      CallerSees("Press a key to continue...");
      caller_.send("k");
      Ends(*door);
      fs::remove(dir_.file("ra/YAKKA.IGN"));
    }
  }

  // Paging is off: the caller is refused and leaves a message.
  void RefusedWithMessage(const std::string& subject, const std::string& text) {
    dir_.write("ra/PAGESTAT.RA", BuildPageStat(2));
    auto door = Door();
    // The prompts are awaited one by one, so each answer goes to the question it is meant for.
    CallerSees("Leave a message to Joe Sysop (");
    caller_.send("y");
    CallerSees("Subject : ");
    caller_.send(subject + "\r");
    CallerSees("01> ");
    caller_.send(text + "\r");
    CallerSees("02> ");
    // An empty second line ends the text and brings up the menu, where S stores the message.
    caller_.send("\r");
    CallerSees("uit : ");
    caller_.send("S");
    Ends(*door);
    // Paging is on again for whichever run comes next.
    fs::remove(dir_.file("ra/PAGESTAT.RA"));
  }

  // The order of the members matters: system_dir_ is built from dir_, so dir_ must come first.
  // Being first it is also destroyed last, after the pty and the browser.
  TempDir dir_;
  std::string system_dir_;
  HostSystem host_;
  PtyCaller caller_;
  Browser browser_;
};

// Takes one message through its whole life: announced, listed, filtered, exported, opened, marked
// and deleted. The subject and text contain markup on purpose, and at each stage it must come out
// as the characters typed.
TEST_F(WebReadingE2eTest, NewMessageIsAnnouncedReadMarkedAndDeletedAsText) {
  Yakkaweb web(dir_, system_dir_);
  const int page = browser_.open_page();
  LogIn(page, web);
  Ok(browser_.wait(page, "document.querySelector('#view-messages') !== null"), "the views");

  // The page is open when the message comes: it is announced.
  RefusedWithMessage("<b>Hi</b> & bye", "Gr\x81\xe1" "e <img src=x onerror=alert(1)>");
  Ok(browser_.wait(page, "!document.querySelector('#message-banner').hidden", 20000), "the banner: " + web.log());
  EXPECT_EQ(Eval(page, "document.querySelector('#message-banner').textContent"),
            "New message 1 from Anna Caller: <b>Hi</b> & bye");
  EXPECT_EQ(Eval(page, "document.querySelector('#new-count').textContent"), " (1 new)");

  Ok(browser_.click(page, "#view-messages"), "Messages");
  Ok(browser_.wait(page, "document.querySelectorAll('#message-rows tr').length === 1"), "the list");
  // The row's cells run together: number 1 and board 1 give "11", then the third cell, the names,
  // the subject and the state. The third cell is read back from the page itself, so its content is
  // not tested here.
  EXPECT_EQ(Eval(page, "document.querySelector('#message-rows tr').textContent"),
            "11" + std::string(Eval(page, "document.querySelector('#message-rows td:nth-child(3)').textContent")) +
                "Anna CallerJoe Sysop<b>Hi</b> & byenew");
  // Filtered, the list and its mbox export hold the same messages.
  const std::string rows = "document.querySelectorAll('#message-rows tr').length";
  // The link's address is read each time the script runs, so the export follows whatever filter is
  // set at that moment.
  const std::string exported = "fetch(document.querySelector('#messages-export').href).then(r => r.text())";
  // Setting a field's value from a script fires no event, so the input event is sent by hand for
  // the page to notice the emptied filter. It bubbles, so a listener on a parent element hears it
  // too.
  auto clear = [&](const char* id) {
    Eval(page, std::string("(() => { const e = document.querySelector('") + id +
                   "'); e.value = ''; e.dispatchEvent(new Event('input', {bubbles: true})); return 1; })()");
  };
  Ok(browser_.type(page, "#filter-search", "NOBODY"), "search");
  Ok(browser_.wait(page, rows + " === 0 && !document.querySelector('#no-messages').hidden"), "none found");
  EXPECT_EQ(Eval(page, exported), "");
  clear("#filter-search");
  // Lower case on purpose: it has to find "Anna Caller", so the search ignores case.
  Ok(browser_.type(page, "#filter-search", "anna"), "search");
  Ok(browser_.click(page, "#filter-new"), "new only");
  Ok(browser_.wait(page, rows + " === 1"), "found");
  const std::string mbox = Eval(page, exported);
  // The space in the sender's name becomes an underscore in the mbox separator line, where a space
  // ends the sender field.
  EXPECT_TRUE(mbox.starts_with("From Anna_Caller ")) << mbox;
  EXPECT_NE(mbox.find("Subject: <b>Hi</b> & bye\n"), std::string::npos) << mbox;
  // The message is on board 1, so this empties the list although the search and "new only" still
  // match.
  Ok(browser_.type(page, "#filter-board", "2"), "another board");
  Ok(browser_.wait(page, rows + " === 0"), "not on board 2");
  clear("#filter-board");
  clear("#filter-search");
  // A second click on the same box switches "new only" off again.
  Ok(browser_.click(page, "#filter-new"), "received ones too");
  Ok(browser_.wait(page, rows + " === 1"), "every board");
  Ok(browser_.click(page, "#message-rows tr"), "open it");
  Ok(browser_.wait(page, "!document.querySelector('#message').hidden"), "the message");
  // The caller typed the bytes 0x81 and 0xE1, which the page must show as ü and ß. The last line
  // is added by the door, not typed.
  EXPECT_EQ(Eval(page, "document.querySelector('#message-text').textContent"),
            "Grüße <img src=x onerror=alert(1)>\n\n--- YAKKA V3.10");
  // No element may have been made from the message: the count covers the open message and the
  // list.
  EXPECT_EQ(Eval(page, "String(document.querySelectorAll('#message img, #message b, #messages b').length)"), "0");

  Ok(browser_.click(page, "#message-mark"), "mark");
  Ok(browser_.wait(page, "document.querySelector('#message-rows tr td:last-child').textContent === 'received'"),
     "marked");
  // yakkamsg reads the base itself, which shows that the mark was stored and not just drawn on the
  // page.
  EXPECT_NE(RunCommand("RA=" + ShellQuote(system_dir_) + " " + ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg"))
                .out.find("[received]"),
            std::string::npos);
  // The page's confirmation is answered in advance, as no one is there to press a button in a
  // dialog. This must come before the click on delete.
  Ok(browser_.eval(page, "window.confirm = () => true"), "confirm");
  Ok(browser_.click(page, "#message-delete"), "delete");
  Ok(browser_.wait(page, "document.querySelectorAll('#message-rows tr').length === 0"), "deleted");
  EXPECT_NE(RunCommand("RA=" + ShellQuote(system_dir_) + " " + ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg"))
                .out.find("(no messages)"),
            std::string::npos);

  // Without a session the API gives nothing away, and a POST from another
  // origin is refused before it is looked at.
  const CommandResult anonymous = RunCommand("curl -s " + ShellQuote(web.url("/api/messages")));
  EXPECT_EQ(anonymous.out, "{\"error\":\"Log in again.\"}");
  const CommandResult foreign = RunCommand("curl -s -o /dev/null -w '%{http_code}' -X POST -H 'Origin: http://evil.example' " +
                                           ShellQuote(web.url("/api/messages/1/delete")));
  EXPECT_EQ(foreign.out, "403");
}

TEST_F(WebReadingE2eTest, SeveralMessagesTickedAreMarkedAndDeletedAtOnce) {
  // Three full door runs into an empty base, giving messages 1, 2 and 3, all before yakkaweb
  // starts.
  for (const char* subject : {"first", "second", "third"}) RefusedWithMessage(subject, "Call me back");
  Yakkaweb web(dir_, system_dir_);
  const int page = browser_.open_page();
  LogIn(page, web);
  Ok(browser_.wait(page, "document.querySelector('#view-messages') !== null"), "the views");
  Ok(browser_.click(page, "#view-messages"), "Messages");
  // Joins the last cell of each row from top to bottom, so one string comparison checks the state
  // of the whole list.
  const std::string states =
      "Array.from(document.querySelectorAll('#message-rows tr')).map(r => r.lastChild.textContent).join(',')";
  Ok(browser_.wait(page, states + " === 'new,new,new'"), "three new");
  // Ticking a box leaves the message closed; the others stay as they are.
  Ok(browser_.click(page, "tr[data-number=\"1\"] input.select"), "tick 1");
  Ok(browser_.click(page, "tr[data-number=\"3\"] input.select"), "tick 3");
  // A click elsewhere on a row opens its message, so this checks that the box keeps its click to
  // itself.
  EXPECT_EQ(Eval(page, "String(document.querySelector('#message').hidden)"), "true");
  Ok(browser_.click(page, "#mark-selected"), "mark");
  Ok(browser_.wait(page, states + " === 'received,new,received'"), "1 and 3 received");
  // Only the ticked messages the filter shows are acted on.
  Ok(browser_.type(page, "#filter-search", "third"), "search");
  Ok(browser_.wait(page, "document.querySelectorAll('#message-rows tr').length === 1"), "only the third");
  Ok(browser_.eval(page, "window.confirm = () => true"), "confirm");
  // Messages 1 and 3 are still ticked from before, but the search shows only 3, so 3 goes and 1
  // stays.
  Ok(browser_.click(page, "#delete-selected"), "delete");
  Ok(browser_.wait(page, "document.querySelectorAll('#message-rows tr').length === 0"), "the third deleted");
  // The empty list proves little about the others, because the search for "third" hides them as
  // well. The base itself is asked what is left.
  const CommandResult left =
      RunCommand("RA=" + ShellQuote(system_dir_) + " " + ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg"));
  EXPECT_NE(left.out.find("first"), std::string::npos) << left.out;
  EXPECT_NE(left.out.find("second"), std::string::npos) << left.out;
  EXPECT_EQ(left.out.find("third"), std::string::npos) << left.out;
}

TEST_F(WebReadingE2eTest, HistoryShowsTodaysPagesWithTheirOutcomesOnDesktopAndPhone) {
  PageThroughEveryOutcome();
  // Runs last, so it is the sixth page and the newest one, and comes first in the list of recent
  // pages.
  RefusedWithMessage("Call me", "Please.");
  // The same summary as text, from the page records the doors kept.
  const CommandResult text =
      RunCommand("RA=" + ShellQuote(system_dir_) + " " + ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg") + " --history");
  EXPECT_EQ(text.status, 0) << text.out;
  // Label, count and the first mark of the bar are matched as one piece, so a count of 10 or a
  // count beside the wrong label fails.
  for (const char* row : {"  answered                   1 #", "  no response                1 #",
                          "  aborted                    1 #", "  outside hours              1 #",
                          "  page limit                 1 #", "  ignored                    1 #",
                          "ra/YAKKAPG.DB", "Pages: 6, messages left: 1"})
    EXPECT_NE(text.out.find(row), std::string::npos) << row << " in\n" << text.out;

  Yakkaweb web(dir_, system_dir_);
  for (const auto& [width, height] : {std::pair{1100, 800}, std::pair{390, 844}}) {
    SCOPED_TRACE(width);
    const int page = browser_.open_page(width, height);
    LogIn(page, web);
    Ok(browser_.wait(page, "document.querySelector('#view-history') !== null"), "the views");
    Ok(browser_.click(page, "#view-history"), "History");
    // Five runs from PageThroughEveryOutcome and the refused one make six.
    Ok(browser_.wait(page, "document.querySelectorAll('#recent-pages tr').length === 6"), "the last pages");
    EXPECT_EQ(Eval(page, "Array.from(document.querySelectorAll('ul.legend li')).map(l => l.textContent).join(', ')"),
              "answered: 1, no response: 1, aborted: 1, outside hours: 1, page limit: 1, ignored: 1");
    // Newest first, the reverse of the order the doors ran in. The minutes of the chat are cut out
    // since they can vary, and the cells are joined with a bar because one of them contains a
    // comma.
    EXPECT_EQ(Eval(page, "Array.from(document.querySelectorAll('#recent-pages td:nth-child(4)'))"
                         ".map(c => c.textContent.replace(/ \\(\\d+ min\\)/, '')).join('|')"),
              "outside hours, left a message|ignored|page limit|aborted|no response|answered");
    // Today's bar holds the six pages, one of each outcome.
    EXPECT_EQ(Eval(page, "(() => { const bars = document.querySelector('figure svg').querySelectorAll('rect title');"
                         " return Array.from(bars).map(t => t.textContent.replace(/^.*: /, '')).join(','); })()"),
              "1,1,1,1,1,1");
    // Everything from the first parenthesis on is cut off, which leaves the space after "chat" in
    // the expected text.
    EXPECT_EQ(Eval(page, "document.querySelector('#history p.summary').textContent.replace(/\\(.*/, '')"),
              "6 pages, 1 message left, 1 chat ");
    // Every chart's labels side by side without touching, and each page's
    // time on one line.
    EXPECT_EQ(Eval(page, "(() => { const bad = [];"
                         " for (const svg of document.querySelectorAll('svg.chart')) {"
                         "  const boxes = Array.from(svg.querySelectorAll('text.label')).map(t => t.getBoundingClientRect());"
                         "  for (let i = 1; i < boxes.length; ++i)"
                         "   if (boxes[i].left < boxes[i - 1].right) bad.push(svg.parentNode.firstChild.textContent + ' ' + i);"
                         " } return bad.join('|'); })()"),
              "");
    // A range over a cell's text has one rectangle for each line it is laid out on, so a time that
    // wrapped would count 2.
    EXPECT_EQ(Eval(page, "Array.from(document.querySelectorAll('#recent-pages td:first-child')).map(td => {"
                         " const r = document.createRange(); r.selectNodeContents(td); return r.getClientRects().length;"
                         " }).join(',')"),
              "1,1,1,1,1,1");
    // Nothing wider than the screen on a phone.
    EXPECT_EQ(Eval(page, "String(document.documentElement.scrollWidth <= window.innerWidth)"), "true");
    // A range of both ends, picked above the charts, reaches the server whole.
    Eval(page, "(() => { const day = (d) => new Date(d - new Date().getTimezoneOffset() * 60000).toISOString().slice(0, 10);"
               " document.querySelector('#history-since').value = day(Date.now() - 40 * 86400000);"
               " document.querySelector('#history-until').value = day(Date.now());"
               " document.querySelector('#recent-pages').remove(); return 1; })()");
    // The dates put in above are local days: toISOString gives UTC, so the zone's offset is taken
    // off first. At two hours ahead of UTC the offset is -120 minutes, and two hours are added.
    Ok(browser_.click(page, "#history-range button"), "Show");
    // The old table was removed by the script above, so these six rows can only come from a fresh
    // answer; otherwise the wait would be over before the request was made.
    Ok(browser_.wait(page, "document.querySelectorAll('#recent-pages tr').length === 6"), "the range's pages");
    EXPECT_EQ(Eval(page, "String(document.querySelector('#history-error').hidden)"), "true");
    // Only the 1100 pixel round takes pictures, so the phone round doesn't overwrite them.
    if (width > 1000) {  // the guide's pictures of both views
      Ok(browser_.screenshot(page, Artefact("web-history.png")), "screenshot");
      Ok(browser_.click(page, "#view-messages"), "Messages");
      Ok(browser_.wait(page, "document.querySelectorAll('#message-rows tr').length === 1"), "the list");
      Ok(browser_.click(page, "#message-rows tr"), "open it");
      Ok(browser_.wait(page, "!document.querySelector('#message').hidden"), "the message");
      Ok(browser_.screenshot(page, Artefact("web-messages.png")), "screenshot");
    }
  }
}

}  // namespace
}  // namespace yakka::test
