/*
 * Takes an exclusive flock() on the named file, creating it when missing, and holds it for the
 * object's lifetime. Calls interrupted by a signal are repeated.
 */
#include "door/message/message_base_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/file_error.h"

namespace yakka {

MessageBaseLock::MessageBaseLock(const Files& files, std::string_view name) {
  std::string path = files.resolve(name);
  do {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    int err = errno;
    ThrowFileError(err, "open", path, err == ENOENT && files.resolver().directory_missing(name));
  }
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    // A constructor that throws never reaches its destructor, so the descriptor is closed here;
    // errno is copied first because close() may change it.
    int err = errno;
    ::close(fd_);
    ThrowFileError(err, "lock", path);
  }
}

MessageBaseLock::~MessageBaseLock() {
  // Closing the only descriptor of this open releases the lock.
  ::close(fd_);
}

}  // namespace yakka
