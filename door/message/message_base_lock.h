// Nodes share one message base. Each store holds an exclusive advisory lock
// on MSGINFO.BBS from reading its counters until it has written them back,
// so two doors never take the same message number or interleave records.
// The lock is flock(): tied to this open, so the record reads and writes of
// Files (their own opens and closes) leave it in place. Programs of the host
// BBS that do not lock are not held up.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "common/files/files.h"

namespace yakka {

class MessageBaseLock {
 public:
  // Opens `name` (creating it empty when missing) and waits for the lock as
  // long as Files waits for the log's, calling `waiting` meanwhile (the
  // door's watch); past that it is error 70. Failures are FileErrors with
  // the handler's numbers.
  MessageBaseLock(const Files& files, std::string_view name, const std::function<void()>& waiting = {})
      : lock_(files.lock(name, files.lock_wait_ms(), waiting)) {}

 private:
  std::unique_ptr<FileLock> lock_;
};

}  // namespace yakka
