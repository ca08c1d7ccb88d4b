// One caller keystroke echoed back through the door on a pty: the caller
// writes a byte, the door waits for a key and sends it with local echo, the
// caller reads it. Median and p99 (goal: median under 0.5 ms). Then the
// rate of send text with local echo to a pty against cat writing the same
// bytes to a pty (goal: at least half of cat's rate).
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/bench_pty.h"
#include "common/clock.h"
#include "common/console/console.h"
#include "common/files/files.h"
#include "door/door_error.h"
#include "door/output/terminal.h"
#include "common/console/headless_console.h"

using namespace yakka;
using Steady = std::chrono::steady_clock;

namespace {

double Micros(Steady::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Reads the master until `total` bytes came or it stalls for two seconds.
size_t Drain(int master, size_t total) {
  size_t got = 0;
  char buf[65536];
  // `total` is a lower bound: a read takes whatever is waiting, so the result can exceed it. The
  // two seconds start afresh with each read, so a slow but steady stream is not cut off.
  while (got < total) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// The services hold bare pointers to the console, clock and files, so those are declared first and
// the terminal last: members are destroyed in reverse, and the terminal goes while they still
// exist. The line belongs to the caller and must outlive the Door, which is why the PtyPair is
// declared before it.
struct Door {
  std::unique_ptr<Console> console = OpenHeadlessConsole();
  SystemClock clock;
  Files files{PathResolver(Environment{})};
  DoorState state;
  DoorServices services;
  std::unique_ptr<Terminal> terminal;

  explicit Door(Line* line) {
    state.run.baud = 115200;
    services = DoorServices{console.get(), &clock, &files, nullptr, nullptr, line};
    terminal = std::make_unique<Terminal>(state, services);
    terminal->enable_watch();
  }
};

void RoundTrips() {
  bench::PtyPair pty;
  Door door(pty.line.get());
  constexpr int kTrips = 5000;
  // Takes exactly one key for each byte the caller writes, so a full run of kTrips lets both sides
  // finish and the join return.
  std::thread door_thread([&] {
    try {
      for (int i = 0; i < kTrips; ++i) {
        const uint8_t key = door.terminal->wait_key();
        door.terminal->send(std::string(1, static_cast<char>(key)));
      }
    } catch (const DoorEnd&) {
    }
  });
  std::vector<double> trips;
  trips.reserve(kTrips);
  for (int i = 0; i < kTrips; ++i) {
    const char key = static_cast<char>('a' + i % 26);
    const auto start = Steady::now();
    if (::write(pty.master, &key, 1) != 1) break;
    // Only one byte is in flight at a time, so exactly one must come back. A stall gives 0 and
    // ends the measurement.
    if (Drain(pty.master, 1) != 1) break;
    trips.push_back(Micros(Steady::now() - start));
  }
  door_thread.join();
  if (trips.empty()) {
    std::printf("round trip: no echo came back\n");
    return;
  }
  std::sort(trips.begin(), trips.end());
  std::printf("keystroke round trip on a pty, %zu trips\n", trips.size());
  // With all 5000 trips the sorted sample is read at index 2500 for the median and 4950 for p99.
  std::printf("  median         %8.1f us (goal < 500 us)\n", trips[trips.size() / 2]);
  std::printf("  p99            %8.1f us\n", trips[trips.size() * 99 / 100]);
}

std::string Lines(size_t bytes) {
  std::string text;
  std::string line;
  // 79 printable characters, '!' to 'o', and the line end make 81 bytes. For 4 MiB that gives
  // 51,782 lines, 4,194,342 bytes, so the size asked for is rounded up to a whole line.
  for (int i = 0; i < 79; ++i) line += static_cast<char>('!' + i % 90);
  line += "\r\n";
  while (text.size() < bytes) text += line;
  return text;
}

double SendTextRate(const std::string& text, size_t chunk, bool local_echo) {
  bench::PtyPair pty;
  Door door(pty.line.get());
  size_t received = 0;
  // The caller has to read while the door sends: a pty holds little, and a full one would block
  // the sender before the text is out.
  std::thread caller([&] { received = Drain(pty.master, text.size()); });
  const auto start = Steady::now();
  for (size_t at = 0; at < text.size(); at += chunk) {
    // substr shortens the last piece by itself. Pieces of 81 bytes are exactly one line each,
    // while pieces of 4096 cut through lines.
    door.terminal->send(std::string_view(text).substr(at, chunk), local_echo);
  }
  // The clock stops only after the join, so the rate is that of bytes received, not of bytes
  // handed to send.
  caller.join();
  const double seconds = Micros(Steady::now() - start) / 1e6;
  if (received != text.size()) {
    std::printf("  (send text: %zu of %zu bytes reached the caller)\n", received, text.size());
  }
  return static_cast<double>(received) / seconds;
}

double CatRate(const std::string& text) {
  char path[] = "/tmp/yakka-bench-XXXXXX";
  const int fd = mkstemp(path);
  // A rate of 0 means there is no baseline, and main then prints 0% instead of dividing by it.
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    return 0;
  }
  ::close(fd);
  // The door's line keeps the slave open and raw; cat writes to it as well.
  bench::PtyPair pty;
  size_t received = 0;
  std::thread caller([&] { received = Drain(pty.master, text.size()); });
  // Starting cat is part of its time, as the clock runs from before the fork.
  const auto start = Steady::now();
  const pid_t child = fork();
  if (child == 0) {
    // O_NOCTTY keeps the pty from becoming the child's controlling terminal.
    const int out = ::open(pty.slave_path.c_str(), O_WRONLY | O_NOCTTY);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    execlp("cat", "cat", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  // Stays -1 if the fork failed, so the check below reports it.
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  caller.join();
  const double seconds = Micros(Steady::now() - start) / 1e6;
  ::unlink(path);
  if (status != 0 || received != text.size()) {
    std::printf("  (cat: status %d, %zu of %zu bytes reached the caller)\n", status, received,
                text.size());
  }
  return static_cast<double>(received) / seconds;
}

}  // namespace

int main() {
  RoundTrips();

  const std::string text = Lines(4 << 20);
  // Measured first because every send rate is printed as a share of it.
  const double cat = CatRate(text);
  std::printf("send text to a pty with local echo, %zu bytes\n", text.size());
  for (bool echo : {true, false}) {
    for (size_t chunk : {81u, 4096u}) {
      const double rate = SendTextRate(text, chunk, echo);
      std::printf("  %5zu-byte texts %8.2f MB/s (%.0f%% of cat)%s\n", chunk, rate / 1e6,
                  cat > 0 ? 100.0 * rate / cat : 0.0, echo ? "" : ", no local echo");
    }
  }
  std::printf("  cat            %8.2f MB/s (goal: send text at least half of it)\n", cat / 1e6);
  return 0;
}
