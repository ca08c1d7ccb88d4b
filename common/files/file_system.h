// The system calls under Files, behind an interface so that tests can make
// any one of them fail (a full disk at the third write, a busy file at the
// second open) without root or a real full file system. Each call behaves
// as its POSIX namesake: -1 with errno set on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace yakka {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t pread(int fd, void* buffer, size_t size, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* bytes, size_t size) = 0;
  virtual ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int lstat(const char* path, struct stat* st) = 0;
  // Fills `target` with the link's text and ends it with a NUL; the length or -1.
  virtual ssize_t readlink(const char* path, char* target, size_t size) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int flock(int fd, int operation) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
};

// The real calls; one shared object, as the calls hold no state.
FileSystem& PosixFileSystem();

}  // namespace yakka
