#include "web/accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

TEST(AccountsTest, HashIsSaltedAndVerifies) {
  std::string a = HashPassword("correct horse");
  std::string b = HashPassword("correct horse");
  ASSERT_TRUE(a.starts_with("$y$")) << a;
  EXPECT_NE(a, b);  // a fresh salt each time
  EXPECT_TRUE(PasswordMatches("correct horse", a));
  EXPECT_FALSE(PasswordMatches("correct horse ", a));
  EXPECT_FALSE(PasswordMatches("", a));
  EXPECT_FALSE(PasswordMatches("correct horse", "$y$garbage"));
}

TEST(AccountsTest, ParseSkipsDamagedLines) {
  std::vector<Account> accounts = ParseAccounts(
      "jay:$y$abc\r\n"
      "no colon here\n"
      "bad name!:$y$def\n"
      "empty:\n"
      "plain:notahash\n"
      "sue.b-2:$6$xyz");
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].name, "jay");
  EXPECT_EQ(accounts[0].hash, "$y$abc");
  EXPECT_EQ(accounts[1].name, "sue.b-2");
}

TEST(AccountsTest, CheckRefusesUnknownNamesAndWrongPasswords) {
  AccountList list({{"jay", HashPassword("sysop-secret")}});
  EXPECT_TRUE(list.check("jay", "sysop-secret"));
  EXPECT_FALSE(list.check("jay", "sysop-secreT"));
  EXPECT_FALSE(list.check("JAY", "sysop-secret"));
  EXPECT_FALSE(list.check("nobody", "sysop-secret"));
}

TEST(AccountsTest, StoreAddsReplacesAndKeepsTheFilePrivate) {
  test::TempDir dir;
  std::string path = dir.path() + "/accounts";
  std::string error;
  ASSERT_TRUE(StoreAccount(path, {"jay", HashPassword("first-pass")}, &error)) << error;
  ASSERT_TRUE(StoreAccount(path, {"sue", HashPassword("sues-pass")}, &error)) << error;
  ASSERT_TRUE(StoreAccount(path, {"jay", HashPassword("second-pass")}, &error)) << error;
  std::optional<AccountList> list = LoadAccounts(path, &error);
  ASSERT_TRUE(list) << error;
  EXPECT_TRUE(list->check("jay", "second-pass"));
  EXPECT_FALSE(list->check("jay", "first-pass"));
  EXPECT_TRUE(list->check("sue", "sues-pass"));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AccountsTest, MissingFileIsAnError) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(LoadAccounts(dir.path() + "/none", &error));
  EXPECT_NE(error.find("Cannot read the accounts file"), std::string::npos);
}

}  // namespace
}  // namespace yakka
