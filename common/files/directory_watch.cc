#include "common/files/directory_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace yakka {

namespace {

// Writes, names coming and going, and the directory itself going; not
// opening, reading or closing, which every reader (and a lock) does.
constexpr uint32_t kChanges = IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

DirectoryWatch::DirectoryWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DirectoryWatch::~DirectoryWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool DirectoryWatch::add(const std::string& directory, std::string* error) {
  if (watching(directory)) return true;
  const int wd = fd_ < 0 ? -1 : inotify_add_watch(fd_, directory.c_str(), kChanges);
  if (wd < 0) {
    if (error != nullptr) *error = directory + ": " + std::strerror(fd_ < 0 ? ENOSYS : errno);
    return false;
  }
  // The same directory under another name has the same watch.
  for (Watched& w : watched_)
    if (w.wd == wd) return true;
  watched_.push_back({wd, directory});
  return true;
}

void DirectoryWatch::clear() {
  for (const Watched& w : watched_) inotify_rm_watch(fd_, w.wd);
  watched_.clear();
}

bool DirectoryWatch::watching(const std::string& directory) const {
  return std::any_of(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.directory == directory; });
}

std::vector<DirectoryWatch::Change> DirectoryWatch::take(bool* lost) {
  std::vector<Change> changes;
  if (lost != nullptr) *lost = false;
  if (fd_ < 0) return changes;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buf + at, sizeof event);
      const char* name = buf + at + sizeof(inotify_event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if (at > n) break;  // the kernel gives whole events; never read past what came
      if ((event.mask & IN_Q_OVERFLOW) != 0 && lost != nullptr) *lost = true;
      const int wd = event.wd;
      auto w = std::find_if(watched_.begin(), watched_.end(), [wd](const Watched& x) { return x.wd == wd; });
      if (w == watched_.end()) continue;
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        changes.push_back({w->directory, ""});
        // The kernel has let the watch go (or will): a new add() makes a new one.
        if ((event.mask & IN_IGNORED) != 0) watched_.erase(w);
        continue;
      }
      changes.push_back({w->directory, event.len > 0 ? std::string(name, strnlen(name, event.len)) : ""});
    }
  }
  return changes;
}

}  // namespace yakka
