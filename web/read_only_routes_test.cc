// A read-only account as the routes see it: logged in like any other, its
// console marked watch-only, every change to the message base refused.
#include <gtest/gtest.h>

#include "web/http_fields.h"
#include "web/http_routes.h"

namespace yakka {
namespace {

constexpr const char* kHost = "127.0.0.1:8080";
constexpr const char* kOrigin = "http://127.0.0.1:8080";

HttpRequest Request(const std::string& method, const std::string& path, const std::string& cookie = "") {
  HttpRequest r;
  r.method = method;
  r.path = path;
  r.peer = "127.0.0.1";
  r.host = kHost;
  r.origin = kOrigin;
  r.cookie = cookie;
  return r;
}

class ReadOnlyRoutesTest : public ::testing::Test {
 protected:
  ReadOnlyRoutesTest()
      : routes_(settings_, AccountList({{"jay", HashPassword("sysop-pass")}, {"sam", HashPassword("watch-pass"), true}})) {}

  // The session cookie of a login, as the browser sends it back.
  std::string LogIn(const std::string& name, const std::string& password) {
    HttpRequest r = Request("POST", "/login");
    r.body = "user=" + name + "&password=" + password;
    r.content_length = std::to_string(r.body.size());
    const HttpAnswer a = routes_.answer(r, 1000);
    EXPECT_EQ(a.status, 303u) << a.body;
    return a.set_cookie.substr(0, a.set_cookie.find(';'));
  }

  WebSettings settings_;
  WebRoutes routes_;
};

TEST_F(ReadOnlyRoutesTest, TheConsoleWatchesAndTheBaseIsOnlyRead) {
  const std::string watcher = LogIn("sam", "watch-pass");
  const std::string sysop = LogIn("jay", "sysop-pass");
  const UpgradeDecision watching = routes_.upgrade(Request("WebSocket", "/ws", watcher), 2000);
  EXPECT_EQ(watching.status, 101u);
  EXPECT_TRUE(watching.read_only);
  const UpgradeDecision typing = routes_.upgrade(Request("WebSocket", "/ws", sysop), 2000);
  EXPECT_EQ(typing.status, 101u);
  EXPECT_FALSE(typing.read_only);
  for (const char* path : {"/api/messages/1/delete", "/api/messages/1/mark"}) {
    const HttpAnswer refused = routes_.answer(Request("POST", path, watcher), 3000);
    EXPECT_EQ(refused.status, 403u) << path;
    EXPECT_NE(refused.body.find("may only read"), std::string::npos) << path;
    // The sysop's request goes on to the base (none is served here).
    EXPECT_NE(routes_.answer(Request("POST", path, sysop), 3000).status, 403u) << path;
  }
  // The role taken away ends the sessions it was given to.
  std::vector<std::string> ended =
      routes_.replace_accounts(AccountList({{"jay", HashPassword("sysop-pass"), true}, {"sam", "$y$other", true}}));
  EXPECT_EQ(ended.size(), 2u);
  EXPECT_EQ(routes_.upgrade(Request("WebSocket", "/ws", sysop), 4000).user, std::nullopt);
}

}  // namespace
}  // namespace yakka
