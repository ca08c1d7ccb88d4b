// The Messages view of a base larger than a page, in headless Chromium: it
// is read a page at a time, by keyboard, with nothing axe objects to at a
// desktop's and a phone's size; a message stored meanwhile is pushed to
// the page (banner, count, row) and an idle page asks the server nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/browser.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/yakkaweb_process.h"

namespace yakka::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRows = "document.querySelectorAll('#message-rows tr').length";
constexpr const char* kAxeViolations =
    "axe.run(document, { resultTypes: ['violations'] }).then(r => r.violations.map(v => v.id + ' (' + "
    "v.nodes.map(n => n.target.join(' ') + ': ' + n.failureSummary).join('; ') + ')').join('\\n'))";

std::vector<BaseMessageFields> Messages(int count) {
  std::vector<BaseMessageFields> messages;
  for (int n = 1; n <= count; ++n) {
    BaseMessageFields m;
    m.board = 1 + n % 3;
    m.from = "Caller " + std::to_string(n);
    m.to = "Joe Sysop";
    m.subject = "Subject " + std::to_string(n);
    m.text = "Call me back.\r\n";
    messages.push_back(m);
  }
  return messages;
}

class WebMessagesPagesE2eTest : public ::testing::Test {
 protected:
  WebMessagesPagesE2eTest() : system_dir_(dir_.file("ra")) {
    host_.config.message_directory = system_dir_ + "/msgbase";
    fs::create_directories(system_dir_ + "/msgbase");
    fs::create_directories(dir_.file("node"));
    fs::create_directories(dir_.file("run"));
    host_.write(system_dir_, dir_.file("node"));
  }
  void SetUp() override {
    if (!browser_.ready()) GTEST_SKIP() << browser_.why();
  }
  void Ok(const BrowserResult& r, const std::string& what) { ASSERT_TRUE(r.ok) << what << ": " << r.value; }
  std::string Eval(int page, const std::string& js) { return EvalInPage(browser_, page, js); }
  std::string Axe(int page) {
    if (Eval(page, "String(typeof window.axe)") != "object") {
      std::ifstream in(std::string(YAKKA_NODE_MODULES) + "/axe-core/axe.min.js");
      Ok(browser_.eval(page, std::string(std::istreambuf_iterator<char>(in), {}) + "\n;'loaded'"), "axe");
    }
    return Eval(page, kAxeViolations);
  }
  bool TabTo(int page, const std::string& selector) {
    const std::string focused = "document.activeElement.matches(" + JsonQuote(selector) + ")";
    for (int i = 0; i < 500; ++i) {
      if (Eval(page, focused) == "true") return true;
      browser_.keys(page, {"Tab"});
    }
    return false;
  }

  TempDir dir_;
  std::string system_dir_;
  HostSystem host_;
  Browser browser_;
};

TEST_F(WebMessagesPagesE2eTest, ALargeBaseIsReadAPageAtATimeByKeyboardOnDesktopAndPhone) {
  WriteMessageBase(system_dir_ + "/msgbase", Messages(250));
  Yakkaweb web(dir_, system_dir_);
  for (const bool phone : {false, true}) {
    SCOPED_TRACE(phone ? "phone" : "desktop");
    const int page = phone ? browser_.open_phone(390, 844) : browser_.open_page(1280, 800);
    LogInAsSysop(browser_, page, web);
    Ok(browser_.wait(page, "document.querySelector('#view-messages') !== null"), "the views");
    Ok(browser_.click(page, "#view-messages"), "Messages");
    Ok(browser_.wait(page, std::string(kRows) + " === 100"), "the first page");
    // Newest first, and the page says how far it reaches.
    EXPECT_EQ(Eval(page, "document.querySelector('#message-rows tr').dataset.number + ' ' +"
                         " document.querySelector('#message-rows tr:last-child').dataset.number"),
              "250 151");
    EXPECT_EQ(Eval(page, "document.querySelector('#messages-shown').textContent"),
              "Showing the newest 100 of 250 messages");
    EXPECT_EQ(Eval(page, "document.querySelector('#messages-more').textContent"), "Show 100 older messages");
    EXPECT_EQ(Axe(page), "");
    EXPECT_EQ(Eval(page, "String(document.documentElement.scrollWidth <= window.innerWidth)"), "true");

    // Past the last row Tab reaches the button; Enter reads the next page,
    // and the keyboard goes on at its first row.
    ASSERT_TRUE(TabTo(page, "#messages-more"));
    Ok(browser_.keys(page, {"Enter"}), "older");
    Ok(browser_.wait(page, std::string(kRows) + " === 200 && document.activeElement.closest('tr') !== null"),
       "the second page");
    EXPECT_EQ(Eval(page, "document.activeElement.closest('tr').dataset.number"), "150");
    EXPECT_EQ(Eval(page, "document.querySelector('#messages-more').textContent"), "Show 50 older messages");
    ASSERT_TRUE(TabTo(page, "#messages-more"));
    Ok(browser_.keys(page, {"Enter"}), "the rest");
    Ok(browser_.wait(page, std::string(kRows) + " === 250 && document.querySelector('#messages-more').hidden"),
       "the whole base");
    EXPECT_EQ(Eval(page, "document.querySelector('#message-rows tr:last-child').dataset.number"), "1");
    EXPECT_EQ(Eval(page, "document.querySelector('#messages-shown').textContent"), "");
    // The filter is the server's: a page of board 2's messages only.
    Ok(browser_.type(page, "#filter-board", "2"), "board 2");
    Ok(browser_.wait(page, std::string(kRows) + " === 84"), "board 2");
    EXPECT_EQ(Eval(page, "String(Array.from(document.querySelectorAll('#message-rows td:nth-child(2)'))"
                         ".every(td => td.textContent === '2'))"),
              "true");
    EXPECT_EQ(Axe(page), "");
  }
}

TEST_F(WebMessagesPagesE2eTest, AMessageStoredMeanwhileIsPushedAndAnIdlePageAsksNothing) {
  WriteMessageBase(system_dir_ + "/msgbase", Messages(3));
  Yakkaweb web(dir_, system_dir_);
  const int page = browser_.open_page(1280, 800);
  LogInAsSysop(browser_, page, web);
  Ok(browser_.wait(page, "document.querySelector('#new-count').textContent === ' (3 new)'"), "the count, pushed");
  Ok(browser_.click(page, "#view-messages"), "Messages");
  Ok(browser_.wait(page, std::string(kRows) + " === 3"), "the list");

  // Nothing changes: the page reads nothing for longer than the old poll's period.
  Ok(browser_.eval(page, "window.asked = 0; new PerformanceObserver(l => { window.asked += l.getEntries()"
                         ".filter(e => e.name.includes('/api/messages')).length; })"
                         ".observe({ type: 'resource' }); 'ok'"),
     "counting requests");
  std::this_thread::sleep_for(std::chrono::seconds(11));
  EXPECT_EQ(Eval(page, "String(window.asked)"), "0");

  // A fourth message, stored as the door stores one: it comes to the page
  // at once, with its banner and its row on top.
  WriteMessageBase(system_dir_ + "/msgbase", Messages(4));
  Ok(browser_.wait(page, "!document.querySelector('#message-banner').hidden && " + std::string(kRows) + " === 4", 5000),
     "pushed: " + web.log());
  EXPECT_EQ(Eval(page, "document.querySelector('#message-banner').textContent"),
            "New message 4 from Caller 4: Subject 4");
  EXPECT_EQ(Eval(page, "document.querySelector('#message-rows tr').dataset.number"), "4");
  EXPECT_EQ(Eval(page, "document.querySelector('#new-count').textContent"), " (4 new)");
}

}  // namespace
}  // namespace yakka::test
