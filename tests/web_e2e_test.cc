// The web console as a sysop uses it: yakkaweb and headless Chromium, a
// door started without a terminal with its caller on a pty.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/door_harness.h"
#include "tests/support/door_launcher.h"
#include "tests/support/tmux_session.h"
#include "tests/support/browser.h"
#include "tests/support/console_page.h"
#include "tests/support/process.h"
#include "tests/support/stdio_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/utf8_characters.h"

namespace yakka::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif


using namespace std::chrono_literals;

constexpr const char* kSysop = "jay";
constexpr const char* kPassword = "page-me-anytime";

// A program started in the background, ended with SIGTERM at the end.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& workdir, const std::string& stdin_file = "/dev/null") {
    // No terminal of its own, as from a BBS daemon.
    pid_ = StartChild({.argv = argv,
                       .dir = workdir,
                       .files = {{0, stdin_file}, {1, "/dev/null"}, {2, "/dev/null"}},
                       .new_session = true,
                       .env = env});
  }
  ~Background() { stop(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0) return false;
    return ::waitpid(pid_, nullptr, WNOHANG) == 0;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) ::usleep(20000);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// yakkaweb on a free port of its choosing, with one sysop account.
class WebConsole {
 public:
  explicit WebConsole(const std::string& run_dir, const std::vector<std::string>& extra_args = {}) {
    const std::string web = std::string(YAKKA_BIN_DIR) + "/yakkaweb";
    dir_.write("password", std::string(kPassword) + "\n");
    CommandResult made = RunCommand(ShellQuote(web) + " --add-user " + kSysop + " --accounts " +
                                    ShellQuote(dir_.file("accounts")) + " < " +
                                    ShellQuote(dir_.file("password")));
    EXPECT_EQ(made.status, 0) << made.out;
    std::vector<std::string> argv{web, "--listen", "127.0.0.1:0", "--accounts", dir_.file("accounts"),
                                  "--log", dir_.file("web.log")};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    process_ = std::make_unique<Background>(argv,
        std::map<std::string, std::string>{{"YAKKA_RUN", run_dir}}, dir_.path());
    WaitUntil([&] { return log().find("Web listening on ") != std::string::npos; });
    const std::string text = log();
    const size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 10);
    if (text.find("Web listening on https://") != std::string::npos) scheme_ = "https";
  }

  int port() const { return port_; }
  // `yakkaweb --add-user` again, as the sysop changes the password.
  void change_password(const std::string& password) {
    const std::string web = std::string(YAKKA_BIN_DIR) + "/yakkaweb";
    dir_.write("password", password + "\n");
    CommandResult made = RunCommand(ShellQuote(web) + " --add-user " + kSysop + " --accounts " +
                                    ShellQuote(dir_.file("accounts")) + " < " + ShellQuote(dir_.file("password")));
    EXPECT_EQ(made.status, 0) << made.out;
  }
  void stop() { process_->stop(); }
  pid_t pid() const { return process_->pid(); }
  bool running() const { return process_->running(); }
  std::string log_path() const { return dir_.file("web.log"); }
  std::string url(const std::string& path = "/") const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string log() const { return dir_.exists("web.log") ? dir_.read("web.log") : ""; }
  bool logged(const std::string& text) const {
    return WaitUntil([&] { return log().find(text) != std::string::npos; }, 5s);
  }

 private:
  TempDir dir_;
  std::unique_ptr<Background> process_;
  int port_ = 0;
  std::string scheme_ = "http";
};

// Another site's page: a plain HTTP server on a free port of this machine
// that answers every request with an empty page.
class ForeignPage {
 public:
  ForeignPage() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no port for the foreign page";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ForeignPage() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

 private:
  void serve() {
    for (;;) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      char buf[4096];
      // A connection closed unasked gets no answer.
      if (::read(fd, buf, sizeof buf) <= 0) {
        ::close(fd);
        continue;
      }
      const std::string body = "<!DOCTYPE html><html><body>another site</body></html>";
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      // A browser that has gone needs no answer.
      [[maybe_unused]] const ssize_t sent = ::write(fd, reply.data(), reply.size());
      ::close(fd);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Opens a WebSocket to `url` from the page's origin: "open" once the
// server speaks on it, "session ended" when it is closed for want of a
// session, or "refused".
std::string WebSocketProbe(const std::string& url) {
  return "new Promise(r => { const w = new WebSocket(" + JsonQuote(url) + "); "
         "w.onmessage = () => { w.close(); r('open'); }; "
         "w.onclose = (e) => r(e.code === 4001 ? 'session ended' : 'refused'); })";
}

class WebE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!browser_.ready()) GTEST_SKIP() << browser_.why();
  }

  // Logs in on `page`; the URL the login leads to.
  std::string LogIn(int page, WebConsole& web, const std::string& password = kPassword) {
    EXPECT_TRUE(browser_.go(page, web.url("/login")).ok);
    EXPECT_TRUE(browser_.type(page, "#user", kSysop).ok);
    EXPECT_TRUE(browser_.type(page, "#password", password).ok);
    BrowserResult r = browser_.submit(page, "#login");
    EXPECT_TRUE(r.ok) << r.value;
    return r.value;
  }

  void Expect(const BrowserResult& r, const std::string& what) { EXPECT_TRUE(r.ok) << what << ": " << r.value; }

  // A new page logged in, with node 1's chat opened from the list; the
  // page in `page`.
  void OpenTheChat(WebConsole& web, int* page) {
    *page = browser_.open_page();
    ASSERT_EQ(LogIn(*page, web), web.url("/"));
    Expect(browser_.wait(*page, ListRowHas(1, "chat")), "the chat in the list");
    ASSERT_TRUE(browser_.click(*page, "tr[data-node=\"1\"]").ok);
  }

  TempDir run_dir_;
  Browser browser_;
};

TEST_F(WebE2eTest, NothingWithoutALoginAndWrongPasswordsAreRefusedAndSlowed) {
  WebConsole web(run_dir_.path());
  ASSERT_GT(web.port(), 0) << web.log();
  int page = browser_.open_page();

  // The page itself leads to the login.
  ASSERT_TRUE(browser_.go(page, web.url("/")).ok);
  EXPECT_EQ(browser_.eval(page, "location.pathname").value, "/login");
  EXPECT_EQ(browser_.eval(page, "document.querySelector('#door-rows') === null").value, "true");
  // So do its script and the terminal's.
  EXPECT_EQ(browser_.eval(page, "fetch('/yakkaweb.js', {redirect: 'manual'}).then(r => r.type)").value,
            "opaqueredirect");
  // And no WebSocket without a session.
  EXPECT_EQ(browser_.eval(page, WebSocketProbe("ws://127.0.0.1:" + std::to_string(web.port()) + "/ws")).value,
            "session ended");

  // A wrong password: told so, and no way in.
  LogIn(page, web, "not-the-password");
  EXPECT_EQ(browser_.eval(page, "document.querySelector('#notice').textContent").value,
            "Wrong name or password.");
  // Straight after a failure even the right password waits its turn.
  EXPECT_EQ(browser_.eval(page,
                          "fetch('/login', {method: 'POST', redirect: 'manual', body: new URLSearchParams("
                          "{user: 'jay', password: " + JsonQuote(kPassword) + "})}).then(r => r.status)")
                .value,
            "429");
  ASSERT_TRUE(browser_.go(page, web.url("/")).ok);
  EXPECT_EQ(browser_.eval(page, "location.pathname").value, "/login");
  EXPECT_EQ(browser_.eval(page, "document.cookie").value, "");

  // Once the wait is over the right password gets in; the session cookie
  // is out of the page's scripts' reach.
  std::this_thread::sleep_for(2100ms);
  EXPECT_EQ(LogIn(page, web), web.url("/"));
  Expect(browser_.wait(page, "document.querySelector('#connection').textContent === 'Connected'"),
         "connected");
  EXPECT_EQ(browser_.eval(page, "document.cookie").value, "");

  // Logging out ends the session for good, and the console of the page
  // that is open in it.
  Expect(browser_.eval(page, "fetch('/logout', {method: 'POST', redirect: 'manual'}).then(r => r.type)"), "logout");
  Expect(browser_.wait(page, "location.pathname === '/login' && "
                             "document.querySelector('#notice').textContent.includes('session has ended')"),
         "the console closed and the page at the login");
  ASSERT_TRUE(browser_.go(page, web.url("/")).ok);
  EXPECT_EQ(browser_.eval(page, "location.pathname").value, "/login");

  for (const char* line : {"GET / 303 no session", "WebSocket /ws 101 no session: closed",
                           "POST /login 401 login of jay failed", "POST /login 303 login of jay",
                           "WebSocket /ws 101 user jay", "POST /logout 303 logged out"}) {
    EXPECT_TRUE(web.logged(line)) << line << "\n" << web.log();
  }
}

TEST_F(WebE2eTest, AWebSocketFromAnotherOriginIsRefusedEvenWithTheCookie) {
  WebConsole web(run_dir_.path());
  ForeignPage other;  // another site's page on another port
  int page = browser_.open_page();
  ASSERT_EQ(LogIn(page, web), web.url("/"));
  const std::string ws = "ws://127.0.0.1:" + std::to_string(web.port()) + "/ws";
  EXPECT_EQ(browser_.eval(page, WebSocketProbe(ws)).value, "open");

  // The cookie goes with it (ports do not separate cookies), so the
  // Origin is all that tells the two pages apart.
  ASSERT_TRUE(browser_.go(page, other.url()).ok);
  EXPECT_EQ(browser_.eval(page, WebSocketProbe(ws)).value, "refused");
  EXPECT_TRUE(web.logged("WebSocket /ws 403 foreign origin http://127.0.0.1:" + std::to_string(other.port())))
      << web.log();
}

// What came back on one raw connection: the answers' status lines and
// headers, and whether the server closed it.
struct RawAnswers {
  std::vector<std::string> status_lines;
  std::vector<std::string> heads;
  std::string bytes;
  bool closed = false;
};

// Sends `request` as it is and reads until `answers` whole answers came
// (and with `until_closed` the server closed the connection), or 20 s
// passed. Answers to HEAD have no body.
RawAnswers RawExchange(int port, const std::string& request, size_t answers = 1, bool until_closed = false) {
  const bool head_request = request.starts_with("HEAD ");
  RawAnswers got;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return got;
  }
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  auto complete = [&] {
    size_t at = 0;
    size_t count = 0;
    got.status_lines.clear();
    got.heads.clear();
    while (count < answers) {
      size_t head_end = got.bytes.find("\r\n\r\n", at);
      if (head_end == std::string::npos) return false;
      std::string head = got.bytes.substr(at, head_end - at);
      size_t length = 0;
      std::string lower;
      for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (size_t cl = lower.find("content-length: "); cl != std::string::npos) {
        length = std::strtoul(lower.c_str() + cl + 16, nullptr, 10);
      }
      if (head.starts_with("HTTP/1.1 101") || head_request) length = 0;
      got.status_lines.push_back(head.substr(0, head.find("\r\n")));
      got.heads.push_back(head);
      at = head_end + 4 + length;
      if (at > got.bytes.size()) return false;
      ++count;
    }
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      got.closed = true;
      break;
    }
    got.bytes.append(buf, static_cast<size_t>(n));
    if (complete() && !until_closed) break;
  }
  complete();
  ::close(fd);
  return got;
}

// HTTP as an attacker speaks it: each request gets exactly one answer,
// with the security headers, and one log line; a request whose framing
// is in doubt is refused at once and its connection ends.
TEST(WebHttpE2eTest, EveryRequestGetsOneStrictAnswerAndALogLine) {
  TempDir run_dir;
  WebConsole web(run_dir.path());
  ASSERT_GT(web.port(), 0) << web.log();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(web.port()) + "\r\n";
  const std::string origin = "Origin: http://127.0.0.1:" + std::to_string(web.port()) + "\r\n";
  const std::string wrong_login = "POST /login HTTP/1.1\r\n" + host + origin +
                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                  "Content-Length: 25\r\n\r\nuser=jay&password=wrong12";
  struct Case {
    const char* what;
    std::string request;
    std::vector<std::string> statuses;
    bool closed;
    std::vector<std::string> log_lines;
  } cases[] = {
      {"PUT", "PUT / HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 405"}, false, {" PUT / 405"}},
      {"DELETE", "DELETE /login HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 405"}, false, {" DELETE /login 405"}},
      {"OPTIONS", "OPTIONS /login HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 405"}, false, {" OPTIONS /login 405"}},
      {"PATCH", "PATCH /login HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 405"}, false, {" PATCH /login 405"}},
      {"a form PUT to /login", "PUT /login HTTP/1.1\r\n" + host + origin + "Content-Length: 25\r\n\r\nuser=jay&password=wrong12",
       {"HTTP/1.1 405"}, true, {" PUT /login 405"}},
      {"GET /logout", "GET /logout HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 405"}, false, {" GET /logout 405"}},
      {"HEAD", "HEAD /yakkaweb.css HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 200"}, false, {" HEAD /yakkaweb.css 200"}},
      {"favicon", "GET /favicon.ico HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 200"}, false, {" GET /favicon.ico 200"}},
      {"a pipelined GET after a failed login", wrong_login + "GET /login HTTP/1.1\r\n" + host + "\r\n",
       {"HTTP/1.1 401", "HTTP/1.1 200"}, false, {" POST /login 401 login of jay failed", " GET /login 200"}},
      {"two pipelined GETs", "GET /login HTTP/1.1\r\n" + host + "\r\nGET /nothing HTTP/1.1\r\n" + host + "\r\n",
       {"HTTP/1.1 200", "HTTP/1.1 404"}, false, {" GET /nothing 404"}},
      {"two lengths", "POST /login HTTP/1.1\r\n" + host + origin + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nuser=x",
       {"HTTP/1.1 400"}, true, {" POST /login 400 bad length"}},
      {"a negative length", "POST /login HTTP/1.1\r\n" + host + origin + "Content-Length: -1\r\n\r\n",
       {"HTTP/1.1 400"}, true, {" POST /login 400 bad length -1"}},
      {"chunked", "POST /login HTTP/1.1\r\n" + host + origin + "Transfer-Encoding: chunked\r\n\r\n5\r\nuser=\r\n0\r\n\r\n",
       {"HTTP/1.1 400"}, true, {" POST /login 400 transfer coding chunked"}},
      {"an unknown coding", "POST /login HTTP/1.1\r\n" + host + origin + "Transfer-Encoding: xchunked\r\n\r\n",
       {"HTTP/1.1 400"}, true, {" POST /login 400 transfer coding xchunked"}},
      {"a body too long", "POST /login HTTP/1.1\r\n" + host + origin + "Content-Length: 5000\r\n\r\n",
       {"HTTP/1.1 413"}, true, {" POST /login 413"}},
      {"a 20 KB header", "GET /login HTTP/1.1\r\n" + host + "Cookie: " + std::string(20000, 'a') + "\r\n\r\n",
       {"HTTP/1.1 431"}, true, {" GET /login 431"}},
      {"a 5000-byte path", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
       {"HTTP/1.1 414"}, true, {" 414"}},
      // Past the library's own room for a head. A path cut before its
      // version is answered as HTTP/1.0.
      {"a 100 KB header", "GET /yakkaweb.css HTTP/1.1\r\n" + host + "Cookie: " + std::string(100000, 'a') + "\r\n\r\n",
       {"HTTP/1.1 431"}, true, {" GET /yakkaweb.css 431"}},
      {"a 70,000-byte path", "GET /x" + std::string(70000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
       {"HTTP/1.0 414"}, true, {" GET /xaaaa"}},
      // Request lines the library does not take as HTTP.
      {"an unknown method", "FOO / HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 405"}, true, {" FOO / 405"}},
      {"an unknown method after a GET", "GET /login HTTP/1.1\r\n" + host + "\r\nBREW /pot HTTP/1.1\r\n" + host + "\r\n",
       {"HTTP/1.1 200", "HTTP/1.1 405"}, true, {" BREW /pot 405"}},
      {"CONNECT", "CONNECT 127.0.0.1:22 HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 405"}, true,
       {" CONNECT 127.0.0.1:22 405"}},
      {"no HTTP at all", "\x16\x03\x01\x02hello\r\n\r\n", {"HTTP/1.1 400"}, true, {" - - 400 not a request"}},
      // The library's own refusal of a broken escape still carries the headers.
      {"a broken escape", "GET /%zz HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.0 403"}, true, {}},
      {"another name that resolves here", "GET /login HTTP/1.1\r\nHost: evil.example:" + std::to_string(web.port()) + "\r\n\r\n",
       {"HTTP/1.1 403"}, false, {" GET /login 403 foreign host evil.example"}},
      {"a login under another name", "POST /login HTTP/1.1\r\nHost: evil.example:" + std::to_string(web.port()) +
           "\r\nOrigin: http://evil.example:" + std::to_string(web.port()) + "\r\nContent-Length: 25\r\n\r\nuser=jay&password=" +
           kPassword,
       {"HTTP/1.1 403"}, true, {" POST /login 403 foreign host evil.example"}},
  };
  for (const Case& c : cases) {
    RawAnswers got = RawExchange(web.port(), c.request, c.statuses.size(), c.closed);
    ASSERT_EQ(got.status_lines.size(), c.statuses.size()) << c.what << ":\n" << got.bytes.substr(0, 400);
    for (size_t i = 0; i < c.statuses.size(); ++i) {
      EXPECT_TRUE(got.status_lines[i].starts_with(c.statuses[i])) << c.what << ": " << got.status_lines[i];
      // Once: the library's canned headers and the server's own never both.
      const size_t frame = got.heads[i].find("X-Frame-Options: DENY");
      EXPECT_NE(frame, std::string::npos) << c.what << ": " << got.heads[i];
      EXPECT_EQ(got.heads[i].find("X-Frame-Options", frame + 1), std::string::npos) << c.what << ": " << got.heads[i];
      EXPECT_NE(got.heads[i].find("Content-Security-Policy: "), std::string::npos) << c.what;
    }
    if (c.closed) {
      EXPECT_TRUE(got.closed) << c.what << ": the connection stays open";
    }
    for (const std::string& line : c.log_lines) EXPECT_TRUE(web.logged(line)) << c.what << ": " << line << "\n" << web.log();
  }
  // No answer more than asked for: the pipelined requests above got one
  // line each in the log.
  const std::string log = web.log();
  size_t failed = 0;
  for (size_t at = log.find("login of jay failed"); at != std::string::npos; at = log.find("login of jay failed", at + 1)) {
    ++failed;
  }
  EXPECT_EQ(failed, 1u) << log;
  EXPECT_EQ(log.find(" 429"), std::string::npos) << log;
}

// A caller of the page's files may keep those named with their version;
// the page itself is fetched afresh each time.
TEST(WebHttpE2eTest, OnlyVersionedFilesAreCached) {
  TempDir run_dir;
  WebConsole web(run_dir.path());
  const std::string host = "Host: 127.0.0.1:" + std::to_string(web.port()) + "\r\n";
  RawAnswers login = RawExchange(web.port(), "GET /login HTTP/1.1\r\n" + host + "\r\n");
  ASSERT_EQ(login.status_lines.size(), 1u);
  EXPECT_NE(login.heads[0].find("Cache-Control: no-store"), std::string::npos);
  const size_t at = login.bytes.find("/yakkaweb.css?v=");
  ASSERT_NE(at, std::string::npos) << login.bytes;
  const std::string url = login.bytes.substr(at, login.bytes.find('"', at) - at);
  RawAnswers css = RawExchange(web.port(), "GET " + url + " HTTP/1.1\r\n" + host + "\r\n");
  ASSERT_EQ(css.status_lines.size(), 1u);
  EXPECT_NE(css.heads[0].find("max-age=31536000"), std::string::npos) << css.heads[0];
  RawAnswers old = RawExchange(web.port(), "GET /yakkaweb.css?v=0 HTTP/1.1\r\n" + host + "\r\n");
  ASSERT_EQ(old.status_lines.size(), 1u);
  EXPECT_NE(old.heads[0].find("Cache-Control: no-store"), std::string::npos);
}

// Requests that trickle in are cut off: each slow body is answered 408,
// a slow head is closed, and the connections end, however many there are.
TEST(WebHttpE2eTest, SlowBodiesAreAnsweredWithATimeout) {
  TempDir run_dir;
  WebConsole web(run_dir.path());
  const std::string head = "POST /login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(web.port()) +
                           "\r\nOrigin: http://127.0.0.1:" + std::to_string(web.port()) + "\r\nContent-Length: 40\r\n\r\nu";
  std::vector<std::thread> slow;
  std::vector<RawAnswers> got(20);
  for (size_t i = 0; i < got.size(); ++i) slow.emplace_back([&, i] { got[i] = RawExchange(web.port(), head); });
  // A head that never ends is cut off too.
  std::vector<RawAnswers> heads(5);
  for (size_t i = 0; i < heads.size(); ++i) {
    slow.emplace_back([&, i] { heads[i] = RawExchange(web.port(), "GET /login HTTP/1.1\r\nX-Slow: a", 0, true); });
  }
  for (std::thread& t : slow) t.join();
  for (const RawAnswers& a : heads) EXPECT_TRUE(a.closed) << "a slow head is held";
  for (const RawAnswers& a : got) {
    ASSERT_EQ(a.status_lines.size(), 1u) << a.bytes;
    EXPECT_TRUE(a.status_lines[0].starts_with("HTTP/1.1 408")) << a.status_lines[0];
  }
  EXPECT_TRUE(web.logged("POST /login 408 body too slow")) << web.log();
}

// A WebSocket without a session opens only to be closed with the code the
// page reads as "log in again"; another site's page or name gets a status.
TEST(WebHttpE2eTest, WebSocketRefusalsThePageCanTellApart) {
  TempDir run_dir;
  WebConsole web(run_dir.path());
  const std::string port = std::to_string(web.port());
  auto upgrade = [&](const std::string& host, const std::string& origin) {
    return "GET /ws HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + origin +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Protocol: yakka\r\n\r\n";
  };
  // The close frame may come in a later read than the upgrade's answer.
  RawAnswers no_session =
      RawExchange(web.port(), upgrade("127.0.0.1:" + port, "http://127.0.0.1:" + port), 1, true);
  ASSERT_EQ(no_session.status_lines.size(), 1u) << no_session.bytes;
  EXPECT_TRUE(no_session.status_lines[0].starts_with("HTTP/1.1 101")) << no_session.status_lines[0];
  // A close frame with code 4001.
  EXPECT_NE(no_session.bytes.find(std::string("\x88") + static_cast<char>(15) + "\x0f\xa1"), std::string::npos)
      << no_session.bytes;
  EXPECT_TRUE(web.logged("WebSocket /ws 101 no session: closed")) << web.log();

  RawAnswers foreign = RawExchange(web.port(), upgrade("127.0.0.1:" + port, "https://127.0.0.1:" + port));
  ASSERT_EQ(foreign.status_lines.size(), 1u) << foreign.bytes;
  EXPECT_NE(foreign.status_lines[0].find(" 403 "), std::string::npos) << foreign.status_lines[0];
  EXPECT_TRUE(web.logged("WebSocket /ws 403 foreign origin https://127.0.0.1:" + port)) << web.log();
  RawAnswers rebound = RawExchange(web.port(), upgrade("evil.example:" + port, "http://evil.example:" + port));
  ASSERT_EQ(rebound.status_lines.size(), 1u) << rebound.bytes;
  EXPECT_NE(rebound.status_lines[0].find(" 403 "), std::string::npos) << rebound.status_lines[0];
  EXPECT_TRUE(web.logged("WebSocket /ws 403 foreign host evil.example:" + port)) << web.log();
}

// A TCP connection to yakkaweb from `source` (any of 127.0.0.0/8), or -1.
int ConnectFrom(const std::string& source, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  timeval limit{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The status of a login as `user` from `source`, and the answer's head.
struct LoginAnswer {
  int status = 0;
  std::string head;
};
LoginAnswer LogInFrom(const std::string& source, int port, const std::string& user, const std::string& password) {
  LoginAnswer got;
  int fd = ConnectFrom(source, port);
  if (fd < 0) return got;
  const std::string body = "user=" + user + "&password=" + password;
  const std::string request = "POST /login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nOrigin: http://127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string bytes;
  char buf[8192];
  while (bytes.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  got.head = bytes.substr(0, bytes.find("\r\n\r\n"));
  if (bytes.starts_with("HTTP/1.1 ")) got.status = std::atoi(bytes.c_str() + 9);
  return got;
}

// Cheap failures (a made-up name) from 4,100 other addresses fill every
// table an address can fill; the account's own waits hold all the same,
// and the sysop, from the address the account logged in from, still gets in.
TEST(WebAbuseE2eTest, AFloodOfFailuresFromElsewhereNeitherFlushesNorLocksOut) {
  TempDir run_dir;
  WebConsole web(run_dir.path());
  ASSERT_GT(web.port(), 0) << web.log();
  ASSERT_EQ(LogInFrom("127.0.0.1", web.port(), kSysop, kPassword).status, 303);
  // Guessers at the sysop's account from ten addresses.
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(LogInFrom("127.0.1." + std::to_string(i), web.port(), kSysop, "guess").status, 401) << i;
  }
  EXPECT_EQ(LogInFrom("127.0.1.1", web.port(), kSysop, "guess").status, 429);
  const auto flood_started = std::chrono::steady_clock::now();
  int refused = 0;
  for (int i = 0; i < 4100; ++i) {
    const std::string source = "127.2." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
    refused += LogInFrom(source, web.port(), "no such name!", "x").status == 401;
  }
  EXPECT_EQ(refused, 4100);
  // The account's wait is still there, for a guesser old or new.
  EXPECT_EQ(LogInFrom("127.0.1.1", web.port(), kSysop, "guess").status, 429)
      << "after a flood of " << std::chrono::duration<double>(std::chrono::steady_clock::now() - flood_started).count()
      << " s";
  EXPECT_EQ(LogInFrom("127.0.3.1", web.port(), kSysop, "guess").status, 429);
  LoginAnswer sysop = LogInFrom("127.0.0.1", web.port(), kSysop, kPassword);
  EXPECT_EQ(sysop.status, 303) << sysop.head;
  EXPECT_NE(sysop.head.find("set-cookie: yakkaweb="), std::string::npos) << sysop.head;
  // One line for each address's refusals of the minute, not one for each.
  const std::string log = web.log();
  size_t lines = 0;
  for (size_t at = log.find("Web 127.0.1.1 POST /login "); at != std::string::npos;
       at = log.find("Web 127.0.1.1 POST /login ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << log.substr(0, 2000);
}

uint64_t ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// One address opening 19,000 connections that never finish a request is
// refused past its cap at once: memory stays put and a login from
// elsewhere is answered at once.
TEST(WebAbuseE2eTest, UnfinishedRequestsFromOneAddressAreCapped) {
  TempDir run_dir;
  WebConsole web(run_dir.path());
  ASSERT_GT(web.port(), 0) << web.log();
  ASSERT_EQ(LogInFrom("127.0.0.1", web.port(), kSysop, kPassword).status, 303);
  const uint64_t before_kb = ResidentKb(web.pid());
  const std::string part = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(web.port()) + "\r\nX-Slow: a";
  std::vector<int> held;
  int opened = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (int i = 0; i < 19000 && std::chrono::steady_clock::now() < deadline; ++i) {
    int fd = ConnectFrom("127.0.0.9", web.port());
    if (fd < 0) continue;
    ++opened;
    (void)::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    held.push_back(fd);
    // Those the server closed are let go, so the test's own descriptors last.
    if (held.size() >= 2000) {
      std::vector<int> still;
      for (int h : held) {
        pollfd p{h, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
          ::close(h);
        } else {
          still.push_back(h);
        }
      }
      held.swap(still);
    }
  }
  EXPECT_EQ(opened, 19000);
  const uint64_t during_kb = ResidentKb(web.pid());
  const auto login_started = std::chrono::steady_clock::now();
  EXPECT_EQ(LogInFrom("127.0.0.1", web.port(), kSysop, kPassword).status, 303);
  const double login_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - login_started).count();
  EXPECT_LT(login_s, 1.0);
  // AddressSanitizer keeps freed memory in quarantine, so there the resident
  // size says nothing of what the server holds; its leak check does.
  if (!kUnderAddressSanitizer) {
    EXPECT_LT(during_kb, before_kb + 4096) << before_kb << " kB before, " << during_kb << " kB during";
  }
  // The server kept no more than its cap of them open.
  size_t open_at_server = 0;
  for (int h : held) {
    pollfd p{h, POLLIN, 0};
    if (::poll(&p, 1, 50) == 0) ++open_at_server;
  }
  EXPECT_LE(open_at_server, 32u);
  for (int h : held) ::close(h);
  EXPECT_TRUE(web.running());
}

// The status of GET `path` with the session cookie `cookie` (name=value).
int StatusWithCookie(int port, const std::string& path, const std::string& cookie) {
  RawAnswers a = RawExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                       "\r\nCookie: " + cookie + "\r\n\r\n");
  return a.status_lines.empty() ? 0 : std::atoi(a.status_lines[0].c_str() + 9);
}

std::string SessionCookieOf(const LoginAnswer& login) {
  const size_t at = login.head.find("yakkaweb=");
  return at == std::string::npos ? "" : login.head.substr(at, login.head.find(';', at) - at);
}

// The page lists the account's sessions, logs itself out without being
// told its session "ended", and can end every session of the account;
// the alerts button follows what the browser allows.
TEST_F(WebE2eTest, SessionsAreListedAndEndHereOrEverywhere) {
  WebConsole web(run_dir_.path());
  const std::string elsewhere = SessionCookieOf(LogInFrom("127.0.0.5", web.port(), kSysop, kPassword));
  ASSERT_FALSE(elsewhere.empty());
  int page = browser_.open_page();
  ASSERT_EQ(LogIn(page, web), web.url("/"));
  Expect(browser_.wait(page, "document.querySelector('#connection').textContent === 'Connected'"), "connected");

  Expect(browser_.eval(page, "document.querySelector('#sessions').open = true"), "open the list");
  Expect(browser_.wait(page, "(() => { const t = [...document.querySelectorAll('#session-rows li')]"
                             ".map(li => li.textContent); return t.length === 2 && "
                             "t.some(x => x.startsWith('This page, from 127.0.0.1: logged in just now')) && "
                             "t.some(x => x.startsWith('From 127.0.0.5: ')); })()"),
         "both sessions listed");

  // The driver's browser allows notifications; one that blocks them when
  // asked shows that after the click.
  EXPECT_EQ(browser_.eval(page, "document.querySelector('#alerts').textContent").value, "Alerts are on");
  Expect(browser_.eval(page, "(() => { let p = 'default'; window.Notification = class { "
                             "static get permission() { return p; } "
                             "static requestPermission() { p = 'denied'; return Promise.resolve(p); } }; return 'ok'; })()"),
         "a browser that blocks");
  Expect(browser_.click(page, "#alerts"), "alerts");
  Expect(browser_.wait(page, "document.querySelector('#alerts').textContent === 'Alerts blocked by the browser'"),
         "blocked shown");

  // Its own logout: at the login, not told the session ended.
  Expect(browser_.click(page, "#logout"), "log out");
  Expect(browser_.wait(page, "location.pathname === '/login' && document.readyState === 'complete'"), "at the login");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(browser_.eval(page, "location.pathname + location.search").value, "/login");
  EXPECT_EQ(browser_.eval(page, "document.body.textContent.includes('ended')").value, "false");
  EXPECT_EQ(StatusWithCookie(web.port(), "/api/sessions", elsewhere), 200);

  // Everywhere: the other session ends as well.
  ASSERT_EQ(LogIn(page, web), web.url("/"));
  Expect(browser_.wait(page, "document.querySelector('#connection').textContent === 'Connected'"), "connected again");
  Expect(browser_.eval(page, "document.querySelector('#sessions').open = true"), "open the list");
  Expect(browser_.click(page, "#logout-everywhere"), "log out everywhere");
  Expect(browser_.wait(page, "location.pathname === '/login' && document.readyState === 'complete'"), "at the login");
  EXPECT_EQ(StatusWithCookie(web.port(), "/api/sessions", elsewhere), 401);
  EXPECT_TRUE(web.logged("POST /logout 303 logged out everywhere: 2 sessions")) << web.log();
}

// The CPU time the process has used, in clock ticks.
uint64_t CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  uint64_t utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return utime + stime;
}

// A logged-in console that floods the server with pings is read more
// slowly: the server's CPU stays low and other browsers are answered.
TEST(WebAbuseE2eTest, APingFloodIsReadAtTheBudgetsPace) {
  TempDir run_dir;
  WebConsole web(run_dir.path());
  ASSERT_GT(web.port(), 0) << web.log();
  const std::string cookie = SessionCookieOf(LogInFrom("127.0.0.1", web.port(), kSysop, kPassword));
  ASSERT_FALSE(cookie.empty());
  const std::string port = std::to_string(web.port());
  int fd = ConnectFrom("127.0.0.1", web.port());
  ASSERT_GE(fd, 0);
  const std::string upgrade = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:" + port +
                              "\r\nCookie: " + cookie +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Protocol: yakka\r\n\r\n";
  ASSERT_EQ(::send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL), static_cast<ssize_t>(upgrade.size()));
  std::string answer;
  char buf[65536];
  while (answer.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0) << answer;
    answer.append(buf, static_cast<size_t>(n));
  }
  ASSERT_TRUE(answer.starts_with("HTTP/1.1 101")) << answer;
  ASSERT_TRUE(web.logged("WebSocket /ws 101 user jay")) << web.log();

  // Masked empty pings, as a browser would send them, for three seconds.
  std::string pings;
  for (int i = 0; i < 10000; ++i) pings += std::string("\x89\x80\x01\x02\x03\x04", 6);
  const uint64_t ticks_before = CpuTicks(web.pid());
  const auto started = std::chrono::steady_clock::now();
  uint64_t sent = 0;
  while (std::chrono::steady_clock::now() - started < 3s) {
    pollfd p{fd, POLLOUT | POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    if (p.revents & POLLIN) (void)::recv(fd, buf, sizeof buf, MSG_DONTWAIT);  // the pongs
    if (p.revents & POLLOUT) {
      ssize_t n = ::send(fd, pings.data(), pings.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<uint64_t>(n);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double cpu = static_cast<double>(CpuTicks(web.pid()) - ticks_before) / static_cast<double>(sysconf(_SC_CLK_TCK));
  // Another browser gets in meanwhile.
  const auto login_started = std::chrono::steady_clock::now();
  EXPECT_EQ(LogInFrom("127.0.0.2", web.port(), kSysop, kPassword).status, 303);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - login_started).count(), 1.0);
  ::close(fd);
  EXPECT_LT(cpu / seconds, 0.5) << cpu << " s of CPU in " << seconds << " s; " << sent << " bytes sent";
  EXPECT_TRUE(web.logged("user jay sends too fast: read more slowly")) << web.log();
}

// The login page, told why it is shown.
constexpr const char* kAtLoginSessionEnded =
    "location.pathname === '/login' && document.querySelector('#notice') !== null && "
    "document.querySelector('#notice').textContent.includes('session has ended')";
constexpr const char* kConnected = "document.querySelector('#connection').textContent === 'Connected'";

// A page whose session is gone goes to the login, whether the session
// ended in another tab or with the server.
TEST_F(WebE2eTest, PagesWhoseSessionIsGoneReachTheLogin) {
  auto web = std::make_unique<WebConsole>(run_dir_.path());
  const int port = web->port();
  int page = browser_.open_page();
  ASSERT_EQ(LogIn(page, *web), web->url("/"));
  Expect(browser_.wait(page, kConnected), "connected");
  int tab = browser_.open_tab(page);
  ASSERT_TRUE(browser_.go(tab, web->url("/")).ok);
  Expect(browser_.wait(tab, kConnected), "the second tab connected");
  // Logging out in one tab takes the other to the login too.
  ASSERT_TRUE(browser_.submit(tab, "#logout").value.starts_with(web->url("/login")));
  Expect(browser_.wait(page, kAtLoginSessionEnded), "the first tab at the login");

  // A restart ends every session: while the server is away the page says
  // so and shows no list; once it is back the page asks for a login.
  ASSERT_EQ(LogIn(page, *web), web->url("/"));
  Expect(browser_.wait(page, kConnected), "connected again");
  web->stop();
  // The pages' goodbyes are logged before the server's last word.
  const std::string last_log = web->log();
  EXPECT_NE(last_log.find("closed the console page"), std::string::npos) << last_log;
  EXPECT_TRUE(last_log.ends_with("Web stopped\r\n")) << last_log;
  Expect(browser_.wait(page, "document.querySelector('#connection').textContent.startsWith('Connection lost') && "
                             "document.querySelectorAll('#door-rows tr').length === 0 && "
                             "document.querySelector('#no-doors').hidden"),
         "disconnected");
  web = std::make_unique<WebConsole>(run_dir_.path(),
                                     std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port)});
  ASSERT_EQ(web->port(), port) << web->log();
  Expect(browser_.wait(page, kAtLoginSessionEnded, 20000), "at the login after the restart");
}

// A password changed while yakkaweb runs takes effect at once: the old
// one no longer logs in, and the sessions it opened end.
TEST_F(WebE2eTest, AChangedPasswordEndsTheSessionsOfTheOldOne) {
  WebConsole web(run_dir_.path());
  int page = browser_.open_page();
  ASSERT_EQ(LogIn(page, web), web.url("/"));
  Expect(browser_.wait(page, kConnected), "connected");
  // A node that is not running is named as such, never by its socket's path.
  EXPECT_EQ(browser_.eval(page, "new Promise(r => { const w = new WebSocket('ws://' + location.host + '/ws'); "
                                "w.onmessage = (e) => { if (e.data[0] === 'n') w.send('a99'); "
                                "else if (e.data[0] === 'd') { w.close(); r(e.data.slice(1)); } }; })")
                .value,
            "Node 99 is not running");
  EXPECT_TRUE(web.logged("cannot attach to node 99: ")) << web.log();
  web.change_password("a-brand-new-secret");
  Expect(browser_.wait(page, kAtLoginSessionEnded), "the session ended");
  EXPECT_TRUE(web.logged("Web accounts read again: 1 sessions ended")) << web.log();
  int other = browser_.open_page();
  EXPECT_EQ(LogIn(other, web), web.url("/login"));  // the old password
  std::this_thread::sleep_for(1100ms);  // the wait after one failure
  EXPECT_EQ(LogIn(other, web, "a-brand-new-secret"), web.url("/"));
}

// Start-up refuses what would leave the server open or useless, with a
// message that says what is wrong, and exit status 1.
TEST(WebStartupE2eTest, BadFilesEndStartUpWithAClearMessage) {
  TempDir dir;
  const std::string web = ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkaweb");
  dir.write("password", std::string(kPassword) + "\n");
  ASSERT_EQ(RunCommand(web + " --add-user jay --accounts " + ShellQuote(dir.file("accounts")) + " < " +
                       ShellQuote(dir.file("password")))
                .status,
            0);
  dir.write("empty", "");
  dir.write("shared", dir.read("accounts"));
  ASSERT_EQ(::chmod(dir.file("shared").c_str(), 0666), 0);
  CommandResult keys = RunCommand(
      "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=a -days 1 -keyout " + ShellQuote(dir.file("a.key")) +
      " -out " + ShellQuote(dir.file("a.pem")) + " 2>&1 && openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=b "
      "-days 1 -keyout " + ShellQuote(dir.file("b.key")) + " -out " + ShellQuote(dir.file("b.pem")) + " 2>&1");
  const std::string accounts = " --accounts " + ShellQuote(dir.file("accounts"));
  struct Case {
    const char* what;
    std::string args;
    const char* message;
  } cases[] = {
      {"a world-writable accounts file", " --accounts " + ShellQuote(dir.file("shared")), "Others may write the accounts file"},
      {"an empty accounts file", " --accounts " + ShellQuote(dir.file("empty")), "holds no account"},
      {"a log in a missing directory", accounts + " --log " + ShellQuote(dir.file("no/such/dir/web.log")),
       "Cannot write the log"},
      {"a key of another certificate",
       accounts + " --tls-cert " + ShellQuote(dir.file("a.pem")) + " --tls-key " + ShellQuote(dir.file("b.key")),
       "does not belong to the certificate"},
  };
  for (const Case& c : cases) {
    if (std::string(c.what).find("certificate") != std::string::npos && keys.status != 0) continue;
    CommandResult r = RunCommand(web + " --listen 127.0.0.1:0" + c.args + " 2>&1");
    EXPECT_EQ(r.status, 1) << c.what << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << ": " << r.out;
    EXPECT_EQ(r.out.find("Cannot listen"), std::string::npos) << c.what << ": " << r.out;
  }
  // A FIFO at the accounts path is refused at once, by the server and by
  // --add-user alike, never waited on for a writer.
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& command : {web + " --listen 127.0.0.1:0", web + " --add-user jay"}) {
    SCOPED_TRACE(command);
    const auto start = std::chrono::steady_clock::now();
    CommandResult r = RunCommand("timeout 10 " + command + " --accounts " + ShellQuote(fifo) + " < " +
                                 ShellQuote(dir.file("password")) + " 2>&1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "yakkaweb: The accounts file " + fifo + " is not a regular file\n");
  }
  // A port another program holds: the reason, in one line of its own.
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in held{};
  held.sin_family = AF_INET;
  held.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&held), sizeof held), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t held_size = sizeof held;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&held), &held_size);
  const std::string port = std::to_string(ntohs(held.sin_port));
  CommandResult busy = RunCommand(web + " --listen=127.0.0.1:" + port + accounts + " 2>&1");
  ::close(holder);
  EXPECT_EQ(busy.status, 1);
  EXPECT_EQ(busy.out, "yakkaweb: Cannot listen on 127.0.0.1 port " + port + ": Address already in use\n");
  CommandResult version = RunCommand(web + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("yakkaweb V")) << version.out;
}

// A door as a BBS daemon starts it: no terminal (setsid, standard input
// from /dev/null), the caller on a pty, its console socket in `run_dir`.
class HeadlessDoor {
 public:
  HeadlessDoor(const std::string& run_dir, const std::string& caller_name = "Anna Caller",
               const std::string& args = "", const std::string& control_file = "REASON\r\n")
      : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.config.display_directory = system_dir_ + "/txt";
    host_.config.yell_seconds = 60;
    host_.control_file = control_file;
    host_.caller.full_name = caller_name;
    host_.caller.attributes = 0;  // plain text: the caller's screen reads as typed
    host_.baud = 2400;
    host_.write(system_dir_, node_dir_);
    std::vector<std::string> argv{std::string(YAKKA_BIN_DIR) + "/yakka"};
    if (!args.empty()) argv.push_back(args);
    door_ = std::make_unique<Background>(
        argv,
        std::map<std::string, std::string>{{"RA", system_dir_},
                                           {"YAKKA_COM1", caller_.slave_path()},
                                           {"YAKKA_SPEAKER", "off"},
                                           {"YAKKA_LOCKS", ""},
                                           {"YAKKA_RUN", run_dir}},
        node_dir_);
  }

  // The caller pages the sysop with `reason`; the door then yells.
  void Page(const std::string& reason) {
    ASSERT_TRUE(caller_.wait_for("Reason for chat:")) << caller_.received();
    caller_.send(reason + "\r");
    ASSERT_TRUE(caller_.wait_for("press a key to quit yelling")) << caller_.received();
  }
  bool running() { return door_->running(); }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
  PtyCaller caller_;
  std::unique_ptr<Background> door_;
};


TEST_F(WebE2eTest, TheSysopAnswersAPageInTheBrowserAndChatsWithTheCaller) {
  HeadlessDoor door(run_dir_.path());
  WebConsole web(run_dir_.path());
  int page = browser_.open_page();
  ASSERT_EQ(LogIn(page, web), web.url("/"));

  door.Page("need help with my modem");
  // The yelling node shows up in the list, and is announced.
  Expect(browser_.wait(page, ListRowHas(1, "Anna Caller") + " && " + ListRowHas(1, "paging!") + " && " +
                                 ListRowHas(1, "need help with my modem")),
         "yelling node in the list");
  Expect(browser_.wait(page, "window.__notifications.some(n => n.title === 'Node 1 is paging' && "
                             "n.body.includes('need help with my modem'))"),
         "notification");
  EXPECT_NE(browser_.eval(page, "document.querySelector('#paging').textContent").value.find(
                "Node 1: Anna Caller is paging"),
            std::string::npos);
  // A tab in the background says so in its title.
  Expect(browser_.wait(page, "document.title === '(1 paging) YAKKA consoles'"), "the tab's title");
  Expect(browser_.screenshot(page, Artefact("web-list.png")), "screenshot");

  // Attached, the page shows the door's own screen and its keys answer.
  ASSERT_TRUE(browser_.click(page, "tr[data-node=\"1\"]").ok);
  Expect(browser_.wait(page, std::string(kConsoleShown) + " && " + TerminalHas("Anna Caller")), "door's screen");
  Expect(browser_.keys(page, {"Enter"}), "answer");
  ASSERT_TRUE(door.caller_.wait_for("Hello Anna, this is Joe")) << door.caller_.received();
  door.caller_.clear_received();

  Expect(browser_.text(page, "Hello from the web"), "typing");
  Expect(browser_.keys(page, {"Enter"}), "enter");
  EXPECT_TRUE(door.caller_.wait_for("Hello from the web")) << door.caller_.received();
  door.caller_.send("Hi sysop, the modem hangs\r");
  Expect(browser_.wait(page, TerminalHas("Hi sysop, the modem hangs")), "caller's answer on the page");

  // An Alt key is a sysop key: Alt-K shows the list of them.
  Expect(browser_.keys(page, {"Alt", "k"}), "Alt-K");
  Expect(browser_.wait(page, TerminalHas("ALT-H - Disconnect (Hangup)")), "sysop keys");

  // A second sysop's browser watches the same node: the same screen, and
  // its keys (here the touch row's Escape) are the door's keys too.
  int second = browser_.open_page(420, 800);  // a phone's width
  ASSERT_EQ(LogIn(second, web), web.url("/"));
  Expect(browser_.wait(second, ListRowHas(1, "chat")), "second list");
  ASSERT_TRUE(browser_.click(second, "tr[data-node=\"1\"]").ok);
  Expect(browser_.wait(second, TerminalHas("ALT-H - Disconnect (Hangup)")), "second sees the same screen");
  ASSERT_TRUE(browser_.click(second, "#sysop-keys button:first-child").ok);  // Esc
  Expect(browser_.wait(page, "!(" + TerminalHas("ALT-H - Disconnect (Hangup)") + ")"), "chat again");
  Expect(browser_.wait(second, "!(" + TerminalHas("ALT-H - Disconnect (Hangup)") + ")"), "chat again, second");
  door.caller_.send("still there?\r");
  Expect(browser_.wait(page, TerminalHas("still there?")), "first sees the caller");
  Expect(browser_.wait(second, TerminalHas("still there?")), "second sees the caller");

  // Detaching leaves the door running and the list shows again.
  ASSERT_TRUE(browser_.click(page, "#detach").ok);
  Expect(browser_.wait(page, std::string(kListShown) + " && " + ListRowHas(1, "chat")), "list again");
  EXPECT_TRUE(door.running());
  EXPECT_TRUE(web.logged("user jay attached to node 1")) << web.log();
  EXPECT_TRUE(web.logged("user jay detached from node 1")) << web.log();
  // The other browser is still attached, until the caller hangs up: then
  // it is back at the list, told why, and the node has gone from it.
  EXPECT_EQ(browser_.eval(second, kConsoleShown).value, "true");
  door.caller_.hang_up();
  Expect(browser_.wait(second, std::string(kListShown) + " && document.querySelector('#notice').textContent === 'Carrier lost'"
                                   " && document.querySelector('tr[data-node=\"1\"]') === null", 20000),
         "back at the list when the door ends");
  Expect(browser_.wait(page, "document.querySelector('#no-doors').hidden === false"), "no door left");
}

TEST_F(WebE2eTest, TlsInTheServerCarriesTheLoginAndTheConsole) {
  TempDir keys;
  CommandResult made = RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " +
                                  ShellQuote(keys.file("key.pem")) + " -out " + ShellQuote(keys.file("cert.pem")) +
                                  " 2>&1");
  if (made.status != 0) GTEST_SKIP() << "no openssl to make a certificate: " << made.out;
  WebConsole web(run_dir_.path(), {"--tls-cert", keys.file("cert.pem"), "--tls-key", keys.file("key.pem")});
  ASSERT_TRUE(web.url().starts_with("https://")) << web.log();
  int page = browser_.open_page();
  ASSERT_EQ(LogIn(page, web), web.url("/"));
  Expect(browser_.wait(page, "document.querySelector('#connection').textContent === 'Connected'"),
         "the console over wss");
  // Browsers are told to keep to TLS; plain HTTP (below) never says so.
  EXPECT_EQ(browser_.eval(page, "fetch('/login').then(r => r.headers.get('strict-transport-security'))").value,
            "max-age=31536000");
  // Plain HTTP on that port gets nowhere.
  EXPECT_EQ(RunCommand("curl -s -m 3 -o /dev/null -w '%{http_code}' http://127.0.0.1:" +
                       std::to_string(web.port()) + "/login").out,
            "000");
}

// The log as a service's: every line dated, and after a rotation (the log
// moved away, SIGHUP) the next line starts the new file while the server
// goes on.
TEST(WebLogE2eTest, LinesAreDatedAndARotatedLogIsFollowed) {
  TempDir run;
  WebConsole web(run.path());
  ASSERT_GT(web.port(), 0) << web.log();
  const std::regex dated(R"(\+ \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d  Web listening on http://127\.0\.0\.1:\d+/\r\n)");
  EXPECT_TRUE(std::regex_match(web.log(), dated)) << web.log();
  ASSERT_EQ(::rename(web.log_path().c_str(), (web.log_path() + ".1").c_str()), 0);
  ASSERT_EQ(::kill(web.pid(), SIGHUP), 0);
  EXPECT_EQ(RunCommand("curl -s -m 3 -o /dev/null -w '%{http_code}' " + web.url("/login")).out, "200");
  EXPECT_TRUE(web.logged("GET /login 200")) << web.log();
  EXPECT_TRUE(web.running());
  EXPECT_NE(ReadFile(web.log_path() + ".1").find("Web listening on"), std::string::npos);
}

// An F-key command takes the terminal from the door: it runs for the
// browser that pressed the key, which types to it, and the door's screen
// comes back when it ends.
TEST_F(WebE2eTest, AnFKeyCommandRunsInTheBrowserThatAskedForIt) {
  TempDir scratch;
  scratch.write("fkey.sh", "printf 'Program in the browser, type a word: '\nread word\n"
                           "printf '%s' \"$word\" > " + ShellQuote(scratch.file("typed")) + "\n");
  HeadlessDoor door(run_dir_.path(), "Anna Caller", "/F",
                    "FKEY 5 sh " + scratch.file("fkey.sh") + "\r\n");
  ASSERT_TRUE(door.caller_.wait_for("breaking in for a chat...")) << door.caller_.received();
  WebConsole web(run_dir_.path());
  int page = -1;
  ASSERT_NO_FATAL_FAILURE(OpenTheChat(web, &page));
  Expect(browser_.wait(page, TerminalHas("Minutes Left")), "the door's screen");

  Expect(browser_.keys(page, {"F5"}), "F5");
  ASSERT_TRUE(door.caller_.wait_for("The sysop is running a program, please wait...")) << door.caller_.received();
  Expect(browser_.wait(page, TerminalHas("Program in the browser, type a word:")), "the program's output");
  Expect(browser_.text(page, "bulletin"), "typing to the program");
  Expect(browser_.keys(page, {"Enter"}), "enter");
  EXPECT_TRUE(WaitUntil([&] { return scratch.exists("typed") && scratch.read("typed") == "bulletin"; }));
  Expect(browser_.wait(page, TerminalHas("Press a key to continue...")), "the door's screen again");
  Expect(browser_.keys(page, {"x"}), "a key");
  Expect(browser_.wait(page, "!(" + TerminalHas("Program in the browser") + ") && " + TerminalHas("Minutes Left")),
         "back in the chat");
}

// The page's terminal rows, trimmed at the end.
std::string TerminalRow(int row) {
  return std::string("(") + kTerminalText + ").split('\\n')[" + std::to_string(row) + "].replace(/\\s+$/, '')";
}

// While a program runs for the browser, the browser's terminal is the
// program's alone: it starts clean, its text stays where it put it (no
// blinking cell or status line of the door in between), and the door's
// whole screen comes back after.
TEST_F(WebE2eTest, AHandedOverProgramHasTheTerminalToItself) {
  TempDir scratch;
  scratch.write("prog.sh", "printf 'first> '\nread a\nprintf 'you typed [%s]\\n' \"$a\"\n"
                           "printf 'second> '\nread b\n");
  HeadlessDoor door(run_dir_.path(), "Anna Caller", "/F", "FKEY 5 sh " + scratch.file("prog.sh") + "\r\n");
  ASSERT_TRUE(door.caller_.wait_for("breaking in for a chat...")) << door.caller_.received();
  WebConsole web(run_dir_.path());
  int page = -1;
  ASSERT_NO_FATAL_FAILURE(OpenTheChat(web, &page));
  Expect(browser_.wait(page, TerminalHas("Minutes Left")), "the door's screen");

  // The door names the program first; the program's own text follows,
  // each line where it put it.
  const std::string rows = std::string("(") + kTerminalText + ").split('\\n').map(r => r.replace(/\\s+$/, ''))";
  Expect(browser_.keys(page, {"F5"}), "F5");
  Expect(browser_.wait(page, TerminalRow(0) + ".startsWith('Executing: sh ') && " + rows + ".includes('first>')"),
         "the program's prompt at the top");
  Expect(browser_.text(page, "echo"), "typing");
  Expect(browser_.keys(page, {"Enter"}), "enter");
  // Several blinks of the door's status line pass: nothing of the door's
  // screen shows, the rest stays blank.
  const std::string clean = "(() => { const rows = " + rows + "; const k = rows.indexOf('first> echo'); "
                            "return k >= 0 && k <= 3 && rows[k + 1] === 'you typed [echo]' && rows[k + 2] === 'second>' && "
                            "rows.slice(k + 3).every(r => r === '') && "
                            "!rows.slice(0, k).some(r => r.includes('Minutes Left') || r.includes('Anna')); })()";
  Expect(browser_.wait(page, clean), "the output on the next lines");
  EXPECT_EQ(browser_.eval(page, "new Promise(done => { let ok = true, n = 0; const t = setInterval(() => { "
                                "ok = ok && " + clean + "; if (++n === 30) { clearInterval(t); done(ok); } }, 50); })")
                .value,
            "true")
      << browser_.eval(page, std::string("JSON.stringify((") + kTerminalText + ").split('\\n').slice(0, 6))").value;
  Expect(browser_.text(page, "done"), "typing");
  Expect(browser_.keys(page, {"Enter"}), "enter");
  Expect(browser_.wait(page, TerminalHas("Press a key to continue...")), "the door after the program");
  Expect(browser_.keys(page, {"x"}), "a key");
  Expect(browser_.wait(page, "!(" + TerminalHas("you typed") + ") && " + TerminalHas("Minutes Left") + " && " +
                                 TerminalHas("Anna Caller")),
         "the door's whole screen back");
}

// Nothing of the page needs sideways scrolling.
constexpr const char* kFitsTheWidth = "document.documentElement.scrollWidth <= window.innerWidth";
// All 80 columns of the door's screen are within the window.
constexpr const char* kScreenFits =
    "(() => { const s = document.querySelector('.xterm-screen'); if (!s) return false; "
    "const r = s.getBoundingClientRect(); return r.left >= 0 && r.right <= window.innerWidth && r.width > 0; })()";

// On a phone held upright the list wraps within the screen and the door's
// whole 80 x 25 screen shows in a smaller font; turned, it grows.
TEST_F(WebE2eTest, APhoneShowsTheWholeListAndAllEightyColumns) {
  HeadlessDoor door(run_dir_.path(), "Maximilian Bartholomew Featherstone");
  WebConsole web(run_dir_.path());
  int phone = browser_.open_phone(390, 844);
  ASSERT_EQ(LogIn(phone, web), web.url("/"));
  door.Page("my modem keeps dropping the line at 2400 baud every evening around nine o'clock");
  Expect(browser_.wait(phone, ListRowHas(1, "Maximilian") + " && " + ListRowHas(1, "keeps dropping")), "the list");
  EXPECT_EQ(browser_.eval(phone, kFitsTheWidth).value, "true")
      << browser_.eval(phone, "document.documentElement.scrollWidth").value;
  Expect(browser_.screenshot(phone, Artefact("web-phone-list.png")), "screenshot");

  // A touch screen gets the row of sysop keys.
  ASSERT_TRUE(browser_.click(phone, "tr[data-node=\"1\"]").ok);
  Expect(browser_.wait(phone, std::string(kConsoleShown) + " && " + TerminalHas("Maximilian")), "the door's screen");
  Expect(browser_.wait(phone, std::string(kScreenFits) + " && " + kFitsTheWidth), "all 80 columns on the phone");
  EXPECT_NE(browser_.eval(phone, "getComputedStyle(document.querySelector('#sysop-keys')).display").value, "none");
  const std::string row_height = "document.querySelector('.xterm-rows > div').getBoundingClientRect().height";
  const double upright = std::atof(browser_.eval(phone, row_height).value.c_str());
  EXPECT_GE(upright, 5.0);
  Expect(browser_.screenshot(phone, Artefact("web-phone-console.png")), "screenshot");

  Expect(browser_.viewport(phone, 844, 390, true), "turned");
  Expect(browser_.wait(phone, std::string(kScreenFits) + " && " + row_height + " > " + std::to_string(upright + 1)),
         "a larger font across");
  Expect(browser_.screenshot(phone, Artefact("web-phone-landscape.png")), "screenshot");
}

TEST_F(WebE2eTest, ACallersNameWithMarkupShowsAsText) {
  const std::string name = "<img src=x onerror=pwned=1>";
  HeadlessDoor door(run_dir_.path(), name);
  WebConsole web(run_dir_.path());
  int page = browser_.open_page();
  ASSERT_EQ(LogIn(page, web), web.url("/"));
  door.Page("<script>pwned=2</script>");
  Expect(browser_.wait(page, ListRowHas(1, name) + " && " + ListRowHas(1, "<script>pwned=2</script>")),
         "the name and reason as text");
  EXPECT_NE(browser_.eval(page, "document.querySelector('#paging').textContent").value.find(name),
            std::string::npos);
  EXPECT_EQ(browser_.eval(page, "typeof window.pwned").value, "undefined");
  EXPECT_EQ(browser_.eval(page, "document.querySelectorAll('#door-rows img, #door-rows script, "
                                "#paging img, #paging script').length")
                .value,
            "0");
}

// One cell as a terminal shows it: the glyph and its colours (ANSI
// numbers, 0-15), and whether it blinks.
struct ShownCell {
  std::string glyph = " ";
  int fg = 7;
  int bg = 0;
  bool blink = false;
  bool operator==(const ShownCell& o) const { return glyph == o.glyph && fg == o.fg && bg == o.bg; }
};
using ShownScreen = std::vector<std::vector<ShownCell>>;

// The cells of rows 1-25 of a tmux pane, from capture-pane -e -N.
ShownScreen TmuxCells(TmuxSession& session) {
  ShownScreen screen;
  std::istringstream lines(session.tmux("capture-pane -p -e -N -t 0"));
  ShownCell pen;
  for (std::string line; std::getline(lines, line) && screen.size() < 25;) {
    std::vector<ShownCell> row;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> codes;
        std::istringstream params(line.substr(i + 2, end - i - 2));
        for (std::string p; std::getline(params, p, ';');) codes.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
        if (codes.empty()) codes.push_back(0);
        for (size_t k = 0; k < codes.size(); ++k) {
          int c = codes[k];
          if (c == 0) pen = ShownCell{};
          else if (c == 5) pen.blink = true;
          else if (c >= 30 && c <= 37) pen.fg = c - 30;
          else if (c == 39) pen.fg = 7;
          else if (c >= 90 && c <= 97) pen.fg = c - 90 + 8;
          else if (c >= 40 && c <= 47) pen.bg = c - 40;
          else if (c == 49) pen.bg = 0;
          else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
            (c == 38 ? pen.fg : pen.bg) = codes[k + 2];
            k += 2;
          }
        }
        i = end + 1;
        continue;
      }
      const size_t n = Utf8SequenceLength(static_cast<unsigned char>(line[i]));
      ShownCell cell = pen;
      cell.glyph = line.substr(i, n);
      row.push_back(cell);
      i += n;
    }
    row.resize(80);
    screen.push_back(row);
  }
  return screen;
}

// The cells of the page's terminal, from the classes of its DOM rows.
ShownScreen PageCells(Browser& browser, int page) {
  const std::string js =
      "Array.from(document.querySelectorAll('.xterm-rows > div')).map(row => { const out = []; "
      "const walk = (node, cls) => { if (node.nodeType === 3) { for (const ch of node.textContent) "
      "out.push([ch === '\\u00a0' ? ' ' : ch, cls]); } else { for (const c of node.childNodes) "
      "walk(c, node.className || cls); } }; walk(row, ''); "
      "return out.map(([ch, cls]) => { const fg = /xterm-fg-(\\d+)/.exec(cls), bg = /xterm-bg-(\\d+)/.exec(cls); "
      "return ch + '\\t' + (fg ? fg[1] : 7) + '\\t' + (bg ? bg[1] : 0); }).join('\\u0001'); }).join('\\u0002')";
  ShownScreen screen;
  std::string text = browser.eval(page, js).value;
  std::istringstream rows(text);
  for (std::string row_text; std::getline(rows, row_text, '\x02');) {
    std::vector<ShownCell> row;
    std::istringstream cells(row_text);
    for (std::string cell_text; std::getline(cells, cell_text, '\x01');) {
      ShownCell c;
      size_t t1 = cell_text.rfind('\t', cell_text.rfind('\t') - 1);
      c.glyph = cell_text.substr(0, t1);
      c.fg = std::atoi(cell_text.c_str() + t1 + 1);
      c.bg = std::atoi(cell_text.c_str() + cell_text.rfind('\t') + 1);
      row.push_back(c);
    }
    row.resize(80);
    screen.push_back(row);
  }
  return screen;
}

// The first cell where two copies differ, "" when they agree. A blinking
// cell's glyph may be in either phase.
std::string FirstDifference(const ShownScreen& reference, const ShownScreen& other) {
  if (reference.size() != 25 || other.size() < 25) return "rows: " + std::to_string(other.size());
  for (size_t r = 0; r < 25; ++r) {
    for (size_t c = 0; c < 80; ++c) {
      const ShownCell& a = reference[r][c];
      const ShownCell& b = other[r][c];
      const bool same = a.fg == b.fg && a.bg == b.bg && (a.glyph == b.glyph || a.blink || b.glyph == " ");
      if (!same || (!a.blink && a.glyph != b.glyph)) {
        return "row " + std::to_string(r + 1) + " col " + std::to_string(c + 1) + ": '" + a.glyph + "' " +
               std::to_string(a.fg) + "/" + std::to_string(a.bg) + " against '" + b.glyph + "' " +
               std::to_string(b.fg) + "/" + std::to_string(b.bg);
      }
    }
  }
  return "";
}

// The door's own screen, yakkacon's copy of it and the page's copy show
// the same cells, colours included, after a display file, in split screen
// and under the help window.
TEST_F(WebE2eTest, TheDoorYakkaconAndThePageShowTheSameCells) {
  DoorHarness h;
  h.host_.caller.attributes = 8;  // ANSI, so the display file is the coloured one
  h.dir_.write("ra/txt/FORCED!.ANS",
               "\x1b[1;33;44m Welcome \x1b[K\r\n\x1b[0;91;47mRed on grey\x1b[K\r\n"
               "\x1b[0;32mgreen \x1b[5;36mblinking\x1b[0m\r\n\x1b[23;1H\x1b[0;91;47mRed again\x1b[K\r\n\x1b[0m");
  std::unique_ptr<TmuxSession> door = h.Start("/F", {{"YAKKA_RUN", run_dir_.path()}});
  ASSERT_TRUE(SysopSaw(*door, "Red again"));
  TmuxSession console(ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkacon") + " 1", {{"YAKKA_RUN", run_dir_.path()}},
                      h.dir_.path(), 80, 26);
  ASSERT_TRUE(console.wait_for("Red again")) << console.screen_text();
  WebConsole web(run_dir_.path());
  int page = -1;
  ASSERT_NO_FATAL_FAILURE(OpenTheChat(web, &page));
  Expect(browser_.wait(page, TerminalHas("Red again")), "the page's copy");

  auto expect_same = [&](const std::string& when) {
    std::string console_diff, page_diff;
    const bool same = WaitUntil([&] {
      const ShownScreen local = TmuxCells(*door);
      console_diff = FirstDifference(local, TmuxCells(console));
      page_diff = FirstDifference(local, PageCells(browser_, page));
      return console_diff.empty() && page_diff.empty();
    }, 10s, 100ms);
    EXPECT_TRUE(same) << when << "\nyakkacon: " << console_diff << "\npage: " << page_diff << "\n"
                      << door->screen_text();
  };
  expect_same("after the display file");
  door->send_keys("M-s");  // split screen
  ASSERT_TRUE(console.wait_for("Joe Sysop")) << console.screen_text();
  expect_same("in split screen");
  door->send_keys("M-k");  // the help window
  ASSERT_TRUE(console.wait_for("ALT-H")) << console.screen_text();
  expect_same("under the help window");
}

// A door started through yakkadrop by an entry that sets no YAKKA_NODE
// is listed under the node its drop file names.
TEST_F(WebE2eTest, ADoorStartedByYakkadropIsListedUnderTheDropFilesNode) {
  TempDir bbs;
  std::filesystem::create_directories(bbs.file("ra"));
  std::filesystem::create_directories(bbs.file("node7"));
  HostSystem host;
  host.config.yell_seconds = 60;
  host.control_file = "REASON\r\n";
  host.write(bbs.file("ra"), bbs.file("node7"));
  bbs.write("node7/door32.sys", StdioHostDoor32Sys("Anna Caller", 7));
  bbs.write("entry.sh", "export RA=" + ShellQuote(bbs.file("ra")) + " YAKKA_RUN=" + ShellQuote(run_dir_.path()) +
                            " YAKKA_SPEAKER=off YAKKA_LOCKS=\nexec " +
                            ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkadrop") + " door32.sys\n");
  StdioHostRun run;
  run.directory = bbs.file("node7");
  run.argv = {"/bin/sh", bbs.file("entry.sh")};
  StdioHost caller(run);
  ASSERT_TRUE(caller.wait_for("Reason for chat:")) << caller.received();
  caller.send("Need a chat\r");
  ASSERT_TRUE(caller.wait_for("press a key to quit yelling")) << caller.received();
  WebConsole web(run_dir_.path());
  int page = browser_.open_page();
  ASSERT_EQ(LogIn(page, web), web.url("/"));
  Expect(browser_.wait(page, ListRowHas(7, "Anna Caller")), "node 7 in the list");
  caller.hang_up();
  EXPECT_TRUE(caller.wait_exit().has_value());
}

}  // namespace
}  // namespace yakka::test
