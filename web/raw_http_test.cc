// Requests taken as raw bytes: their first line read, and the refusal
// written out whole.
#include "web/raw_http.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(RawHttpTest, TheRequestLineIsReadFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    std::string method, path, query;
  } cases[] = {
      {"FOO /login?ended HTTP/1.1\r\nHost: x\r\n\r\n", "FOO", "/login", "ended"},
      {"BREW /pot", "BREW", "/pot", ""},             // no version, no line end yet
      {"FOO  HTTP/1.1\r\n", "FOO", "", ""},           // no path
      {"\x16\x03\x01\x02\x00 x", "", "", ""},         // a TLS hello on the plain port
      {"FOO\r\n/ HTTP/1.1\r\n", "", "", ""},          // no space on the first line
      {"F\xC3\xB6O / HTTP/1.1\r\n", "", "", ""},     // not a token
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    HttpRequest r = RequestFromRawHead(c.bytes);
    EXPECT_EQ(r.method, c.method) << c.bytes;
    EXPECT_EQ(r.path, c.path) << c.bytes;
    EXPECT_EQ(r.query, c.query) << c.bytes;
  }
}

TEST(RawHttpTest, UnknownMethodsAre405AndOtherBytes400WrittenWhole) {
  WebSettings settings;
  WebRoutes routes(settings, AccountList(std::vector<Account>{}));
  struct Case {
    std::string bytes;
    unsigned status;
    std::string allow;
  } cases[] = {
      {"FOO / HTTP/1.1\r\n", 405, "GET, HEAD"},
      {"FOO /logout HTTP/1.1\r\n", 405, "POST"},
      {"CONNECT 127.0.0.1:22 HTTP/1.1\r\n", 405, "GET, HEAD, POST"},
      {"FOO /" + std::string(kMaxPathBytes, 'a') + " HTTP/1.1\r\n", 414, ""},
      {"\x16\x03\x01", 400, ""},
  };
  for (const Case& c : cases) {
    HttpAnswer a = RawRequestAnswer(routes, RequestFromRawHead(c.bytes));
    EXPECT_EQ(a.status, c.status) << c.bytes.substr(0, 40);
    EXPECT_EQ(a.allow, c.allow) << c.bytes.substr(0, 40);
    const std::string bytes = RawAnswerBytes(a, "X-Frame-Options: DENY\r\n");
    EXPECT_TRUE(bytes.starts_with("HTTP/1.1 " + std::to_string(c.status) + " ")) << bytes;
    EXPECT_NE(bytes.find("\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nX-Frame-Options: DENY\r\nConnection: close\r\n\r\n" + a.body), std::string::npos)
        << bytes;
  }
}

}  // namespace
}  // namespace yakka
