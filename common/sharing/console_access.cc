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
  if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] == group) return true;
  return false;
}

// A directory others cannot plant sockets in: a real directory, not a link,
// writable by its group only when that is the sysop group.
bool SafeDirectory(const std::string& dir, const struct stat& st, std::optional<gid_t> sysop_group,
                   std::string& error) {
  if (!S_ISDIR(st.st_mode)) {
    error = dir + " is not a directory";
    return false;
  }
  if (st.st_mode & S_IWOTH) {
    error = dir + " may be written by anyone";
    return false;
  }
  if ((st.st_mode & S_IWGRP) && (!sysop_group || st.st_gid != *sysop_group)) {
    error = dir + " may be written by a group other than the sysop group";
    return false;
  }
  return true;
}

std::string ChooseDirectory(const Environment& env, bool make, std::string& error) {
  ConsoleAccess access = ConsoleAccess::ForProcess(env);
  std::vector<std::string> candidates;
  if (auto run = env.get("YAKKA_RUN"); run && !run->empty()) {
    candidates.push_back(*run);
  } else {
    candidates.push_back(kSystemRunDirectory);
    if (auto xdg = env.get("XDG_RUNTIME_DIR"); xdg && !xdg->empty()) candidates.push_back(*xdg + "/yakka");
  }
  error.clear();
  for (const std::string& dir : candidates) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) {
      if (errno != ENOENT || !make) {
        error = dir + ": " + std::strerror(errno);
        continue;
      }
      if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir + ": " + std::strerror(errno);
        continue;
      }
      // Handed to the sysop group only when this user may give it away.
      if (access.sysop_group && chown(dir.c_str(), static_cast<uid_t>(-1), *access.sysop_group) == 0)
        chmod(dir.c_str(), 02770);
      if (lstat(dir.c_str(), &st) != 0) {
        error = dir + ": " + std::strerror(errno);
        continue;
      }
    }
    if (S_ISLNK(st.st_mode)) {
      error = dir + " is a symbolic link";
      continue;
    }
    if (!SafeDirectory(dir, st, access.sysop_group, error)) continue;
    if (make && st.st_uid != access.own_uid && st.st_uid != 0) {
      error = dir + " belongs to another user";
      continue;
    }
    error.clear();
    return dir;
  }
  return "";
}

}  // namespace

ConsoleAccess ConsoleAccess::ForProcess(const Environment& env) {
  ConsoleAccess access;
  access.own_uid = geteuid();
  if (auto name = env.get("YAKKA_SYSOP_GROUP")) access.sysop_group = GroupNamed(*name);
  return access;
}

bool ConsoleAccess::allows(uid_t uid, gid_t gid) const {
  if (uid == own_uid || uid == 0) return true;
  if (directory_owner && uid == *directory_owner) return true;
  return sysop_group && InGroup(uid, gid, *sysop_group);
}

std::optional<PeerCredentials> PeerOf(int socket_fd) {
  ucred cred;
  socklen_t size = sizeof cred;
  if (getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
    return std::nullopt;
  return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

std::string ConsoleRunDirectory(const Environment& env, std::string& error) {
  return ChooseDirectory(env, true, error);
}

std::string FindConsoleRunDirectory(const Environment& env, std::string& error) {
  return ChooseDirectory(env, false, error);
}

std::string ConsoleSocketPath(const std::string& dir, int node) {
  return dir + "/node-" + std::to_string(node) + ".sock";
}

std::string ConsoleLockPath(const std::string& dir, int node) {
  return dir + "/node-" + std::to_string(node) + ".lock";
}

int NodeOfSocketName(const std::string& name) {
  constexpr std::string_view kPrefix = "node-", kSuffix = ".sock";
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return 0;
  std::string digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (digits.size() > 5 || digits[0] == '0') return 0;
  int node = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    node = node * 10 + (c - '0');
  }
  return node <= 65535 ? node : 0;
}

}  // namespace yakka
