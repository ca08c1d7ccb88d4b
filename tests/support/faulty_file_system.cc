/*
 * Forwards file calls to a PosixFileSystem, but lets an armed fault answer an open or a write with
 * an error before the real call is made. Opens and writes each advance a running count that is
 * compared with the fault's target. The path given to open is kept per descriptor until close, so
 * that a successful write can be logged under its file's path.
 */
#include "tests/support/faulty_file_system.h"

#include <cerrno>

namespace yakka::test {

// A target of 0 means disarmed, since the callers count from 1. With `at` 3, call 3 fails, and
// call 4 fails only with `and_after`.
bool FaultyFileSystem::Fault::strikes(int count) const {
  if (at == 0 || count < at || (count > at && !and_after)) return false;
  errno = err;
  return true;
}

void FaultyFileSystem::fail_open(int nth, int err, bool and_after) {
  // The counts are never reset, so the target is absolute: after 4 opens, `nth` 1 strikes at 5.
  // Arming again replaces the earlier fault.
  open_fault_ = {opens_ + nth, err, and_after};
}

void FaultyFileSystem::fail_write(int nth, int err, bool and_after) {
  write_fault_ = {writes_ + nth, err, and_after};
}

void FaultyFileSystem::clear_faults() {
  open_fault_ = {};
  write_fault_ = {};
}

int FaultyFileSystem::open(const char* path, int flags, mode_t mode) {
  // A struck open still counts, but creates or truncates nothing.
  if (open_fault_.strikes(++opens_)) return -1;
  int fd = PosixFileSystem().open(path, flags, mode);
  if (fd >= 0) paths_[fd] = path;
  return fd;
}

int FaultyFileSystem::close(int fd) {
  // The kernel may give the same number to the next open, so the old path must go.
  paths_.erase(fd);
  return PosixFileSystem().close(fd);
}

bool FaultyFileSystem::write_fails() { return write_fault_.strikes(++writes_); }

ssize_t FaultyFileSystem::write(int fd, const void* bytes, size_t size) {
  if (write_fails()) return -1;
  ssize_t n = PosixFileSystem().write(fd, bytes, size);
  // A short write is logged too, once per call.
  if (n >= 0) written_.push_back(paths_[fd]);
  return n;
}

ssize_t FaultyFileSystem::pwrite(int fd, const void* bytes, size_t size, off_t offset) {
  if (write_fails()) return -1;
  ssize_t n = PosixFileSystem().pwrite(fd, bytes, size, offset);
  if (n >= 0) written_.push_back(paths_[fd]);
  return n;
}

ssize_t FaultyFileSystem::read(int fd, void* buffer, size_t size) {
  return PosixFileSystem().read(fd, buffer, size);
}
ssize_t FaultyFileSystem::pread(int fd, void* buffer, size_t size, off_t offset) {
  return PosixFileSystem().pread(fd, buffer, size, offset);
}
int FaultyFileSystem::fstat(int fd, struct stat* st) { return PosixFileSystem().fstat(fd, st); }
int FaultyFileSystem::stat(const char* path, struct stat* st) { return PosixFileSystem().stat(path, st); }
int FaultyFileSystem::lstat(const char* path, struct stat* st) { return PosixFileSystem().lstat(path, st); }
ssize_t FaultyFileSystem::readlink(const char* path, char* target, size_t size) {
  return PosixFileSystem().readlink(path, target, size);
}
int FaultyFileSystem::fchmod(int fd, mode_t mode) { return PosixFileSystem().fchmod(fd, mode); }
int FaultyFileSystem::fsync(int fd) { return PosixFileSystem().fsync(fd); }
int FaultyFileSystem::ftruncate(int fd, off_t length) { return PosixFileSystem().ftruncate(fd, length); }
int FaultyFileSystem::flock(int fd, int operation) { return PosixFileSystem().flock(fd, operation); }
int FaultyFileSystem::rename(const char* from, const char* to) { return PosixFileSystem().rename(from, to); }
int FaultyFileSystem::unlink(const char* path) { return PosixFileSystem().unlink(path); }

}  // namespace yakka::test
