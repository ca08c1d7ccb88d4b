// The sysop's keystroke through the web console, on the real binaries: a
// door started without a terminal in a forced chat with its caller on a
// pty, yakkaweb, and a WebSocket client in the browser's place. Each
// round: a key sent over the WebSocket until the caller's pty has it, then
// the caller's answer until the WebSocket brings it back on the screen.
// Median and p95 of both legs and of the whole trip, keys 5 ms apart as
// typed by people. Then the caller's own echo, keys back-to-back, with the
// browser attached and reading, against a bare echo on a pty in
// interleaved rounds of the same run.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_settings.h"
#include "tests/support/child_launch.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

using namespace yakka::test;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 200;

double Micros(Steady::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& dir) {
  return yakka::bench::StartQuiet(argv, env, dir);
}

void Stop(pid_t pid) { yakka::test::StopChild(pid); }

int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads until `marker` arrives (or two seconds pass): what came.
std::string ReadUntil(int fd, const std::string& marker) {
  std::string got;
  char buf[8192];
  while (got.find(marker) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// The session cookie of a login, "" when it failed.
std::string LogIn(int port, const std::string& user, const std::string& password) {
  int fd = Connect(port);
  if (fd < 0) return "";
  const std::string body = "user=" + user + "&password=" + password;
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  WriteAll(fd, "POST /login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: " + origin +
                   "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  std::string reply = ReadUntil(fd, "\r\n\r\n");
  ::close(fd);
  size_t at = reply.find("yakkaweb=");
  if (at == std::string::npos) return "";
  return reply.substr(at, reply.find(';', at) - at);
}

// The browser's side of the WebSocket: masked frames out, plain frames in.
class WebSocketClient {
 public:
  bool open(int port, const std::string& cookie) {
    fd_ = Connect(port);
    if (fd_ < 0) return false;
    const std::string host = "127.0.0.1:" + std::to_string(port);
    WriteAll(fd_, "GET /ws HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                      "Cookie: " + cookie + "\r\n\r\n");
    std::string reply = ReadUntil(fd_, "\r\n\r\n");
    size_t end = reply.find("\r\n\r\n");
    if (reply.find(" 101 ") == std::string::npos || end == std::string::npos) return false;
    buffer_ = reply.substr(end + 4);
    return true;
  }
  ~WebSocketClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool send(const std::string& text) {
    std::string frame = "\x81";
    if (text.size() < 126) {
      frame += static_cast<char>(0x80 | text.size());
    } else {
      frame += static_cast<char>(0x80 | 126);
      frame += static_cast<char>(text.size() >> 8);
      frame += static_cast<char>(text.size() & 0xFF);
    }
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    return WriteAll(fd_, frame);
  }
  // The next message, "" after two seconds without one.
  std::string next() {
    for (;;) {
      if (buffer_.size() >= 2) {
        size_t length = static_cast<unsigned char>(buffer_[1]) & 0x7F;
        size_t header = 2;
        if (length == 126 && buffer_.size() >= 4) {
          length = (static_cast<size_t>(static_cast<unsigned char>(buffer_[2])) << 8) |
                   static_cast<unsigned char>(buffer_[3]);
          header = 4;
        } else if (length == 127 && buffer_.size() >= 10) {
          length = 0;
          for (int i = 2; i < 10; ++i) length = (length << 8) | static_cast<unsigned char>(buffer_[static_cast<size_t>(i)]);
          header = 10;
        } else if (length >= 126) {
          header = 0;
        }
        if (header != 0 && buffer_.size() >= header + length) {
          std::string message = buffer_.substr(header, length);
          buffer_.erase(0, header + length);
          return message;
        }
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return "";
      char buf[65536];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return "";
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }
  // Waits for a screen message holding `text`.
  bool screen_shows(const std::string& text) {
    for (;;) {
      std::string m = next();
      if (m.empty()) return false;
      if (m[0] == 's' && m.find(text) != std::string::npos) return true;
    }
  }

 private:
  int fd_ = -1;
  std::string buffer_;
};

void Print(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return;
  std::printf("  %-34s median %8.1f us   p95 %8.1f us\n", what, v[v.size() / 2], v[v.size() * 95 / 100]);
}

// Reads `fd` until byte `c` came back; false after two seconds without it.
bool ReadBack(int fd, char c) {
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return false;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    if (std::memchr(buf, c, static_cast<size_t>(n))) return true;
  }
}

// Keys back-to-back, each timed until it came back; a line end every 50
// keys keeps the chat from wrapping words (not measured).
void Trips(int fd, int first, int count, std::vector<double>& trips) {
  for (int i = first; i < first + count; ++i) {
    if (i % 50 == 49) {
      if (::write(fd, "\r", 1) != 1 || !ReadBack(fd, '\r')) break;
      continue;
    }
    const char key = static_cast<char>('a' + i % 26);
    const auto start = Steady::now();
    if (::write(fd, &key, 1) != 1 || !ReadBack(fd, key)) break;
    trips.push_back(Micros(Steady::now() - start));
  }
}

// A pty whose slave a child process echoes; the master is the far end.
struct BareEcho {
  int master = -1;
  int slave = -1;
  pid_t pid = -1;
  BareEcho() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios modes;
    if (::tcgetattr(slave, &modes) == 0) {
      ::cfmakeraw(&modes);
      ::tcsetattr(slave, TCSANOW, &modes);
    }
    pid = ::fork();
    if (pid == 0) {
      char buf[4096];
      for (;;) {
        const ssize_t n = ::read(slave, buf, sizeof buf);
        if (n <= 0 || ::write(slave, buf, static_cast<size_t>(n)) != n) ::_exit(0);
      }
    }
  }
  ~BareEcho() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The caller's echo while the browser shows the chat: the WebSocket is read
// all along, as a browser would, so the door never waits on it.
void CallerEchoWithBrowser(int caller_fd, WebSocketClient& ws) {
  constexpr int kEchoRounds = 10;
  constexpr int kPerRound = 300;
  BareEcho bare;
  if (bare.pid < 0) return;
  std::atomic<bool> stop{false};
  std::atomic<int> screens{0};
  std::thread browser([&] {
    while (!stop) {
      if (ws.next().starts_with("s")) ++screens;
    }
  });
  std::vector<double> bare_trips, door_trips;
  for (int round = 0; round < kEchoRounds; ++round) {
    Trips(bare.master, round * kPerRound, kPerRound, bare_trips);
    Trips(caller_fd, round * kPerRound, kPerRound, door_trips);
  }
  stop = true;
  browser.join();
  const double b = Median(bare_trips), d = Median(door_trips);
  std::printf("caller echo back-to-back, browser attached (%d screen updates), %d interleaved rounds\n",
              screens.load(), kEchoRounds);
  std::printf("  %-34s median %8.1f us   %zu trips\n", "bare pty echo", b, bare_trips.size());
  std::printf("  %-34s median %8.1f us   %zu trips   ratio %.2fx\n", "door with the browser attached", d,
              door_trips.size(), b > 0 ? d / b : 0.0);
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  const std::string run = dir.file("run");
  ::mkdir(run.c_str(), 0700);
  HostSystem host;
  host.config.display_directory = dir.file("ra") + "/txt";
  host.caller.attributes = 0;
  host.baud = 38400;
  host.write(dir.file("ra"), dir.file("node"));
  PtyCaller caller;
  const std::string bin = YAKKA_BIN_DIR;
  pid_t door = Spawn({bin + "/yakka", "/F"},
                     {{"RA", dir.file("ra")}, {"YAKKA_COM1", caller.slave_path()}, {"YAKKA_SPEAKER", "off"},
                      {"YAKKA_LOCKS", ""}, {"YAKKA_RUN", run}},
                     dir.file("node"));
  dir.write("password", "bench-password\n");
  RunCommand(ShellQuote(bin + "/yakkaweb") + " --add-user bench --accounts " + ShellQuote(dir.file("accounts")) +
             " < " + ShellQuote(dir.file("password")));
  pid_t web = Spawn({bin + "/yakkaweb", "--listen", "127.0.0.1:0", "--accounts", dir.file("accounts"), "--log",
                     dir.file("web.log")},
                    {{"YAKKA_RUN", run}}, dir.path());
  int port = 0;
  WaitUntil([&] {
    std::string log = dir.exists("web.log") ? dir.read("web.log") : "";
    size_t at = log.find("127.0.0.1:");
    if (at != std::string::npos) port = std::atoi(log.c_str() + at + 10);
    return port > 0;
  });
  const bool chatting = caller.wait_for("Hello", std::chrono::seconds(10));
  WebSocketClient ws;
  std::string cookie = port > 0 ? LogIn(port, "bench", "bench-password") : "";
  bool attached = false;
  if (chatting && !cookie.empty() && ws.open(port, cookie)) {
    // The list comes first; attach once the door is in it.
    for (int i = 0; i < 50 && !attached; ++i) {
      std::string m = ws.next();
      if (m.starts_with("n[{")) {
        ws.send("a1");
        attached = ws.screen_shows("Baud");
      }
    }
  }
  if (!attached) {
    std::printf("web console round trip: could not attach (chat %d, port %d, cookie %s)\n", chatting, port,
                cookie.empty() ? "none" : "ok");
    Stop(web);
    Stop(door);
    return 0;
  }

  std::vector<double> to_caller, to_browser, whole;
  for (int i = 0; i < kRounds; ++i) {
    // A line end now and then keeps the chat from wrapping mid-measure.
    if (i % 20 == 19) {
      ws.send("k\r");
      caller.wait_for("\n", std::chrono::seconds(2));
      caller.clear_received();
      caller.send("\r");
      ws.next();
    }
    const std::string sysop_key(1, static_cast<char>('a' + i % 26));
    const std::string caller_key(1, static_cast<char>('A' + i % 26));
    caller.clear_received();
    // People type with gaps: a key straight after the door's last output
    // would count as a burst, which the door draws at most every 30 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto t0 = Steady::now();
    ws.send("k" + sysop_key);
    if (!caller.wait_for(sysop_key, std::chrono::seconds(2))) continue;
    const auto t1 = Steady::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto t1_sent = Steady::now();
    caller.send(caller_key);
    if (!ws.screen_shows(caller_key)) continue;
    const auto t2 = Steady::now();
    to_caller.push_back(Micros(t1 - t0));
    to_browser.push_back(Micros(t2 - t1_sent));
    whole.push_back(Micros((t1 - t0) + (t2 - t1_sent)));
  }
  std::printf("web console keystroke round trip, %zu of %d rounds\n", whole.size(), kRounds);
  Print("WebSocket -> caller's pty", to_caller);
  Print("caller's pty -> WebSocket screen", to_browser);
  Print("whole trip", whole);
  caller.clear_received();
  CallerEchoWithBrowser(caller.master_fd(), ws);
  Stop(web);
  Stop(door);
  return 0;
}
