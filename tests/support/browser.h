// Headless Chromium for the end-to-end tests of the web console, driven
// through puppeteer-core by browser_driver.cjs. Each page opened is a
// browser of its own (its own cookies), so a test can have two sysops.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <initializer_list>
#include <string>

namespace yakka::test {

struct BrowserResult {
  bool ok = false;
  std::string value;  // the result, or the error's text
};

class Browser {
 public:
  Browser();
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // False (with why()) when Chromium or the driver could not start.
  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

  int open_page(int width = 1100, int height = 800);
  // A phone's screen: touch, dense pixels.
  int open_phone(int width = 390, int height = 844);
  // Another tab of the browser of `page`: the same cookies.
  int open_tab(int page);
  // Resizes the page's window, or turns the phone (`phone` as it was opened).
  BrowserResult viewport(int page, int width, int height, bool phone);
  BrowserResult go(int page, const std::string& url);
  BrowserResult eval(int page, const std::string& js);
  // Waits in the page until `js` is true.
  BrowserResult wait(int page, const std::string& js, int timeout_ms = 10000);
  BrowserResult type(int page, const std::string& selector, const std::string& text);
  BrowserResult click(int page, const std::string& selector);
  // Clicks and waits for the page that follows; the result is its URL.
  BrowserResult submit(int page, const std::string& selector);
  BrowserResult focus(int page, const std::string& selector);
  // A key or a chord, in puppeteer's names: {"Alt", "k"}, {"F1"}, {"Escape"}.
  BrowserResult keys(int page, std::initializer_list<const char*> chord);
  // Types text on the keyboard into whatever has the focus.
  BrowserResult text(int page, const std::string& text);
  BrowserResult screenshot(int page, const std::string& path);

  BrowserResult call(const std::string& json, std::chrono::milliseconds timeout);

 private:
  bool read_line(std::string* line, std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int to_driver_ = -1;
  int from_driver_ = -1;
  std::string buffered_;
  std::string profile_;
  bool ready_ = false;
  std::string why_;
};

// A JSON string literal.
std::string JsonQuote(const std::string& text);

}  // namespace yakka::test
