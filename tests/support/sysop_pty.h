// The sysop's terminal as a pty this test owns: the door runs on its slave
// (forked, with the door launcher's command line) and every byte the door
// writes there is recorded; what the test writes to the master is typed.
// The test plays the terminal, down to its answers to the door's queries.
// The door is told it is the sysop's (YAKKA_LOCAL_CONSOLE=yes), unless `env`
// says otherwise.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace yakka::test {

class SysopPty {
 public:
  // Starts the door in `dir` with `env`; `args` is one argument or none.
  SysopPty(const std::string& dir, const std::map<std::string, std::string>& env, const std::string& args);
  ~SysopPty();
  SysopPty(const SysopPty&) = delete;
  SysopPty& operator=(const SysopPty&) = delete;

  void type(const std::string& keys);
  // Everything the door wrote so far.
  std::string output();
  // Waits until `text` has been written `count` times in all.
  bool wait_for(const std::string& text, int count = 1,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The door's exit status, or -1 when it has not ended in time.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

// How many times `text` occurs in `in`.
int Occurrences(const std::string& in, const std::string& text);

}  // namespace yakka::test
