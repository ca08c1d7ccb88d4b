/*
 * Passes each FileSystem call on to the system call of the same name and returns its result;
 * readlink alone does more, ending the link's text with a NUL. Callers share the one object that
 * PosixFileSystem returns.
 */
#include "common/files/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace yakka {

namespace {

class Posix final : public FileSystem {
 public:
  // The :: picks the global function; without it the member would call itself.
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int close(int fd) override { return ::close(fd); }
  ssize_t read(int fd, void* buffer, size_t size) override { return ::read(fd, buffer, size); }
  ssize_t pread(int fd, void* buffer, size_t size, off_t offset) override {
    return ::pread(fd, buffer, size, offset);
  }
  ssize_t write(int fd, const void* bytes, size_t size) override { return ::write(fd, bytes, size); }
  ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) override {
    return ::pwrite(fd, bytes, size, offset);
  }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  int lstat(const char* path, struct stat* st) override { return ::lstat(path, st); }
  ssize_t readlink(const char* path, char* target, size_t size) override {
    if (size == 0) return -1;
    // One byte is held back for the NUL, which ::readlink does not write: a size of 4096 takes at
    // most 4095 bytes of text.
    ssize_t n = ::readlink(path, target, size - 1);
    if (n >= 0) target[n] = '\0';
    return n;
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fsync(int fd) override { return ::fsync(fd); }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  int rename(const char* from, const char* to) override { return ::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
};

}  // namespace

FileSystem& PosixFileSystem() {
  // Built on the first call, and once only even when several threads make it.
  static Posix posix;
  return posix;
}

}  // namespace yakka
