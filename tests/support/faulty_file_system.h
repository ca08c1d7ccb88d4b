// A FileSystem for tests: the real calls, except that the N-th open or the
// N-th write (write and pwrite counted together, from the last arming) fails
// with a chosen errno, once or from then on, as a disk that stays full.
// It also keeps the order of the writes by path, so a test can check which
// file was written when.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/files/file_system.h"

namespace yakka::test {

class FaultyFileSystem final : public FileSystem {
 public:
  // The `nth` (1-based) open from now fails with `err`; with `and_after`
  // every later one fails too.
  void fail_open(int nth, int err, bool and_after = false);
  void fail_write(int nth, int err, bool and_after = false);
  // Disarms both, struck or not.
  void clear_faults();

  // The resolved paths of the writes that succeeded, in order.
  const std::vector<std::string>& written() const { return written_; }
  int opens() const { return opens_; }
  int writes() const { return writes_; }

  int open(const char* path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t read(int fd, void* buffer, size_t size) override;
  ssize_t pread(int fd, void* buffer, size_t size, off_t offset) override;
  ssize_t write(int fd, const void* bytes, size_t size) override;
  ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) override;
  int fstat(int fd, struct stat* st) override;
  int stat(const char* path, struct stat* st) override;
  int lstat(const char* path, struct stat* st) override;
  ssize_t readlink(const char* path, char* target, size_t size) override;
  int fchmod(int fd, mode_t mode) override;
  int fsync(int fd) override;
  int ftruncate(int fd, off_t length) override;
  int flock(int fd, int operation) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;

 private:
  struct Fault {
    int at = 0;  // the count at which it strikes; 0 for none
    int err = 0;
    bool and_after = false;
    // Counts one call; true when it is to fail (errno is then set).
    bool strikes(int count) const;
  };
  bool write_fails();

  Fault open_fault_;
  Fault write_fault_;
  int opens_ = 0;
  int writes_ = 0;
  std::map<int, std::string> paths_;
  std::vector<std::string> written_;
};

}  // namespace yakka::test
