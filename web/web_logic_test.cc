// The pure pieces of the server: login throttle, cookies and forms, the
// Origin check, the log's values and the command line.
#include <gtest/gtest.h>

#include "web/command_line.h"
#include "web/http_fields.h"
#include <set>

#include "web/connection_limits.h"
#include "web/login_throttle.h"
#include "web/read_budget.h"
#include "web/refusal_log.h"
#include "web/request_log.h"
#include "web/sessions.h"

namespace yakka {
namespace {

TEST(LoginThrottleTest, WaitDoublesUpToAMinuteAndSuccessClears) {
  LoginThrottle t;
  EXPECT_EQ(t.wait_ms("jay", "10.0.0.1", 0), 0);
  const int64_t expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
  int64_t now = 0;
  for (int64_t wait : expected) {
    t.failed("", "10.0.0.1", now);  // a made-up name counts for the address
    EXPECT_EQ(t.wait_ms("jay", "10.0.0.1", now), wait);
    EXPECT_EQ(t.wait_ms("", "10.0.0.1", now + wait - 1), 1);
    EXPECT_EQ(t.wait_ms("jay", "10.0.0.2", now), 0);  // other addresses unaffected
    now += wait;
    EXPECT_EQ(t.wait_ms("jay", "10.0.0.1", now), 0);
  }
  t.succeeded("jay", "10.0.0.1");
  t.failed("jay", "10.0.0.1", now);
  EXPECT_EQ(t.wait_ms("jay", "10.0.0.1", now), 1000);
  // Forgotten after a quarter of an hour.
  EXPECT_EQ(t.wait_ms("jay", "10.0.0.1", now + LoginThrottle::kForgetAfterMs + 1), 0);
}

// Cheap failures from thousands of other addresses fill the address table
// but never reach the account's record: the guesser still waits.
TEST(LoginThrottleTest, AnAccountsWaitCannotBeFlushed) {
  LoginThrottle t;
  for (int i = 0; i < 6; ++i) t.failed("jay", "10.0.0.1", i * 100);
  const int64_t wait = t.wait_ms("jay", "10.0.0.1", 600);
  EXPECT_GT(wait, 30000);
  for (size_t i = 0; i < LoginThrottle::kMaxAddresses + 100; ++i) {
    t.failed("", "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), 700);
  }
  EXPECT_GT(t.wait_ms("jay", "10.0.0.1", 700), 30000);
  // The newest address failure is kept all the same.
  EXPECT_GT(t.wait_ms("", "10.1.16.99", 700), 0);
}

// Guesses at one account from many addresses slow every new address down,
// but not one the account logged in from.
TEST(LoginThrottleTest, TheCeilingSlowsGuessersButNotTheSysopsOwnAddress) {
  LoginThrottle t;
  t.failed("jay", "192.168.1.5", 0);
  t.succeeded("jay", "192.168.1.5");
  int64_t now = 1000;
  for (int i = 0; i < LoginThrottle::kCeilingFailures; ++i) t.failed("jay", "10.2.0." + std::to_string(i), now);
  EXPECT_EQ(t.wait_ms("jay", "10.3.0.1", now), LoginThrottle::kCeilingSpacingMs);
  EXPECT_EQ(t.wait_ms("", "10.3.0.1", now), 0);  // other names are not held by it
  EXPECT_EQ(t.wait_ms("jay", "192.168.1.5", now), 0);
  // It only slows: once the spacing is over a new address is checked.
  EXPECT_EQ(t.wait_ms("jay", "10.3.0.1", now + LoginThrottle::kCeilingSpacingMs), 0);
  // A removed account's record goes with it.
  t.keep_accounts({"other"});
  EXPECT_EQ(t.wait_ms("jay", "10.3.0.1", now), 0);
}

TEST(RefusalLogTest, OneLineAMinutePerAddressAndTheCountAfter) {
  RefusalLog r;
  EXPECT_EQ(r.pass("10.0.0.1", "first", 0), "first");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.pass("10.0.0.1", "again", 10 + i), std::nullopt);
  EXPECT_EQ(r.pass("10.0.0.2", "other", 20), "other");
  EXPECT_TRUE(r.due(RefusalLog::kMinuteMs - 1).empty());
  EXPECT_EQ(r.due(RefusalLog::kMinuteMs + 20),
            std::vector<std::string>{"Web 10.0.0.1 5 more refused logins in the minute"});
  EXPECT_EQ(r.pass("10.0.0.1", "next minute", RefusalLog::kMinuteMs + 30), "next minute");
  // Past the limit of addresses the rest share one count.
  for (size_t i = 0; i < RefusalLog::kMaxAddresses + 3; ++i) r.pass("a" + std::to_string(i), "x", 100000);
  std::vector<std::string> lines = r.due(100000 + RefusalLog::kMinuteMs);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Web (other addresses) 4 more refused logins in the minute");
}

TEST(ConnectionLimitsTest, CappedPerAddressAndClosedConnectionsLeaveTheCount) {
  std::set<int> open;
  ConnectionLimits limits([&](int fd, const std::string&) { return open.contains(fd); });
  for (int fd = 0; fd < static_cast<int>(ConnectionLimits::kMaxPerAddress); ++fd) {
    EXPECT_TRUE(limits.admit(fd, "10.0.0.1"));
    open.insert(fd);
  }
  EXPECT_FALSE(limits.admit(1000, "10.0.0.1"));
  EXPECT_TRUE(limits.admit(1001, "10.0.0.2"));
  // A descriptor handed out again is a new connection: the old one closed.
  open.erase(3);
  EXPECT_TRUE(limits.admit(3, "10.0.0.3"));
  EXPECT_EQ(limits.open_from("10.0.0.1"), ConnectionLimits::kMaxPerAddress - 1);
  EXPECT_TRUE(limits.admit(1002, "10.0.0.1"));
  open.insert(1002);
  // Closed ones not yet handed out again are found when the cap is hit.
  open.erase(5);
  open.erase(6);
  EXPECT_TRUE(limits.admit(1003, "10.0.0.1"));
  EXPECT_EQ(limits.open_from("10.0.0.1"), ConnectionLimits::kMaxPerAddress - 1);
}

TEST(ReadBudgetTest, AFloodIsHeldBackUntilTheBudgetFillsAgain) {
  ReadBudget b;
  EXPECT_TRUE(b.update(1000, 0));
  // Typing and pages: well inside it, for as long as it goes on.
  uint64_t total = 1000;
  int64_t now = 0;
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(b.update(total += 2000, now += 100));
  // A burst past it holds the browser back; the budget refills with time.
  EXPECT_FALSE(b.update(total += 2 * ReadBudget::kBurstBytes, now += 100));
  EXPECT_FALSE(b.update(total, now += 1000));
  int64_t held = 1000;
  while (!b.update(total, now += 100)) held += 100;
  EXPECT_LE(held, 5000);  // at most a few seconds however far over
  // A counter that starts again (another socket) starts a fresh count.
  EXPECT_TRUE(b.update(10, now += 100));
}

// The name has to match in full, so "xyakkaweb" is another cookie. A name without "=" is reported
// as absent and not as an empty value, while quotes around a value are taken off.
TEST(HttpFieldsTest, CookieValue) {
  EXPECT_EQ(CookieValue("a=1; yakkaweb=abc; b=2", "yakkaweb"), "abc");
  EXPECT_EQ(CookieValue("yakkaweb=\"q\"", "yakkaweb"), "q");
  EXPECT_EQ(CookieValue("xyakkaweb=abc", "yakkaweb"), std::nullopt);
  EXPECT_EQ(CookieValue("yakkaweb", "yakkaweb"), std::nullopt);
  EXPECT_EQ(CookieValue("", "yakkaweb"), std::nullopt);
}

TEST(HttpFieldsTest, FormDecoding) {
  auto form = ParseForm("user=jay+s&password=a%26b%3D%zz%4&&x");
  EXPECT_EQ(form["user"], "jay s");
  EXPECT_EQ(form["password"], "a&b=%zz%4");  // bad escapes stay as they are
  EXPECT_EQ(form["x"], "");
  EXPECT_EQ(UrlDecode("%"), "%");
  EXPECT_EQ(UrlDecode("%4"), "%4");
  EXPECT_EQ(UrlDecode("%41"), "A");
  for (const std::string text : {"a&b=c+d %", "Gr\xC3\xBC\xC3\x9F" "e", "plain-text_1.~"}) {
    EXPECT_EQ(UrlDecode(UrlEncode(text)), text);
  }
  EXPECT_EQ(UrlEncode("a&b=c d"), "a%26b%3Dc%20d");
}

TEST(HttpFieldsTest, OriginMustBeThePagesOwnSchemeHostAndPort) {
  const std::vector<std::string> extra = {"https://bbs.example.org"};
  struct Case {
    const char* origin;
    const char* scheme;
    const char* host;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:8023", "http", "127.0.0.1:8023", true},
      {"https://127.0.0.1:8023", "https", "127.0.0.1:8023", true},
      {"http://127.0.0.1:8023", "https", "127.0.0.1:8023", false},  // a wss server and a plain page
      {"https://127.0.0.1:8023", "http", "127.0.0.1:8023", false},
      {"http://LOCALHOST:8023", "http", "localhost:8023", true},
      {"http://127.0.0.1:9999", "http", "127.0.0.1:8023", false},  // another port is another site's page
      {"http://evil.example", "http", "127.0.0.1:8023", false},
      {"http://127.0.0.1:8023.evil", "http", "127.0.0.1:8023", false},
      {"http://", "http", "", false},
      {"null", "http", "127.0.0.1:8023", false},
      {"", "http", "127.0.0.1:8023", false},
      {"http://127.0.0.1:8023", "http", "", false},
      {"https://bbs.example.org", "http", "127.0.0.1:8023", true},
      {"https://bbs.example.org.evil", "http", "127.0.0.1:8023", false},
  };
  for (const Case& c : cases) {
    // The row is printed on failure, because every row shares this one line.
    EXPECT_EQ(OriginAllowed(c.origin, c.scheme, c.host, extra), c.allowed)
        << c.origin << " / " << c.scheme << " / " << c.host;
  }
}

// A name the attacker owns that resolves to this machine must not reach
// the page; addresses and the sysop's names do, on any port (a tunnel's).
TEST(HttpFieldsTest, HostMustNameThisServer) {
  const HostNames loopback{"127.0.0.1", {"bbs.example.org"}};
  const HostNames wildcard{"0.0.0.0", {}};
  const HostNames v6{"::1", {}};
  struct Case {
    // Points at the locals above, so they must outlive the table.
    const HostNames* names;
    const char* host;
    bool allowed;
  } cases[] = {
      {&loopback, "127.0.0.1:8023", true},
      {&loopback, "127.0.0.1:9000", true},
      {&loopback, "localhost:8023", true},
      {&loopback, "BBS.example.org", true},
      {&loopback, "bbs.example.org:443", true},
      {&loopback, "evil.example:8023", false},
      {&loopback, "10.0.0.5:8023", false},
      {&loopback, "127.0.0.1:80x", false},
      {&loopback, "127.0.0.1:", false},
      {&loopback, "", false},
      {&loopback, "bbs.example.org@evil", false},
      {&wildcard, "192.168.1.9:8023", true},
      {&wildcard, "[::1]:8023", true},
      {&wildcard, "localhost:8023", false},
      {&wildcard, "evil.example", false},
      {&v6, "[::1]:8023", true},
      {&v6, "[::1", false},
      {&v6, "[::1]x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostAllowed(c.host, *c.names), c.allowed) << c.host << " on " << c.names->listen_address;
  }
}

TEST(RequestLogTest, ValuesStayOnOneLine) {
  EXPECT_EQ(LogValue("/a\r\n+ 00:00:00  forged"), "/a\\x0D\\x0A+ 00:00:00  forged");
  EXPECT_EQ(LogValue("\\x41\xff"), "\\x5Cx41\\xFF");
  EXPECT_EQ(LogValue(std::string(500, 'a'), 10), std::string(10, 'a') + "...");
  LocalTime t;
  t.year = 2027;
  t.month = 1;
  t.day = 4;
  t.hour = 3;
  t.minute = 4;
  t.second = 5;
  EXPECT_EQ(FormatLogLine(t, "Web x"), "+ 2027-01-04T03:04:05  Web x\r\n");
}

TEST(SessionsTest, TokensAreRandomAndSessionsEnd) {
  Sessions s;
  std::string a = s.open("jay", "10.0.0.1", 0);
  std::string b = s.open("jay", "10.0.0.2", 0);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_EQ(s.user_of(a, 1000), "jay");
  EXPECT_EQ(s.user_of("not" + a, 1000), std::nullopt);
  s.close(a);
  EXPECT_EQ(s.user_of(a, 1000), std::nullopt);
  // Use keeps a session alive; idleness ends it.
  EXPECT_EQ(s.user_of(b, Sessions::kIdleLimitMs), "jay");
  EXPECT_EQ(s.user_of(b, 2 * Sessions::kIdleLimitMs + 1), std::nullopt);
  EXPECT_EQ(SessionCookie("t", false), "yakkaweb=t; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_NE(SessionCookie("t", true).find("; Secure"), std::string::npos);
}

TEST(SessionsTest, ALifetimeUseCannotStretchAndTheUsersListOfSessions) {
  Sessions s;
  std::string a = s.open("jay", "10.0.0.1", 0);
  const int64_t hour = 60 * 60 * 1000;
  for (int64_t t = hour; t <= Sessions::kLifetimeMs; t += hour) ASSERT_EQ(s.user_of(a, t), "jay") << t;
  EXPECT_EQ(s.user_of(a, Sessions::kLifetimeMs + 1), std::nullopt);

  std::string b = s.open("jay", "10.0.0.1", 100);
  std::string c = s.open("jay", "10.0.0.2", 200);
  std::string d = s.open("kim", "10.0.0.3", 300);
  std::vector<Sessions::Listed> listed = s.list("jay", c, 1300);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].address, "10.0.0.1");
  EXPECT_EQ(listed[0].age_ms, 1200);
  EXPECT_FALSE(listed[0].current);
  EXPECT_TRUE(listed[1].current);
  for (const Sessions::Listed& l : listed) {
    EXPECT_EQ(l.id.size(), 16u);
    EXPECT_EQ(b.find(l.id), std::string::npos);  // no part of a token
    EXPECT_EQ(c.find(l.id), std::string::npos);
  }
  EXPECT_EQ(s.close_user("jay").size(), 2u);
  EXPECT_TRUE(s.list("jay", c, 1400).empty());
  EXPECT_EQ(s.user_of(d, 1400), "kim");
}

// An IPv6 address needs brackets, since in "::1:8080" the port can't be told from the address.
// Port 0 is accepted, 65536 is one past the largest, and an empty address is refused.
TEST(CommandLineTest, ListenAddresses) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    int port;
  } cases[] = {
      {"127.0.0.1:8023", true, "127.0.0.1", 8023},
      {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"[::1]:8080", true, "::1", 8080},
      {"127.0.0.1:0", true, "127.0.0.1", 0},
      {"::1:8080", false, "", 0},
      {"127.0.0.1", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:80x", false, "", 0},
      {":80", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string address;
    int port = -1;
    EXPECT_EQ(ParseListenAddress(c.text, &address, &port), c.ok) << c.text;
    // The outputs are compared just for accepted text, so the blanks and zeros in the other rows
    // promise nothing.
    if (c.ok) {
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(CommandLineTest, ArgumentsAndErrors) {
  std::string error;
  auto command = ParseWebCommandLine(
      {"--listen", "[::1]:9000", "--origin", "https://bbs.example.org/", "--secure-cookie"}, &error);
  ASSERT_TRUE(command) << error;
  EXPECT_EQ(command->settings.port, 9000);
  EXPECT_EQ(command->settings.extra_origins, std::vector<std::string>{"https://bbs.example.org"});
  EXPECT_EQ(command->settings.host_names, std::vector<std::string>{"bbs.example.org"});
  EXPECT_TRUE(command->settings.secure_cookie);
  EXPECT_FALSE(ParseWebCommandLine({"--listen"}, &error));
  EXPECT_FALSE(ParseWebCommandLine({"--add-user", "bad:name"}, &error));
  auto watcher = ParseWebCommandLine({"--add-user", "sam", "--read-only"}, &error);
  ASSERT_TRUE(watcher) << error;
  EXPECT_TRUE(watcher->read_only);
  EXPECT_FALSE(ParseWebCommandLine({"--read-only"}, &error));
  EXPECT_FALSE(ParseWebCommandLine({"--origin", "evil.example"}, &error));
  EXPECT_FALSE(ParseWebCommandLine({"--origin", "https://"}, &error));
  auto hosts = ParseWebCommandLine({"--host", "bbs.local", "--host", "10.0.0.5"}, &error);
  ASSERT_TRUE(hosts) << error;
  EXPECT_EQ(hosts->settings.host_names, (std::vector<std::string>{"bbs.local", "10.0.0.5"}));
  EXPECT_FALSE(ParseWebCommandLine({"--host", "bbs.local:80"}, &error));
  EXPECT_FALSE(ParseWebCommandLine({"--host", "Bad/Name"}, &error));
  // TLS takes a certificate and a key, and keeps the cookie to TLS.
  auto tls = ParseWebCommandLine({"--tls-cert", "c.pem", "--tls-key", "k.pem"}, &error);
  ASSERT_TRUE(tls) << error;
  EXPECT_TRUE(tls->settings.secure_cookie);
  EXPECT_FALSE(ParseWebCommandLine({"--tls-cert", "c.pem"}, &error));
  EXPECT_FALSE(ParseWebCommandLine({"--frobnicate"}, &error));
  EXPECT_EQ(error, "unknown option --frobnicate");
}

}  // namespace
}  // namespace yakka
