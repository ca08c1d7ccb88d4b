// Throughput of Line::send to a caller on a pty, against cat writing the
// same bytes to the same kind of pty. A reader thread drains the master as
// a fast caller's terminal would. Prints figures; never fails.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "door/line/line_tty.h"

namespace {

using Clock = std::chrono::steady_clock;

// Raw mode matters here: a cooked terminal would turn each '\n' into "\r\n", and the count of
// bytes delivered would no longer match the count sent.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;
  Pty() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
      perror("openpty");
      // Exits with 0 even here, so a machine without ptys does not count as a failure.
      std::exit(0);
    }
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    path = name;
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    close(master);
  }
};

// Drains the master until `expected` bytes came or nothing came for a
// while after `done` was set; the time of the last byte.
struct Drain {
  // Both fields are written by the reader thread and read only after it is joined, so they need no
  // lock.
  size_t got = 0;
  Clock::time_point last;
  void run(int fd, size_t expected, const std::atomic<bool>& done) {
    char buf[65536];
    while (got < expected) {
      pollfd p{fd, POLLIN, 0};
      int r = poll(&p, 1, 500);
      // Silence alone does not end the run while the sender is still busy; it takes 500 ms without
      // a byte after `done` is set.
      if (r == 0 && done) break;
      if (r <= 0) continue;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      last = Clock::now();
    }
  }
};

struct Result {
  double seconds;
  size_t delivered;
};

Result ThroughLine(const std::string& data, size_t piece) {
  Pty pty;
  auto line = yakka::TtyLine::Open(pty.path, 115200);
  // The line has its own descriptor by now. Closing this one only after Open keeps the slave open
  // throughout, and -1 stops the destructor from closing it again.
  close(pty.slave);
  pty.slave = -1;
  if (!line) {
    fprintf(stderr, "cannot open %s\n", pty.path.c_str());
    return {0, 0};
  }
  std::atomic<bool> done{false};
  Drain drain;
  auto start = Clock::now();
  std::thread reader([&] { drain.run(pty.master, data.size(), done); });
  for (size_t at = 0; at < data.size(); at += piece)
    line->send(std::string_view(data).substr(at, piece));
  done = true;
  reader.join();
  // Measured to the last byte, not to the join, so the reader's final 500 ms of waiting is left
  // out when bytes are missing.
  return {std::chrono::duration<double>(drain.last - start).count(), drain.got};
}

Result ThroughCat(const std::string& file, size_t size) {
  Pty pty;
  std::atomic<bool> done{false};
  Drain drain;
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pty.slave, STDOUT_FILENO);
    execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy closed, cat holds the only slave, and its exit can end the reader's
  // loop through a failing read.
  close(pty.slave);
  pty.slave = -1;
  // Started after the fork, so the process is copied while it has a single thread. It must run
  // before waitpid, or cat would block on a full pty and never exit.
  std::thread reader([&] { drain.run(pty.master, size, done); });
  int status = 0;
  waitpid(pid, &status, 0);
  done = true;
  reader.join();
  return {std::chrono::duration<double>(drain.last - start).count(), drain.got};
}

void Print(const char* what, const Result& r, size_t size) {
  // A run that delivered nothing has no time above zero and prints as rate 0.
  double rate = r.seconds > 0 ? static_cast<double>(r.delivered) / r.seconds : 0;
  printf("%-28s %12.0f bytes/s  (%zu of %zu bytes in %.3f s)\n", what, rate, r.delivered, size, r.seconds);
}

}  // namespace

int main() {
  const size_t size = 32u << 20;
  std::string data(size, '\0');
  // Goes through all byte values, control characters included. Adding i / 251 shifts the pattern
  // as it goes, since i * 7 alone would repeat every 256 bytes: byte 251 is (1757 + 1) & 0xff =
  // 222.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);

  char file[] = "/tmp/yakka-line-bench-XXXXXX";
  int fd = mkstemp(file);
  if (fd < 0 || write(fd, data.data(), size) != static_cast<ssize_t>(size)) {
    perror("temp file");
    return 0;
  }
  close(fd);

  Result cat = ThroughCat(file, size);
  // The same 32 MiB takes 8192 calls of send here and 419,431 in the next run, the last with 32
  // bytes, so the gap between the two shows the cost per call.
  Result big = ThroughLine(data, 4096);
  Result lines = ThroughLine(data, 80);
  unlink(file);

  Print("cat to a pty", cat, size);
  Print("Line::send, 4096-byte texts", big, size);
  Print("Line::send, 80-byte texts", lines, size);
  // Compares bytes delivered per second, and gives 0 when cat has no usable rate.
  auto ratio = [&](const Result& r) {
    double a = r.seconds > 0 ? static_cast<double>(r.delivered) / r.seconds : 0;
    double b = cat.seconds > 0 ? static_cast<double>(cat.delivered) / cat.seconds : 0;
    return b > 0 ? a / b : 0;
  };
  printf("ratio to cat: %.2f (4096-byte texts), %.2f (80-byte texts); goal at least 0.5\n", ratio(big),
         ratio(lines));
  return 0;
}
