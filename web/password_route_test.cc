// The page's password change, against a real accounts file.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "web/http_routes.h"

namespace yakka {
namespace {

// Drives one WebRoutes through a login and a run of password changes, with the clock given as
// plain milliseconds so that throttle waits need no sleeping. The order matters, as each request
// meets the throttle state the ones before it left.
HttpRequest Post(const std::string& path, const std::string& body, const std::string& cookie = "") {
  HttpRequest r;
  r.method = "POST";
  r.path = path;
  r.peer = "127.0.0.1";
  r.host = "127.0.0.1:8080";
  r.origin = "http://127.0.0.1:8080";
  r.cookie = cookie;
  r.body = body;
  r.content_length = std::to_string(body.size());
  return r;
}

TEST(PasswordRouteTest, TheOwnPasswordChangesInTheFileWithTheRoleKept) {
  test::TempDir dir;
  WebSettings settings;
  settings.accounts_path = dir.file("accounts");
  const std::vector<Account> accounts{{"jay", HashPassword("sysop-pass")}, {"sam", HashPassword("watch-pass"), true}};
  std::string error;
  for (const Account& a : accounts) ASSERT_TRUE(StoreAccount(settings.accounts_path, a, &error)) << error;
  WebRoutes routes(settings, AccountList(accounts));
  const HttpAnswer login = routes.answer(Post("/login", "user=sam&password=watch-pass"), 1000);
  ASSERT_EQ(login.status, 303u);
  // Keeps only the part before the first semicolon, the name and value, as a browser sends a
  // cookie back without its attributes.
  const std::string cookie = login.set_cookie.substr(0, login.set_cookie.find(';'));

  struct Case {
    const char* what;
    std::string body, cookie;
    unsigned status;
    const char* says;
  };
  // The last two run at the same moment: the wrong guess starts a wait, so even the right password
  // gets 429 there. A wait of up to 1000 ms is rounded up to 1 second.
  const Case cases[] = {
      {"no session", "current=watch-pass&password=new-secret-1", "", 401, "Log in again."},
      {"the current password wrong", "current=guess&password=new-secret-1", cookie, 403, "is wrong"},
      {"a wrong one waits before the next try", "current=watch-pass&password=new-secret-1", cookie, 429,
       "Try again in 1 seconds"},
  };
  for (const Case& c : cases) {
    const HttpAnswer a = routes.answer(Post("/api/password", c.body, c.cookie), 2000);
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_NE(a.body.find(c.says), std::string::npos) << c.what << ": " << a.body;
  }
  // By 5000 the wait is over. The right current password counts as a success for the throttle
  // before the length is checked, so this refusal does not hold up the next try at the same
  // moment.
  const HttpAnswer too_short = routes.answer(Post("/api/password", "current=watch-pass&password=short", cookie), 5000);
  EXPECT_EQ(too_short.status, 400u) << too_short.body;
  const HttpAnswer changed =
      routes.answer(Post("/api/password", "current=watch-pass&password=n%C3%A9w+secret", cookie), 5000);
  ASSERT_EQ(changed.status, 200u) << changed.body;

  std::optional<AccountList> stored = LoadAccounts(settings.accounts_path, &error);
  ASSERT_TRUE(stored) << error;
  // The form's %C3%A9 is one two-byte letter and its + a space.
  EXPECT_TRUE(stored->check("sam", "n\xC3\xA9w secret"));
  EXPECT_TRUE(stored->find("sam")->read_only);
  EXPECT_TRUE(stored->check("jay", "sysop-pass"));
  // Read again, the change ends the account's sessions, this one too.
  EXPECT_EQ(routes.replace_accounts(std::move(*stored)).size(), 1u);
}

}  // namespace
}  // namespace yakka
