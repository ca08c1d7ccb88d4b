// The sysops who may log in to yakkaweb: a text file of "name:hash" lines,
// the hash a salted, slow crypt(3) string (yescrypt). The file holds no
// password in the clear and is written with mode 0600. An account that may
// only watch is "name:hash:read-only": a yakkaweb that knows no roles takes
// ":read-only" for part of the hash, so such an account cannot log in
// there at all rather than log in able to type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yakka {

struct Account {
  std::string name;
  std::string hash;
  // Watches doors and reads messages; never types to a door or changes
  // the message base.
  bool read_only = false;
};

inline constexpr std::string_view kReadOnlyRole = "read-only";

// The shortest password an account may have, typed or changed in the page.
inline constexpr size_t kShortestPassword = 8;

// Names are what a sysop types: 1-32 letters, digits, '.', '_' or '-'.
bool ValidAccountName(std::string_view name);

// Lines that are not "name:hash" or "name:hash:read-only" with a valid
// name are skipped, so a damaged line never locks every sysop out.
std::vector<Account> ParseAccounts(std::string_view text);
std::string FormatAccounts(const std::vector<Account>& accounts);

// A new hash with a fresh random salt; empty when the library fails.
std::string HashPassword(const std::string& password);
// Compares in constant time once the hash is computed.
bool PasswordMatches(const std::string& password, const std::string& hash);

class AccountList {
 public:
  // Also makes the hash unknown names are checked against, so the first
  // unknown name costs no more than the others.
  explicit AccountList(std::vector<Account> accounts);
  const Account* find(std::string_view name) const;
  const std::vector<Account>& all() const { return accounts_; }
  // True when the password is right. An unknown name costs the same hash
  // as a known one, so timing tells nobody which names exist.
  bool check(std::string_view name, const std::string& password) const;

 private:
  std::vector<Account> accounts_;
};

// What tells a changed accounts file from the one read before.
struct AccountsFileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const AccountsFileStamp&) const = default;
};
// The file's stamp now; size -1 when it cannot be looked at.
AccountsFileStamp StampAccountsFile(const std::string& path);

// Reads the accounts file; nullopt with `error` set when it cannot be read,
// holds no account, or could have been written by somebody else (anyone
// with an account has a shell through the door): it must be a regular
// file owned by this user or root and writable by its owner alone.
// `stamp`, when given, is the stamp of the file that was read.
std::optional<AccountList> LoadAccounts(const std::string& path, std::string* error,
                                        AccountsFileStamp* stamp = nullptr);
// The names whose password or role changed, or which are gone, from
// `before` to `after`: their sessions must end.
std::vector<std::string> AccountsEnded(const AccountList& before, const AccountList& after);
// True when the accounts file is missing or a regular file that can be
// read: what StoreAccount will take, checked before a password is asked.
// False with `error` set otherwise (a FIFO or device is never waited on).
bool AccountsFileStorable(const std::string& path, std::string* error);
// Adds or replaces one account, password and role: the new file is written beside the old one
// and renamed into place. False with `error` set on failure.
bool StoreAccount(const std::string& path, const Account& account, std::string* error);

}  // namespace yakka
