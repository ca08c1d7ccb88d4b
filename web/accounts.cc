#include "web/accounts.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace yakka {

namespace {

// yescrypt at the library's default cost: tens of milliseconds a try.
constexpr const char* kHashPrefix = "$y$";

// Reads errno, so it must be called before a close or unlink that could change it.
std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// crypt_r's state is large (tens of kilobytes): kept off the stack.
std::string Crypt(const std::string& password, const char* setting) {
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_r(password.c_str(), setting, data.get());
  // Failure is "*" followed by something, or null on some builds.
  if (out == nullptr || out[0] == '*') return {};
  // The result points into `data`, so it is copied into the string before `data` is freed.
  return out;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Differences are gathered over the full length instead of stopping at the first one, so the
  // time does not tell how many leading characters matched.
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// A hash of a password nobody has, checked against for unknown names.
const std::string& DecoyHash() {
  // Made once, on the first call, and kept for the life of the program; the AccountList
  // constructor makes that call.
  static const std::string hash = HashPassword("decoy password for unknown names");
  return hash;
}

}  // namespace

bool ValidAccountName(std::string_view name) {
  // The allowed characters leave out the colon and the line break, so a valid name cannot upset
  // the "name:hash" lines.
  if (name.empty() || name.size() > 32) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::vector<Account> ParseAccounts(std::string_view text) {
  std::vector<Account> accounts;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    std::string_view hash = line.substr(colon + 1);
    bool read_only = false;
    // Hashes never hold a ':', so one more field is the role; a role not
    // known is skipped with its line rather than read as full rights.
    if (size_t role = hash.find(':'); role != std::string_view::npos) {
      if (hash.substr(role + 1) != kReadOnlyRole) continue;
      read_only = true;
      hash = hash.substr(0, role);
    }
    if (!ValidAccountName(name) || hash.empty() || hash[0] != '$') continue;
    accounts.push_back({std::string(name), std::string(hash), read_only});
  }
  return accounts;
}

std::string FormatAccounts(const std::vector<Account>& accounts) {
  std::string text;
  for (const Account& a : accounts) {
    text += a.name + ":" + a.hash;
    if (a.read_only) text += ":" + std::string(kReadOnlyRole);
    text += "\n";
  }
  return text;
}

std::string HashPassword(const std::string& password) {
  // Receives the prefix, the cost and the salt as one string, which crypt then takes as its
  // setting.
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // Null random bytes: the library takes them from the kernel itself.
  if (crypt_gensalt_rn(kHashPrefix, 0, nullptr, 0, setting, sizeof setting) == nullptr) {
    return {};
  }
  return Crypt(password, setting);
}

bool PasswordMatches(const std::string& password, const std::string& hash) {
  // The stored hash serves as the setting: crypt takes the method, cost and salt from its front,
  // so the same password gives the same string again.
  std::string computed = Crypt(password, hash.c_str());
  // A failed hash comes back empty and must not match an empty stored one.
  return !computed.empty() && ConstantTimeEqual(computed, hash);
}

AccountList::AccountList(std::vector<Account> accounts) : accounts_(std::move(accounts)) {
  DecoyHash();
}

// The pointer leads into this list and is good only while the list lives. With a name held twice,
// the first entry counts.
const Account* AccountList::find(std::string_view name) const {
  for (const Account& a : accounts_) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

bool AccountList::check(std::string_view name, const std::string& password) const {
  const Account* account = find(name);
  if (account == nullptr) {
    // Run for its time alone; the answer is dropped, and even the decoy's own password is refused.
    PasswordMatches(password, DecoyHash());
    return false;
  }
  return PasswordMatches(password, account->hash);
}

// The rest of `fd`, or nullopt with errno set.
static std::optional<std::string> ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal that arrived before any data is no error; the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > (1u << 20)) break;  // no sysop list is this long
  }
  return text;
}

// The accounts file open for reading, its status in `st`; -1 with `error`
// set (and errno ENOENT for a missing file) otherwise. Never waits: a FIFO
// or a device at the path is refused, not read.
static int OpenAccountsFile(const std::string& path, struct stat* st, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 || ::fstat(fd, st) != 0) {
    const int err = errno;
    *error = ErrnoText("Cannot read the accounts file", path);
    if (fd >= 0) ::close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    ::close(fd);
    *error = "The accounts file " + path + " is not a regular file";
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// The whole file, or nullopt with `error` and errno set (ENOENT for a
// missing one).
static std::optional<std::string> ReadAccountsText(const std::string& path, std::string* error) {
  struct stat st{};
  int fd = OpenAccountsFile(path, &st, error);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text = ReadAll(fd);
  int err = errno;
  ::close(fd);
  errno = err;
  if (!text) *error = ErrnoText("Cannot read the accounts file", path);
  return text;
}

namespace {

// Whole nanoseconds in one number, so two changes within the same second can still differ.
int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Device and inode are part of the stamp because a file renamed into place, as StoreAccount does
// it, is a different inode even when size and time agree.
AccountsFileStamp StampOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

}  // namespace

AccountsFileStamp StampAccountsFile(const std::string& path) {
  struct stat st{};
  // The default stamp has size -1, which no real file has, so a file that vanishes or comes back
  // shows as a change.
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampOf(st);
}

std::optional<AccountList> LoadAccounts(const std::string& path, std::string* error,
                                        AccountsFileStamp* stamp) {
  // Checked on the descriptor that is read, so the file cannot be swapped
  // between the check and the read.
  struct stat st{};
  int fd = OpenAccountsFile(path, &st, error);
  if (fd < 0) return std::nullopt;
  std::string refusal;
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    refusal = "The accounts file " + path + " belongs to another user (uid " +
              std::to_string(st.st_uid) + "): chown it to the user yakkaweb runs as";
  } else if ((st.st_mode & 0022) != 0) {
    refusal = "Others may write the accounts file " + path + ": chmod 600 it";
  }
  if (!refusal.empty()) {
    ::close(fd);
    *error = refusal;
    return std::nullopt;
  }
  std::optional<std::string> text = ReadAll(fd);
  int err = errno;
  ::close(fd);
  if (!text) {
    errno = err;
    *error = ErrnoText("Cannot read the accounts file", path);
    return std::nullopt;
  }
  std::vector<Account> accounts = ParseAccounts(*text);
  if (accounts.empty()) {
    *error = "The accounts file " + path + " holds no account";
    return std::nullopt;
  }
  if (stamp != nullptr) *stamp = StampOf(st);
  return AccountList(std::move(accounts));
}

std::vector<std::string> AccountsEnded(const AccountList& before, const AccountList& after) {
  std::vector<std::string> ended;
  for (const Account& a : before.all()) {
    const Account* now = after.find(a.name);
    if (now == nullptr || now->hash != a.hash || now->read_only != a.read_only) ended.push_back(a.name);
  }
  return ended;
}

bool AccountsFileStorable(const std::string& path, std::string* error) {
  struct stat st{};
  const int fd = OpenAccountsFile(path, &st, error);
  if (fd < 0) return errno == ENOENT;
  ::close(fd);
  return true;
}

bool StoreAccount(const std::string& path, const Account& account, std::string* error) {
  std::vector<Account> accounts;
  std::string unread;
  if (std::optional<std::string> text = ReadAccountsText(path, &unread)) {
    accounts = ParseAccounts(*text);
  } else if (errno != ENOENT) {
    *error = unread;
    return false;
  }
  bool replaced = false;
  for (Account& a : accounts) {
    if (a.name == account.name) {
      a.hash = account.hash;
      a.read_only = account.read_only;
      replaced = true;
    }
  }
  if (!replaced) accounts.push_back(account);

  std::string temp = path + ".new";
  ::unlink(temp.c_str());
  // O_EXCL and O_NOFOLLOW: a link planted under the temporary name is
  // never written through.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = ErrnoText("Cannot write", temp);
    return false;
  }
  std::string text = FormatAccounts(accounts);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = ErrnoText("Cannot write", temp);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    *error = ErrnoText("Cannot write", temp);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    *error = ErrnoText("Cannot replace", path);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace yakka
