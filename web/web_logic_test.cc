// The pure pieces of the server: login throttle, cookies and forms, the
// Origin check, the log's values and the command line.
#include <gtest/gtest.h>

#include "web/command_line.h"
#include "web/http_fields.h"
#include "web/login_throttle.h"
#include "web/request_log.h"
#include "web/sessions.h"

namespace yakka {
namespace {

TEST(LoginThrottleTest, WaitDoublesUpToAMinuteAndSuccessClears) {
  LoginThrottle t;
  EXPECT_EQ(t.wait_ms("a", 0), 0);
  const int64_t expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
  int64_t now = 0;
  for (int64_t wait : expected) {
    t.failed("a", now);
    EXPECT_EQ(t.wait_ms("a", now), wait);
    EXPECT_EQ(t.wait_ms("a", now + wait - 1), 1);
    EXPECT_EQ(t.wait_ms("b", now), 0);  // other keys unaffected
    now += wait;
    EXPECT_EQ(t.wait_ms("a", now), 0);
  }
  t.succeeded("a");
  t.failed("a", now);
  EXPECT_EQ(t.wait_ms("a", now), 1000);
}

TEST(LoginThrottleTest, OldFailuresAreForgottenAndTheTableStaysBounded) {
  LoginThrottle t;
  for (int i = 0; i < 5; ++i) t.failed("a", 0);
  t.failed("b", LoginThrottle::kForgetAfterMs + 1);  // sweeps "a"
  EXPECT_EQ(t.wait_ms("a", LoginThrottle::kForgetAfterMs + 1), 0);
  for (size_t i = 0; i < LoginThrottle::kMaxKeys + 10; ++i) t.failed("k" + std::to_string(i), 100);
  // The newest failure is always kept.
  EXPECT_GT(t.wait_ms("k" + std::to_string(LoginThrottle::kMaxKeys + 9), 100), 0);
}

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
  std::string a = s.open("jay", 0);
  std::string b = s.open("jay", 0);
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
