#include "tests/support/sysop_pty.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/door_launcher.h"
#include "tests/support/process.h"

namespace yakka::test {

SysopPty::SysopPty(const std::string& dir, const std::map<std::string, std::string>& env, const std::string& args) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    DoorLaunch launch{.node_dir = dir, .env = env};
    // A pty of the test's own is nobody's login: only asked for is it the
    // sysop's terminal.
    launch.env.try_emplace("YAKKA_LOCAL_CONSOLE", "yes");
    if (!args.empty()) launch.args = {args};
    BecomeChild(DoorChild(launch));
  }
  reader_ = std::thread([this] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO once the door and its terminal are gone
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<size_t>(n));
    }
  });
}

SysopPty::~SysopPty() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The reader's read() ends once the door's side of the pty is gone; the
  // descriptor is closed only after it, never under a read in progress.
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) close(master_);
}

void SysopPty::type(const std::string& keys) {
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

std::string SysopPty::output() {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

bool SysopPty::wait_for(const std::string& text, int count, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return Occurrences(output(), text) >= count; }, timeout, std::chrono::milliseconds(10));
}

int SysopPty::wait_exit(std::chrono::milliseconds timeout) {
  int status = 0;
  if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout, std::chrono::milliseconds(20)))
    return -1;
  ended_ = true;
  // The rest of what it wrote is still in the pty: the reader has it once
  // the pty reports its end.
  if (reader_.joinable()) reader_.join();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Occurrences(const std::string& in, const std::string& text) {
  int count = 0;
  for (size_t at = in.find(text); !text.empty() && at != std::string::npos; at = in.find(text, at + text.size()))
    ++count;
  return count;
}

}  // namespace yakka::test
