/*
 * Opens a pty pair, keeps the master as the caller's end and offers the slave by its path. No
 * thread reads in the background: output is gathered into `received_` only while received() or
 * wait_for() runs, both through drain(). After hang_up() the descriptors are -1, which the
 * destructor and drain() check for.
 */
#include "tests/support/pty_caller.h"

#include "tests/support/run_directory.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace yakka::test {

PtyCaller::PtyCaller() {
  UseProcessRunDirectory();
  int slave = -1;
  char name[256] = {};
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  // Raw mode passes bytes through unchanged: no echo, no CR and LF translation, no signal on
  // Ctrl-C.
  termios tio{};
  tcgetattr(slave, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave, TCSANOW, &tio);
  slave_path_ = name;
  slave_keepalive_ = slave;
  // With O_NONBLOCK a full line makes write() return at once, and send() then polls for room.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // A tmux server started later must not inherit our ends, or closing them
  // here would never hang the line up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_keepalive_, F_SETFD, FD_CLOEXEC);
}

PtyCaller::~PtyCaller() {
  if (master_ >= 0) close(master_);
  if (slave_keepalive_ >= 0) close(slave_keepalive_);
}

void PtyCaller::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    // write() may take only part of the bytes, so the next round goes on from `done`.
    if (n > 0) done += static_cast<size_t>(n);
    else {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}

void PtyCaller::drain(std::chrono::milliseconds wait) {
  if (master_ < 0) return;
  pollfd p{master_, POLLIN, 0};
  int timeout = static_cast<int>(wait.count());
  while (poll(&p, 1, timeout) > 0 && (p.revents & POLLIN)) {
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    received_.append(buf, static_cast<size_t>(n));
    // Only the first poll waits. After that the loop takes what is already there and returns.
    timeout = 0;
  }
}

const std::string& PtyCaller::received(std::chrono::milliseconds wait) {
  drain(wait);
  return received_;
}

bool PtyCaller::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  // The search covers everything kept so far, so text from an earlier step matches at once. Call
  // clear_received() before waiting for the same text again.
  while (received_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    drain(std::chrono::milliseconds(20));
  }
  return true;
}

void PtyCaller::hang_up() {
  if (slave_keepalive_ >= 0) close(slave_keepalive_);
  slave_keepalive_ = -1;
  if (master_ >= 0) close(master_);
  master_ = -1;
}

}  // namespace yakka::test
