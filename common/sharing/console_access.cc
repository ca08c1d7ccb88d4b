/*
 * Finds the directory where the door sockets live and decides which users may be at the other end
 * of one. Choose walks the candidate directories, lets Usable judge each, and gathers the path,
 * the error text and a ConsoleAccess in one RunDirectory; door and console share it and differ
 * only in the `make` flag. ConsoleAccess::allows then judges the uid and gid that PeerOf reads
 * from a connected socket. The last functions turn node numbers into file names and back.
 */
#include "common/sharing/console_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace yakka {
namespace {

constexpr const char* kSystemRunDirectory = "/run/yakka";

std::optional<gid_t> GroupNamed(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::vector<char> buf(16384);
  group entry;
  group* found = nullptr;
  // getgrnam_r returns 0 even when no such group exists and then leaves `found` null, so both are
  // tested.
  if (getgrnam_r(name.c_str(), &entry, buf.data(), buf.size(), &found) != 0 || !found)
    return std::nullopt;
  return found->gr_gid;
}

// Whether the user `uid` (primary group `gid`) belongs to `group`, by the
// group database as well as the primary group the kernel reported.
bool InGroup(uid_t uid, gid_t gid, gid_t group) {
  if (gid == group) return true;
  std::vector<char> buf(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buf.data(), buf.size(), &found) != 0 || !found) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // Room for 64 groups at first. For a user with more, getgrouplist returns -1 and writes the
  // number needed to `count`, so the second call gets a vector of that size.
  if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  // `count` is now the number of groups found. Entries past it are still zero and would match
  // group 0, so the loop must not run over the whole vector.
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] == group) return true;
  return false;
}

std::string GroupName(gid_t gid) {
  std::vector<char> buf(16384);
  group entry;
  group* found = nullptr;
  if (getgrgid_r(gid, &entry, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

// Whether root placed `dir` for its owner: its parent is root's and no one
// else may write in it.
bool PlacedByRoot(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Trailing slashes are gone by now, so what precedes the last slash is the parent: "/run/yakka/"
  // gives "/run", "/yakka" gives "/" and a bare "yakka" gives ".".
  const size_t slash = dir.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Judges `dir` (lstat in `st`) by the one rule; fills in the sysop group.
bool Usable(const std::string& dir, const struct stat& st, const std::optional<std::string>& group_name,
            bool for_door, RunDirectory& out) {
  // The caller fills `st` with lstat, so a link shows up here as itself and not as the directory
  // it leads to.
  if (S_ISLNK(st.st_mode)) {
    out.error = dir + " is a symbolic link";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    out.error = dir + " is not a directory";
    return false;
  }
  if (st.st_mode & S_IWOTH) {
    out.error = dir + " may be written by anyone";
    return false;
  }
  const uid_t own = out.access.own_uid;
  if (st.st_uid != own && st.st_uid != 0 && !PlacedByRoot(dir)) {
    out.error = dir + " belongs to another user";
    return false;
  }
  std::optional<gid_t> named;
  if (group_name && !group_name->empty()) {
    named = GroupNamed(*group_name);
    // An unknown name is reported here only without the set-group-ID bit. With the bit, the empty
    // `named` differs from st_gid and ends in the mismatch error below.
    if (!named && !(st.st_mode & S_ISGID)) {
      out.error = "YAKKA_SYSOP_GROUP names no group: " + *group_name;
      return false;
    }
  }
  std::optional<gid_t> sysop_group = named;
  if (st.st_mode & S_ISGID) {
    if (group_name && !group_name->empty() && named != st.st_gid) {
      out.error = dir + " is shared with group " + GroupName(st.st_gid) + ", but YAKKA_SYSOP_GROUP is " +
                  *group_name;
      return false;
    }
    sysop_group = st.st_gid;
  }
  // Mode 0770 without set-group-ID thus passes only when YAKKA_SYSOP_GROUP names the directory's
  // own group.
  if ((st.st_mode & S_IWGRP) && (!sysop_group || st.st_gid != *sysop_group)) {
    out.error = dir + " may be written by a group other than the sysop group";
    return false;
  }
  // A door makes its socket here. A console only connects, which needs
  // no more than a look inside a directory shared with the sysop group.
  const bool shared = sysop_group && st.st_gid == *sysop_group;
  // A console needs write permission as well when the directory is not shared with the sysop
  // group.
  if (access(dir.c_str(), for_door || !shared ? W_OK | X_OK : X_OK) != 0) {
    out.error = dir + ": this user may not use it (" + std::strerror(errno) + ")";
    return false;
  }
  // Set only after the last check, so a refused candidate leaves no sysop group behind for the
  // next one.
  out.access.sysop_group = sysop_group;
  return true;
}

RunDirectory Choose(const Environment& env, bool make) {
  RunDirectory out;
  out.access.own_uid = geteuid();
  const std::optional<std::string> group_name = env.get("YAKKA_SYSOP_GROUP");
  std::vector<std::string> candidates;
  // A set YAKKA_RUN is the only candidate: when it cannot be used, the defaults are not tried.
  if (auto run = env.get("YAKKA_RUN"); run && !run->empty()) {
    candidates.push_back(*run);
  } else {
    candidates.push_back(kSystemRunDirectory);
    if (auto xdg = env.get("XDG_RUNTIME_DIR"); xdg && !xdg->empty()) candidates.push_back(*xdg + "/yakka");
  }
  for (const std::string& dir : candidates) {
    // `error` still holds the previous candidate's failure here. The first such text is kept in
    // passed_over before the field is cleared for this round.
    if (!out.error.empty() && out.passed_over.empty()) out.passed_over = out.error;
    out.error.clear();
    out.refused = false;
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) {
      if (errno != ENOENT || !make) {
        // A directory that is merely missing does not count as refused; any other lstat failure
        // does.
        out.refused = errno != ENOENT;
        out.error = dir + ": " + std::strerror(errno);
        continue;
      }
      // EEXIST is no failure: another process may have made the directory since the lstat above,
      // and Usable judges whatever is there.
      if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        out.error = dir + ": " + std::strerror(errno);
        continue;
      }
      // Handed to the sysop group only when this user may give it away.
      if (std::optional<gid_t> group = group_name ? GroupNamed(*group_name) : std::nullopt;
          group && chown(dir.c_str(), static_cast<uid_t>(-1), *group) == 0)
        chmod(dir.c_str(), 02770);
      // The first lstat failed, and mkdir, chown and chmod have set owner, group and mode since,
      // so `st` must be read now for Usable.
      if (lstat(dir.c_str(), &st) != 0) {
        out.error = dir + ": " + std::strerror(errno);
        continue;
      }
    }
    if (!Usable(dir, st, group_name, make, out)) {
      out.refused = true;
      continue;
    }
    if (!make) out.access.directory_owner = st.st_uid;
    out.path = dir;
    return out;
  }
  return out;
}

}  // namespace

bool ConsoleAccess::allows(uid_t uid, gid_t gid) const {
  // The cheap comparisons come first; the group database is asked only for a user they do not
  // settle.
  if (uid == own_uid || uid == 0) return true;
  if (directory_owner && uid == *directory_owner) return true;
  return sysop_group && InGroup(uid, gid, *sysop_group);
}

std::optional<PeerCredentials> PeerOf(int socket_fd) {
  ucred cred;
  socklen_t size = sizeof cred;
  // The kernel supplies these credentials itself; they are not data the peer sends over the
  // connection.
  if (getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
    return std::nullopt;
  return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

std::string UserName(uid_t uid) {
  std::vector<char> buf(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buf.data(), buf.size(), &found) != 0 || !found) return std::to_string(uid);
  return found->pw_name;
}

RunDirectory OpenRunDirectory(const Environment& env) { return Choose(env, true); }

RunDirectory FindRunDirectory(const Environment& env) { return Choose(env, false); }

std::string ConsoleSocketPath(const std::string& dir, int node) {
  return dir + "/node-" + std::to_string(node) + ".sock";
}

std::string ConsoleLockPath(const std::string& dir, int node) {
  return dir + "/node-" + std::to_string(node) + ".lock";
}

int NodeOfSocketName(const std::string& name) {
  constexpr std::string_view kPrefix = "node-", kSuffix = ".sock";
  // The length must exceed both affixes together, so at least one character is left and digits[0]
  // exists: "node-.sock" gives 0.
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return 0;
  std::string digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // Five digits keep the sum below 100000, well within int. Refusing a leading zero leaves each
  // node one name, so "node-07.sock" gives 0.
  if (digits.size() > 5 || digits[0] == '0') return 0;
  int node = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    node = node * 10 + (c - '0');
  }
  return node <= 65535 ? node : 0;
}

}  // namespace yakka
