// The real door with sysop consoles attached: the caller's echo round trip
// in a chat with zero, one and three consoles (goal: within 1.2x of none),
// the door's idle CPU with three consoles attached (goal: below 1% of a
// core), and the time from connecting to the first whole screen. The door
// runs headless in forced mode, the caller on a pty; the consoles are
// protocol clients in threads that read and draw every frame into a buffer,
// as yakkacon does before its terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/sharing/console_protocol.h"
#include "common/sharing/console_socket.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

using namespace yakka;
namespace cp = console_protocol;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEchoes = 400;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A console that reads and applies every frame until stopped.
class BenchConsole {
 public:
  explicit BenchConsole(const std::string& socket_path) {
    ConsoleAccess access;
    access.own_uid = geteuid();
    std::string error;
    const auto start = Clock::now();
    fd_ = ConnectToDoor(socket_path, access, error);
    if (fd_ < 0) throw std::runtime_error(error);
    const std::string hello = cp::EncodeFrame(cp::FrameType::kConsoleHello, cp::EncodeConsoleHello({}));
    if (::send(fd_, hello.data(), hello.size(), MSG_NOSIGNAL) < 0) throw std::runtime_error("hello");
    // Reading until the first whole screen is the attach time.
    while (!receiver_.have_screen()) pump(1000);
    attach_ms_ = Ms(Clock::now() - start);
    thread_ = std::thread([this] {
      while (!stop_) pump(50);
    });
  }
  ~BenchConsole() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  double attach_ms() const { return attach_ms_; }

 private:
  void pump(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char buf[16384];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      stop_ = true;
      return;
    }
    reader_.feed(std::string_view(buf, static_cast<size_t>(n)));
    while (std::optional<cp::Frame> frame = reader_.next())
      if (frame->type == cp::FrameType::kScreen || frame->type == cp::FrameType::kUpdate)
        receiver_.apply(*frame, screen_);
  }

  int fd_ = -1;
  cp::FrameReader reader_{cp::FrameReader::Side::kConsoleReads};
  cp::ScreenReceiver receiver_;
  CellBuffer screen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  double attach_ms_ = 0;
};

class Door {
 public:
  Door() {
    test::HostSystem host;
    host.baud = 38400;
    host.caller.attributes = 0;
    host.write(dir_.file("ra"), dir_.file("node"));
    std::filesystem::create_directories(dir_.file("run"));
    chmod(dir_.file("run").c_str(), 0700);
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    close(slave);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir_.file("node").c_str()) != 0) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
      setsid();
      setenv("RA", dir_.file("ra").c_str(), 1);
      setenv("YAKKA_COM1", name, 1);
      setenv("YAKKA_SPEAKER", "off", 1);
      setenv("YAKKA_LOCKS", "", 1);
      setenv("YAKKA_RUN", dir_.file("run").c_str(), 1);
      setenv("YAKKA_NODE", "1", 1);
      const std::string door = std::string(YAKKA_BIN_DIR) + "/yakka";
      execl(door.c_str(), door.c_str(), "/F", static_cast<char*>(nullptr));
      _exit(127);
    }
    wait_for("breaking in for a chat...");
  }
  ~Door() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  std::string socket_path() const { return dir_.file("run/node-1.sock"); }

  void wait_for(const std::string& text) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (got.find(text) == std::string::npos) {
      if (Clock::now() > deadline) throw std::runtime_error("the door did not show: " + text);
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }

  // Median and 95th percentile of the caller's keystroke echoed back.
  std::pair<double, double> echo_round_trip() {
    std::vector<double> ms;
    for (int i = 0; i < kEchoes; ++i) {
      // A new line now and then, so the chat never word-wraps mid-measure.
      const char c = i % 50 == 49 ? '\r' : static_cast<char>('a' + i % 26);
      const auto start = Clock::now();
      if (write(master_, &c, 1) != 1) throw std::runtime_error("write");
      for (bool echoed = false; !echoed;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) throw std::runtime_error("no echo");
        char buf[256];
        ssize_t n = read(master_, buf, sizeof buf);
        echoed = n > 0 && std::string_view(buf, static_cast<size_t>(n)).find(c == '\r' ? '\n' : c) !=
                              std::string_view::npos;
      }
      ms.push_back(Ms(Clock::now() - start));
      // Let the echo's trail (the line end, the cursor) settle.
      if (c == '\r') std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100]};
  }

  double cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  test::TempDir dir_;
  int master_ = -1;
  pid_t pid_ = -1;
};

}  // namespace

int main() {
  Door door;
  door.echo_round_trip();  // warms up caches and the door's buffers
  // Rounds of none, one and three consoles in turn, so a change in the
  // machine's load falls on all three alike; the median round is shown.
  constexpr int kRounds = 5;
  std::printf("caller's echo round trip in a chat, %d rounds of %d keystrokes (goal: within 1.2x of none)\n",
              kRounds, kEchoes);
  const int counts[] = {0, 1, 3};
  std::vector<double> medians[3], tails[3];
  std::vector<std::unique_ptr<BenchConsole>> consoles;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < 3; ++i) {
      consoles.clear();
      while (static_cast<int>(consoles.size()) < counts[i])
        consoles.push_back(std::make_unique<BenchConsole>(door.socket_path()));
      auto [median, p95] = door.echo_round_trip();
      medians[i].push_back(median);
      tails[i].push_back(p95);
    }
  }
  auto mid = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double none = mid(medians[0]);
  for (int i = 0; i < 3; ++i)
    std::printf("  %d console%s     median %7.3f ms   95%% %7.3f ms   (%.2fx of none)\n", counts[i],
                counts[i] == 1 ? " " : "s", mid(medians[i]), mid(tails[i]), mid(medians[i]) / none);

  constexpr int kIdleSeconds = 5;
  const double before = door.cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  const double cpu = door.cpu_seconds() - before;
  std::printf("idle door with 3 consoles attached, %d s\n", kIdleSeconds);
  std::printf("  CPU share       %7.3f %% of one core (goal < 1 %%)\n", 100.0 * cpu / kIdleSeconds);

  std::printf("attach to the first whole screen\n");
  for (int i = 0; i < 3; ++i) {
    BenchConsole late(door.socket_path());
    std::printf("  attach %d        %7.3f ms\n", i + 1, late.attach_ms());
  }
  return 0;
}
