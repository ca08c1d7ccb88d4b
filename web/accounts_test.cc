/*
 * Runs the accounts code from hashing up to the file: passwords are hashed and matched, lines are
 * parsed and formatted, and accounts are stored and loaded in a temporary directory of each test's
 * own. Where a password has to match, the hash is a real one; elsewhere a short made-up text does.
 */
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

// Two of the six lines survive. The others lack a colon, have a space and '!' in the name, have no
// hash, or have a hash that does not start with '$'. The carriage return is not part of jay's
// hash, and the last line needs no newline.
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

TEST(AccountsTest, AReadOnlyRoleIsKeptAndUnknownRolesAreSkipped) {
  const std::string hash = HashPassword("watch-only");
  // boss has an unknown role and odd an empty one after its second colon; both lines are dropped
  // whole rather than read as full accounts.
  std::vector<Account> accounts =
      ParseAccounts("jay:$y$abc\nwatcher:" + hash + ":read-only\nboss:$y$def:admin\nodd:$y$ghi:\n");
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_FALSE(accounts[0].read_only);
  EXPECT_EQ(accounts[1].name, "watcher");
  EXPECT_EQ(accounts[1].hash, hash);
  EXPECT_TRUE(accounts[1].read_only);
  EXPECT_EQ(FormatAccounts(accounts), "jay:$y$abc\nwatcher:" + hash + ":read-only\n");
  EXPECT_TRUE(AccountList(accounts).check("watcher", "watch-only"));
  // A reader that knows no roles takes the rest of the line for the hash:
  // the password then never matches, so the account cannot log in there.
  EXPECT_FALSE(PasswordMatches("watch-only", hash + ":read-only"));
}

// The second store of each name turns its role round: jay goes from full to read-only and sue back
// to full, since an account given without a role is not read-only.
TEST(AccountsTest, StoreSetsTheRoleGivenEachTime) {
  test::TempDir dir;
  std::string path = dir.path() + "/accounts";
  std::string error;
  ASSERT_TRUE(StoreAccount(path, {"jay", "$y$one"}, &error)) << error;
  ASSERT_TRUE(StoreAccount(path, {"sue", "$y$two", true}, &error)) << error;
  ASSERT_TRUE(StoreAccount(path, {"jay", "$y$three", true}, &error)) << error;
  ASSERT_TRUE(StoreAccount(path, {"sue", "$y$four"}, &error)) << error;
  std::optional<AccountList> list = LoadAccounts(path, &error);
  ASSERT_TRUE(list) << error;
  EXPECT_TRUE(list->find("jay")->read_only);
  EXPECT_FALSE(list->find("sue")->read_only);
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
  // The same name again replaces jay's entry and leaves sue's alone: the old password has to stop
  // working.
  ASSERT_TRUE(StoreAccount(path, {"jay", HashPassword("second-pass")}, &error)) << error;
  std::optional<AccountList> list = LoadAccounts(path, &error);
  ASSERT_TRUE(list) << error;
  EXPECT_TRUE(list->check("jay", "second-pass"));
  EXPECT_FALSE(list->check("jay", "first-pass"));
  EXPECT_TRUE(list->check("sue", "sues-pass"));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask leaves only the permission bits, without the file type: 0600 is read and write for
  // the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AccountsTest, MissingFileIsAnError) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(LoadAccounts(dir.path() + "/none", &error));
  EXPECT_NE(error.find("Cannot read the accounts file"), std::string::npos);
}

// The file gives a shell to whoever has an account in it, so one that
// somebody else could have written is refused, as is one nobody can use.
TEST(AccountsTest, LoadRefusesFilesOthersCouldWriteAndEmptyOnes) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;  // 0: leave it ours
    const char* text;
    const char* error;
  };
  const std::string line = "jay:" + HashPassword("sysop-secret") + "\n";
  const Case cases[] = {
      {"private", 0600, 0, line.c_str(), nullptr},
      {"readable by all", 0644, 0, line.c_str(), nullptr},
      {"world-writable", 0606, 0, line.c_str(), "Others may write"},
      {"group-writable", 0620, 0, line.c_str(), "Others may write"},
      {"another user's", 0600, 65534, line.c_str(), "belongs to another user"},
      {"empty", 0600, 0, "", "holds no account"},
      {"no valid line", 0600, 0, "garbage\n", "holds no account"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    std::string path = dir.path() + "/accounts";
    dir.write("accounts", c.text);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    // Giving a file away usually takes root, so without that right the case is passed over.
    if (c.owner != 0 && ::chown(path.c_str(), c.owner, static_cast<gid_t>(-1)) != 0) continue;
    // A run as that very user would own the file, and there would be nothing to refuse.
    if (c.owner != 0 && ::geteuid() == c.owner) continue;
    std::string error;
    AccountsFileStamp stamp;
    std::optional<AccountList> list = LoadAccounts(path, &error, &stamp);
    if (c.error == nullptr) {
      ASSERT_TRUE(list) << c.what << ": " << error;
      EXPECT_TRUE(list->check("jay", "sysop-secret")) << c.what;
      // The stamp handed back by the load equals one taken afterwards, so a later comparison sees
      // an untouched file as unchanged.
      EXPECT_EQ(stamp, StampAccountsFile(path)) << c.what;
    } else {
      EXPECT_FALSE(list) << c.what;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
  }
}

TEST(AccountsTest, AChangedOrRemovedAccountEndsOnlyThatAccount) {
  AccountList before({{"jay", "$y$one"}, {"sue", "$y$two"}, {"bob", "$y$three"}, {"kim", "$y$five"}});
  AccountList after({{"jay", "$y$one"}, {"sue", "$y$new"}, {"ann", "$y$four"}, {"kim", "$y$five", true}});
  // sue has a new hash, bob is gone and kim became read-only with the same hash. jay is the same
  // and ann is new, so neither is named; the order is that of the old list.
  EXPECT_EQ(AccountsEnded(before, after), (std::vector<std::string>{"sue", "bob", "kim"}));
  EXPECT_TRUE(AccountsEnded(before, before).empty());
}

}  // namespace
}  // namespace yakka
