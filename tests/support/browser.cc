/*
 * Drives a Chromium browser for the tests through a Node child process, one line of JSON per
 * request and one line per answer. The constructor starts the driver and waits for its greeting;
 * if that fails, the reason is kept and later requests return it instead of touching the pipes.
 * The page methods build a request and hand it to call(), which writes it and takes the answer
 * from read_line(). Opening a page yields the number that the other page methods take. The
 * destructor ends the driver before it deletes the browser's profile directory.
 */
#include "tests/support/browser.h"

#include "tests/support/child_launch.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace yakka::test {

namespace {

// Answers carry their payload in hex, so text with line breaks still fits on one line. OR-ing 0x20
// folds upper-case digits to lower case: "4F" gives 4 * 16 + 15 = 79, the letter O. A last digit
// without a partner is dropped, and characters are not checked to be hex digits.
std::string FromHex(const std::string& hex) {
  std::string out;
  auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
  }
  return out;
}

}  // namespace

std::string JsonQuote(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative, pass the test for control
    // characters and index kHex out of range.
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

Browser::Browser() {
  const std::string driver = std::string(YAKKA_SOURCE_DIR) + "/tests/support/browser_driver.cjs";
  if (::access("/usr/bin/chromium", X_OK) != 0) {
    why_ = "Chromium is not installed (scripts/setup.sh installs it)";
    return;
  }
  try {
    profile_ = MakeScratchDirectory("yakka-browser");
  } catch (const std::exception& e) {
    why_ = std::string("no scratch directory for the browser: ") + e.what();
    return;
  }
  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of other programs the tests start. A stray copy of the
  // write end would hold the driver's input open after the destructor closes it.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    why_ = "no pipes";
    return;
  }
  pid_ = StartChild({.argv = {"node", driver},
                     .fds = {{0, in[0]}, {1, out[1]}},
                     .env = {{"YAKKA_NODE_MODULES", YAKKA_NODE_MODULES}, {"YAKKA_BROWSER_PROFILE", profile_}}});
  ::close(in[0]);
  ::close(out[1]);
  to_driver_ = in[1];
  from_driver_ = out[0];
  std::string line;
  // On a timeout or end of file the line stays empty, so the reason ends after the colon.
  if (!read_line(&line, std::chrono::seconds(60)) || line != "READY") {
    why_ = "the browser did not start: " + (line.starts_with("ERR ") ? FromHex(line.substr(4)) : line);
    return;
  }
  ready_ = true;
}

Browser::~Browser() {
  if (to_driver_ >= 0) ::close(to_driver_);  // the driver closes Chromium at the end of input
  // Up to 100 waits of 50 ms, about five seconds, for the driver to leave by itself before it is
  // killed. The profile is removed only after the driver has been reaped.
  if (pid_ > 0) {
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      ::usleep(50 * 1000);
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (from_driver_ >= 0) ::close(from_driver_);
  if (!profile_.empty()) {
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(profile_, ec);
  }
}

// The timeout covers the whole line, however many reads it takes. Bytes after the newline stay in
// buffered_ for the next call: "OK 31\nOK" returns "OK 31" and keeps "OK".
bool Browser::read_line(std::string* line, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      *line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{from_driver_, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    char buf[65536];
    ssize_t got = ::read(from_driver_, buf, sizeof buf);
    if (got <= 0) return false;
    buffered_.append(buf, static_cast<size_t>(got));
  }
}

// An answer of "OK 31" becomes {true, "1"}; "ERR " and hex become {false, message}.
BrowserResult Browser::call(const std::string& json, std::chrono::milliseconds timeout) {
  if (!ready_) return {false, why_};
  std::string line = json + "\n";
  if (::write(to_driver_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return {false, "the driver is gone"};
  }
  std::string answer;
  if (!read_line(&answer, timeout)) return {false, "no answer from the browser"};
  if (answer.starts_with("OK ")) return {true, FromHex(answer.substr(3))};
  if (answer.starts_with("ERR ")) return {false, FromHex(answer.substr(4))};
  return {false, "odd answer: " + answer};
}

int Browser::open_page(int width, int height) {
  BrowserResult r = call("{\"op\":\"open\",\"width\":" + std::to_string(width) +
                             ",\"height\":" + std::to_string(height) + "}",
                         std::chrono::seconds(30));
  return r.ok ? std::atoi(r.value.c_str()) : -1;
}

// Leaves the JSON object open for the caller to add fields and the closing brace: PageOp("goto",
// 2) gives {"op":"goto","page":2.
static std::string PageOp(const char* op, int page) {
  return std::string("{\"op\":\"") + op + "\",\"page\":" + std::to_string(page);
}

int Browser::open_phone(int width, int height) {
  BrowserResult r = call("{\"op\":\"open\",\"phone\":true,\"width\":" + std::to_string(width) +
                             ",\"height\":" + std::to_string(height) + "}",
                         std::chrono::seconds(30));
  return r.ok ? std::atoi(r.value.c_str()) : -1;
}

int Browser::open_tab(int page) {
  BrowserResult r = call("{\"op\":\"open\",\"beside\":" + std::to_string(page) + "}", std::chrono::seconds(30));
  return r.ok ? std::atoi(r.value.c_str()) : -1;
}

BrowserResult Browser::viewport(int page, int width, int height, bool phone) {
  return call(PageOp("viewport", page) + ",\"width\":" + std::to_string(width) + ",\"height\":" +
                  std::to_string(height) + (phone ? ",\"phone\":true" : "") + "}",
              std::chrono::seconds(30));
}

BrowserResult Browser::go(int page, const std::string& url) {
  return call(PageOp("goto", page) + ",\"url\":" + JsonQuote(url) + "}", std::chrono::seconds(30));
}
BrowserResult Browser::eval(int page, const std::string& js) {
  return call(PageOp("eval", page) + ",\"js\":" + JsonQuote(js) + "}", std::chrono::seconds(30));
}
// The driver gets timeout_ms as its own limit, and this side waits ten seconds longer, so the
// driver's report of a timeout can arrive first: 5000 there means 15000 here.
BrowserResult Browser::wait(int page, const std::string& js, int timeout_ms) {
  return call(PageOp("wait", page) + ",\"js\":" + JsonQuote(js) + ",\"timeout\":" +
                  std::to_string(timeout_ms) + "}",
              std::chrono::milliseconds(timeout_ms + 10000));
}
BrowserResult Browser::type(int page, const std::string& selector, const std::string& text) {
  return call(PageOp("type", page) + ",\"selector\":" + JsonQuote(selector) + ",\"text\":" +
                  JsonQuote(text) + "}",
              std::chrono::seconds(30));
}
BrowserResult Browser::click(int page, const std::string& selector) {
  return call(PageOp("click", page) + ",\"selector\":" + JsonQuote(selector) + "}", std::chrono::seconds(30));
}
BrowserResult Browser::submit(int page, const std::string& selector) {
  return call(PageOp("submit", page) + ",\"selector\":" + JsonQuote(selector) + "}", std::chrono::seconds(30));
}
BrowserResult Browser::focus(int page, const std::string& selector) {
  return call(PageOp("focus", page) + ",\"selector\":" + JsonQuote(selector) + "}", std::chrono::seconds(30));
}
// The names become one JSON array in the order given, so "Control" and "a" are sent as
// ["Control","a"].
BrowserResult Browser::keys(int page, std::initializer_list<const char*> chord) {
  std::string list;
  for (const char* k : chord) list += (list.empty() ? "" : ",") + JsonQuote(k);
  return call(PageOp("keys", page) + ",\"keys\":[" + list + "]}", std::chrono::seconds(30));
}
BrowserResult Browser::text(int page, const std::string& text) {
  return call(PageOp("text", page) + ",\"text\":" + JsonQuote(text) + "}", std::chrono::seconds(30));
}
BrowserResult Browser::screenshot(int page, const std::string& path) {
  return call(PageOp("screenshot", page) + ",\"path\":" + JsonQuote(path) + "}", std::chrono::seconds(30));
}

}  // namespace yakka::test
