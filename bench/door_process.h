// The real programs for the benchmarks: a host system in a scratch
// directory, the caller on a pty, and the program started with its local
// screen on a second pty (drained as a terminal would be), without one
// (standard input and output not a terminal), or in tmux.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace yakka::bench {

using Steady = std::chrono::steady_clock;

inline double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A pty pair; the master is the far end (the caller's or the sysop's
// terminal), the slave is handed to the program.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slave_path;

  Pty() {
    char name[256] = {};
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, name, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    slave_path = name;
    // The far end reads bytes as they came; the slave is set up by the program.
    termios modes;
    if (tcgetattr(slave, &modes) == 0) {
      cfmakeraw(&modes);
      tcsetattr(slave, TCSANOW, &modes);
    }
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  void write_all(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
};

// Collects what arrives on a master in a thread, so the program never
// blocks on a full pty; waiters look for a text in it.
class Reader {
 public:
  explicit Reader(int fd, bool keep = true) : fd_(fd), keep_(keep), thread_([this] { run(); }) {}
  ~Reader() {
    stop_ = true;
    thread_.join();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // True once `text` arrived after byte `from`; its end is stored in `at`.
  // Each look searches only what came since the last one (and the few
  // bytes a text cut in two needs), so waiting for the end of megabytes
  // costs the reader nothing.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout, size_t from = 0,
                size_t* at = nullptr) {
    const auto deadline = Steady::now() + timeout;
    size_t searched = from;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t start = std::min(searched, data_.size());
        const size_t found = data_.find(text, start);
        if (found != std::string::npos) {
          if (at) *at = found + text.size();
          return true;
        }
        if (data_.size() >= text.size()) searched = std::max(from, data_.size() - text.size() + 1);
      }
      if (Steady::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keep_ ? data_.size() : static_cast<size_t>(count_);
  }
  uint64_t count() const { return count_; }
  // What came so far, for reports of a run that went wrong.
  std::string text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
  }

 private:
  void run() {
    char buf[65536];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      count_ += static_cast<uint64_t>(n);
      if (keep_) {
        std::lock_guard<std::mutex> lock(mutex_);
        data_.append(buf, static_cast<size_t>(n));
      }
    }
  }

  int fd_;
  bool keep_;
  std::mutex mutex_;
  std::string data_;
  std::atomic<uint64_t> count_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Where the program's standard input and output go.
enum class Screen { kPty, kNone };

// A started program; killed (SIGTERM, then SIGKILL) and reaped at the end.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::string& dir, Screen screen, const Pty* screen_pty) {
    started_ = Steady::now();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      setsid();
      if (screen == Screen::kPty && screen_pty) {
        const int tty = ::open(screen_pty->slave_path.c_str(), O_RDWR);
        if (tty < 0) _exit(127);
        ioctl(tty, TIOCSCTTY, 0);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        if (tty > 2) ::close(tty);
      } else {
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      if (chdir(dir.c_str()) != 0) _exit(127);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      // The bench's own pty is nobody's login: the door takes it for the
      // sysop's only when told.
      if (screen == Screen::kPty && !env.contains("YAKKA_LOCAL_CONSOLE")) setenv("YAKKA_LOCAL_CONSOLE", "yes", 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  Steady::time_point started() const { return started_; }

  // Peak resident set in KiB so far (VmHWM), 0 once gone.
  long peak_kb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
  }
  // Ends the program the orderly way and gives its peak RSS in KiB.
  long stop() {
    if (pid_ <= 0) return 0;
    kill(pid_, SIGTERM);
    int status = 0;
    rusage usage{};
    const auto deadline = Steady::now() + std::chrono::seconds(5);
    pid_t got = 0;
    while ((got = wait4(pid_, &status, WNOHANG, &usage)) == 0 && Steady::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (got == 0) {
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, &usage);
    }
    pid_ = -1;
    return usage.ru_maxrss;
  }

 private:
  pid_t pid_ = -1;
  Steady::time_point started_;
};

// Percentiles of a sample, in its own unit.
struct Spread {
  double p50 = 0, p99 = 0;
};
inline Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 99 / 100)]};
}

inline double Ratio(double value, double baseline) { return baseline > 0 ? value / baseline : 0; }

}  // namespace yakka::bench
