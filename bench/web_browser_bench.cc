// The web console as the sysop meets it, in headless Chromium (the tests'
// browser driver), on the real binaries:
//   - key to echo: a key leaving the page until its echo arrives there, in
//     the door's chat against ttyd serving cat in the same browser, and the
//     door's own part of it (keys frame to update frame on its socket);
//   - 1 MB of a caller's text to the page against 1 MB through ttyd;
//   - a caller's page to the banner in the browser at 1, 8 and 64 nodes,
//     beside the door's status frame on a list console (the floor);
//   - the Messages view at 10 and 10,000 messages: its first showing, and
//     yakkaweb's CPU while it stays open and nothing happens.
// YAKKA_BENCH_BIN_DIR runs another build's programs (the figures before a
// change); YAKKA_BENCH_TTYD names ttyd, whose rows are skipped without it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/sharing/console_access.h"
#include "common/sharing/console_peer.h"
#include "common/sharing/console_session.h"
#include "bench/bench_settings.h"
#include "tests/support/child_launch.h"
#include "tests/support/browser.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

using namespace yakka;
using namespace yakka::test;
namespace fs = std::filesystem;
namespace cp = console_protocol;

namespace {

// Bound before main runs; the servers and doors below are started from this directory.
const std::string& kBinDir = yakka::bench::BinDir();
// Null when the variable is unset. ConsoleRows checks for that, and that the file can be executed,
// before using it.
const char* const kTtyd = getenv("YAKKA_BENCH_TTYD");
const char* const kUser = "bench";
const char* const kPassword = "bench-password";

// Milliseconds since the Unix epoch, from the system clock and not the steady one, because these
// times are compared with the page's performance.timeOrigin + performance.now(), which counts from
// the same epoch.
double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& dir) {
  return yakka::bench::StartQuiet(argv, env, dir);
}

void Stop(pid_t pid) { yakka::test::StopChild(pid); }

// Binding to port 0 makes the kernel choose a port, which getsockname reads back. The socket is
// closed before returning so that the program given the number can bind it itself.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it gives the upper
// of the two middle figures: for four values, index 2, the third smallest. An empty list gives 0,
// which Row takes as "nothing to compare with".
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
// Nearest rank by integer division: 195 figures at p = 95 give index 185, while 7 figures give
// index 6, the largest. The min keeps p = 100 inside the list.
double Percentile(std::vector<double> v, int p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// `peer` is the median of the row to compare with. At 0, the default and also the median of an
// empty list, no ratio is printed; a median of 12 ms against a peer of 8 prints 1.50x.
void Row(const std::string& what, const std::vector<double>& ms, double peer = 0) {
  if (ms.empty()) {
    std::printf("  %-48s no figures\n", what.c_str());
    return;
  }
  std::printf("  %-48s median %8.2f ms  p95 %8.2f ms  max %8.2f ms  (%zu)", what.c_str(), Median(ms),
              Percentile(ms, 95), *std::max_element(ms.begin(), ms.end()), ms.size());
  if (peer > 0) std::printf("  ratio %.2fx", Median(ms) / peer);
  std::printf("\n");
}

// yakkaweb on a free port with one account, the run directory and RA given.
struct Web {
  pid_t pid = -1;
  int port = 0;
  // The order matters: the account is added by a first run of yakkaweb that ends, and only then is
  // the server started on the same accounts file.
  Web(const TempDir& dir, const std::string& run, const std::string& ra) {
    dir.write("password", std::string(kPassword) + "\n");
    RunCommand(ShellQuote(kBinDir + "/yakkaweb") + " --add-user " + kUser + " --accounts " +
               ShellQuote(dir.file("accounts")) + " < " + ShellQuote(dir.file("password")));
    // The port is read from this log further down, so a log left by an earlier server in the same
    // directory would give a stale port.
    fs::remove(dir.file("web.log"));
    // RA is set only when given: the console and page rows pass an empty string, the Messages rows
    // the directory that holds their message base.
    std::map<std::string, std::string> env{{"YAKKA_RUN", run}};
    if (!ra.empty()) env["RA"] = ra;
    pid = Spawn({kBinDir + "/yakkaweb", "--listen", "127.0.0.1:0", "--accounts", dir.file("accounts"), "--log",
                 dir.file("web.log")},
                env, dir.path());
    WaitUntil([&] {
      const std::string log = dir.exists("web.log") ? dir.read("web.log") : "";
      const size_t at = log.find("127.0.0.1:");
      if (at != std::string::npos) port = std::atoi(log.c_str() + at + 10);
      return port > 0;
    });
  }
  ~Web() { Stop(pid); }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // user + system CPU, in milliseconds
  double cpu_ms() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The second field of /proc/<pid>/stat is the program's name in parentheses, which may itself
    // hold spaces or parentheses. Splitting therefore starts after the last ')', and close + 2
    // also skips the space, making fields[0] the third field, the state.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    // Runs one step past the end so that the last field, which no space follows, is stored too.
    for (size_t i = close + 2; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == ' ') {
        fields.push_back(field);
        field.clear();
      } else {
        field += text[i];
      }
    }
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    if (fields.size() < 13) return 0;
    // Clock ticks to milliseconds: at 100 ticks a second, 25 user and 5 system ticks are 300 ms.
    // The figure moves in whole ticks, so it only means something over a long interval.
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
};

// Each step runs only if the one before succeeded. True means the form was submitted, not that the
// login was accepted; callers then wait for elements of the console page itself.
bool LogIn(Browser& browser, int page, const Web& web) {
  return browser.go(page, web.url("/login")).ok && browser.type(page, "#user", kUser).ok &&
         browser.type(page, "#password", kPassword).ok && browser.submit(page, "#login").ok;
}

// The browser's wall clock less ours, from the quickest of a few asks.
double BrowserClockOffset(Browser& browser, int page) {
  // The browser's answer is taken to belong to the middle of the ask. Sent at 1000 and back at
  // 1004 with an answer of 1007, the offset is 1007 - 1002 = 5. Callers subtract it from page
  // times to bring them onto WallMs. It stays 0 if no ask succeeds.
  double best_rtt = 1e9, offset = 0;
  for (int i = 0; i < 10; ++i) {
    const double t0 = WallMs();
    const BrowserResult r = browser.eval(page, "performance.timeOrigin + performance.now()");
    const double t1 = WallMs();
    if (!r.ok) continue;
    // The error can be as large as half the round trip, so the quickest ask gives the tightest
    // offset.
    if (t1 - t0 < best_rtt) {
      best_rtt = t1 - t0;
      offset = std::atof(r.value.c_str()) - (t0 + t1) / 2;
    }
  }
  return offset;
}

// One door of a host system of its own, its caller on a pty.
struct Door {
  PtyCaller caller;
  pid_t pid = -1;
  // `forced` adds /F: ConsoleRows starts its door that way and waits for "Hello", PageRows starts
  // without it and waits for the reason prompt. Pass write_host = false when the caller has
  // already written the configuration for this node.
  void start(const TempDir& dir, const std::string& name, HostSystem& host, const std::string& run, bool forced,
             int node = 1, bool write_host = true) {
    const std::string node_dir = dir.file(name);
    fs::create_directories(node_dir);
    // A door starting meanwhile must not read a CONFIG.RA half written.
    if (write_host) host.write(dir.file("ra"), node_dir);
    // Later wait_for calls must match only what this start of the door prints.
    caller.clear_received();
    std::vector<std::string> argv{kBinDir + "/yakka"};
    if (forced) argv.push_back("/F");
    pid = Spawn(argv,
                {{"RA", dir.file("ra")}, {"YAKKA_COM1", caller.slave_path()}, {"YAKKA_SPEAKER", "off"},
                 {"YAKKA_LOCKS", ""}, {"YAKKA_RUN", run}, {"YAKKA_NODE", std::to_string(node)}},
                node_dir);
  }
  // The process is stopped in the destructor's body, before the members are destroyed, so the pty
  // outlives the door that uses it.
  ~Door() { Stop(pid); }
};

// A caller's text: words in lines of 60, `bytes` long, `marker` last.
std::string CallerText(size_t bytes, const std::string& marker, const char* line_end) {
  // The condition leaves room for one more line, the marker and line ends, so the text comes out
  // slightly under `bytes`. For 1 << 20 with a 12-character marker and "\n" it is 18,078 lines of
  // 58 bytes plus 13, or 1,048,537 bytes. When `bytes` is too small for a line, only the marker
  // and its line end remain.
  std::string text;
  const std::string line = "the quick brown fox jumps over the lazy dog near the bank";
  while (text.size() + line.size() + marker.size() + 4 < bytes) text += line + line_end;
  return text + marker + line_end;
}

// --- key to echo and 1 MB ---------------------------------------------------

// In the page: `send(key)` puts a key on its WebSocket the way the page
// does; `echoed(data, key)` says whether a message brings it back. Times
// are the page's own, from the send to the message.
std::string EchoProbe(const std::string& send, const std::string& echoed) {
  // Both arguments are JavaScript function sources pasted into the script. The newest socket in
  // window.__sockets is used, and the listener is added before the key is sent so that a quick
  // echo cannot be missed. The promise has no time limit of its own; KeyEchoes supplies one.
  // __send sends without timing, for Enter.
  return "window.__echo = (key) => new Promise((resolve) => {"
         " const ws = window.__sockets[window.__sockets.length - 1];"
         " const echoed = " + echoed + "; const t0 = performance.now();"
         " const on = (e) => { if (echoed(e.data, key)) { ws.removeEventListener('message', on); resolve(performance.now() - t0); } };"
         " ws.addEventListener('message', on); (" + send + ")(ws, key); });"
         " window.__send = (key) => (" + send + ")(window.__sockets[window.__sockets.length - 1], key); 'ok'";
}

// In the page: the wall-clock time a message carrying `marker` arrived,
// in window.__arrived.
std::string ArrivalProbe(const std::string& text_of) {
  // The last 64 characters of what came before are kept and put in front of each message, so a
  // marker split between two messages is still found: five letters at the end of one and seven at
  // the start of the next make the twelve. __watchFor resets both variables, so call it before
  // each round's write.
  return "window.__arrived = 0; window.__tail = '';"
         " window.__watchFor = (marker) => { window.__arrived = 0; window.__tail = '';"
         "  const ws = window.__sockets[window.__sockets.length - 1]; const textOf = " + text_of + ";"
         "  const on = (e) => { const t = window.__tail + textOf(e.data); window.__tail = t.slice(-64);"
         "   if (t.includes(marker)) { window.__arrived = performance.timeOrigin + performance.now(); ws.removeEventListener('message', on); } };"
         "  ws.addEventListener('message', on); return 'ok'; }; 'ok'";
}

// Neighbouring rounds use different letters, so the previous key's echo is not taken for the next
// one's.
const char* const kEchoKeys = "abdefgijknopqrstvwxyz";  // none that ends an escape sequence

// Returns only the echoes that arrived. In 200 rounds five are Enter (39, 79, 119, 159 and 199),
// so at most 195 figures come back.
std::vector<double> KeyEchoes(Browser& browser, int page, int rounds, int gap_ms) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    // After 39 keys an Enter starts a new line, which keeps the typed line short. It is not timed,
    // and the pause lets its output pass before the next key.
    if (i % 40 == 39) {
      browser.eval(page, "window.__send('\\r'); 'ok'");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    const std::string key(1, kEchoKeys[static_cast<size_t>(i) % std::strlen(kEchoKeys)]);
    // The echo races a 2 second timer that answers -1, so a lost echo ends the round instead of
    // hanging it, and the check below drops the figure.
    const BrowserResult r = browser.eval(page, "Promise.race([window.__echo('" + key +
                                                    "'), new Promise(r => setTimeout(() => r(-1), 2000))])");
    const double v = r.ok ? std::atof(r.value.c_str()) : -1;
    if (v >= 0) ms.push_back(v);
  }
  return ms;
}

// The door's own part: a keys frame on an attached console's socket until
// an update frame shows the key.
std::vector<double> DoorKeyEchoes(const std::string& socket_path, int rounds, int gap_ms) {
  std::vector<double> ms;
  std::string error;
  // The run directory is the one holding the socket: for run/node-1.sock it is run. Connect needs
  // the access found for it.
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + fs::path(socket_path).parent_path().string()}});
  // Without a connection the list stays empty, and Row prints "no figures".
  std::unique_ptr<ConsolePeer> peer = ConsolePeer::Connect(socket_path, run.access, error);
  if (!peer) return ms;
  cp::ConsoleHello hello;
  hello.mode = cp::Mode::kAttach;
  ConsoleSession session(hello, MonotonicMs());
  // One turn sends the frames the session has queued, waits up to 5 ms for input and feeds each
  // complete frame to the session. It ends when `done` holds, when the time is up or when reading
  // fails, so callers must check the result themselves. The session only queues: nothing leaves
  // until its frames are handed to the peer.
  const auto pump = [&](int timeout_ms, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done() && std::chrono::steady_clock::now() < until) {
      for (std::string& f : session.take_outgoing()) peer->send(std::move(f));
      peer->wait_readable(5);
      if (!peer->read_available()) return;
      while (std::optional<cp::Frame> f = peer->next_frame()) session.take(*f);
    }
  };
  // The first screen must be in before keys are sent, since cursor_cell and the generation counter
  // both read it.
  pump(3000, [&] { return session.have_screen(); });
  // The character just left of the cursor, where a typed key appears: with the cursor in column 6
  // it reads column 5. Below column 2 there is no such cell, and 0 matches none of the keys.
  const auto cursor_cell = [&]() -> char {
    const cp::ScreenState& s = session.screen_state();
    if (s.cursor_col < 2) return 0;
    return static_cast<char>(session.screen().at(s.cursor_row, s.cursor_col - 1).ch);
  };
  for (int i = 0; i < rounds; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    const char key = i % 40 == 39 ? '\r' : kEchoKeys[static_cast<size_t>(i) % std::strlen(kEchoKeys)];
    // Taken before the key is queued, so that only a screen change after it can end the wait.
    const uint64_t before = session.screen_generation();
    const auto t0 = std::chrono::steady_clock::now();
    session.send_keys({Key{static_cast<unsigned char>(key), 0}});
    // A letter needs both a new screen and itself beside the cursor, as an unrelated update may
    // come first. For Enter a change of screen is enough.
    pump(2000, [&] { return session.screen_generation() != before && (key == '\r' || cursor_cell() == key); });
    // Checked again because pump also returns on a timeout. Enter is never counted.
    if (key != '\r' && cursor_cell() == key)
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  session.detach();
  // detach only queues its frame and pump no longer runs, so the frame is sent by hand and given
  // up to 500 ms to leave before the peer is destroyed.
  for (std::string& f : session.take_outgoing()) peer->send(std::move(f));
  peer->wait_sent(500);
  return ms;
}

// The caller's pty read all along, as a terminal would.
struct Drain {
  // Declared before the thread, so it is initialised by the time the thread first reads it.
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit Drain(int fd) : thread([this, fd] {
    char buf[65536];
    while (!stop) {
      // The 20 ms limit lets the loop notice `stop` even when the door prints nothing. If nobody
      // read the pty, its buffer would fill and the door's output would stall, which would spoil
      // the figures.
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0 && ::read(fd, buf, sizeof buf) <= 0) break;
    }
  }) {}
  ~Drain() {
    stop = true;
    thread.join();
  }
};

// Rounds of 1 MB written by `write_round(marker)` until the page has the
// marker, each from our write to the page's message, on one clock.
std::vector<double> Megabytes(Browser& browser, int page, int rounds,
                              const std::function<bool(const std::string&)>& write_round) {
  // A failed write ends the rounds, while a marker that does not arrive within 20 seconds costs
  // only its own round. The list may therefore be shorter than `rounds`.
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    // Each round's last line differs from the one before in every cell:
    // a screen diff sends only the cells that changed.
    const std::string marker(12, static_cast<char>('A' + r % 26));
    // Asked afresh each round, since the system clock may be adjusted while the page's clock runs
    // on. It comes before t0 so that its ten asks are not part of the figure.
    const double offset = BrowserClockOffset(browser, page);
    // The watch must be in place before the first byte is written, and it clears the arrival time
    // of the round before.
    browser.eval(page, "window.__watchFor('" + marker + "')");
    const double t0 = WallMs();
    if (!write_round(marker)) break;
    if (!browser.wait(page, "window.__arrived > 0", 20000).ok) continue;
    // Page time to our time, then less the start: arrived at 5120 with an offset of 5 and a start
    // of 5000 makes 115 ms.
    ms.push_back(std::atof(browser.eval(page, "String(window.__arrived)").value.c_str()) - offset - t0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return ms;
}

// write may take only part of the text, so it goes on from `done`. On a non-blocking descriptor a
// full buffer gives EAGAIN, and poll then waits up to 100 ms for room before the next try. Any
// other error returns false.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// With `keys` false only the megabyte is measured, and the key rows print "no figures". The ttyd
// part comes first because its medians are the peers for yakkaweb's ratios.
void ConsoleRows(Browser& browser, bool keys) {
  constexpr int kKeyRounds = 200;
  constexpr int kMegabyteRounds = 7;
  // Keys a person types: apart, and in a burst right after the last echo.
  constexpr int kGaps[] = {50, 5};
  std::vector<double> ttyd_keys[2], ttyd_mb;
  if (kTtyd == nullptr || ::access(kTtyd, X_OK) != 0) {
    std::printf("  ttyd rows skipped: set YAKKA_BENCH_TTYD to a ttyd binary\n");
  } else {
    TempDir dir;
    const std::string fifo = dir.file("feed");
    ::mkfifo(fifo.c_str(), 0600);
    const int port = FreePort();
    // The shell loop opens the fifo anew for each round, because cat ends when the writer closes
    // it. ttyd's -W lets the page type; without it keys from the browser are ignored.
    const pid_t ttyd = Spawn({kTtyd, "-W", "-p", std::to_string(port), "-i", "lo", "sh", "-c",
                              "stty -echoctl; cat & while :; do cat " + fifo + " >&2; done"},
                             {}, dir.path());
    const int page = browser.open_page();
    // Loading is retried until ttyd answers on its port.
    WaitUntil([&] { return browser.go(page, "http://127.0.0.1:" + std::to_string(port) + "/").ok; });
    browser.wait(page, "window.__sockets.length > 0 && window.__sockets[0].readyState === 1", 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // ttyd puts a one-character type before the data in both directions. A key goes out as '0'
    // plus the key, and an echo counts only in a binary message whose first byte is 0x30, the
    // character '0'; subarray(1) drops that byte before the key is looked for.
    browser.eval(page, EchoProbe("(ws, key) => ws.send(new TextEncoder().encode('0' + key))",
                                 "(d, key) => typeof d !== 'string' && new Uint8Array(d)[0] === 0x30 &&"
                                 " new TextDecoder().decode(new Uint8Array(d).subarray(1)).includes(key)"));
    browser.eval(page, ArrivalProbe("(d) => typeof d === 'string' ? d : new TextDecoder().decode(new Uint8Array(d).subarray(1))"));
    for (int g = 0; g < 2 && keys; ++g) ttyd_keys[g] = KeyEchoes(browser, page, kKeyRounds, kGaps[g]);
    ttyd_mb = Megabytes(browser, page, kMegabyteRounds, [&](const std::string& marker) {
      // Opening a fifo for writing blocks until the shell's cat has it open for reading, so the
      // text always has a reader. Closing it afterwards is what ends that cat.
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return false;
      const bool ok = WriteAll(fd, CallerText(1 << 20, marker, "\n"));
      ::close(fd);
      return ok;
    });
    // Stopped before the door and yakkaweb start, so that it takes no CPU from their figures.
    Stop(ttyd);
  }

  TempDir dir;
  const std::string run = dir.file("run");
  ::mkdir(run.c_str(), 0700);
  HostSystem host;
  host.config.display_directory = dir.file("ra") + "/txt";
  host.caller.attributes = 0;
  host.baud = 38400;
  Door door;
  door.start(dir, "node", host, run, true);
  // Given the same run directory as the door, which is how yakkaweb comes to list it.
  Web web(dir, run, "");
  const bool chatting = door.caller.wait_for("Hello", std::chrono::seconds(10));
  const int page = browser.open_page();
  std::vector<double> web_keys[2], door_keys[2], web_mb;
  // The steps lead from login to an attached console: the row of node 1 appears, its button is
  // clicked, and a terminal row containing "Baud" shows that the door's screen has been drawn.
  // Only then is there a console socket for the probes to use.
  if (chatting && LogIn(browser, page, web) &&
      browser.wait(page, "document.querySelector('tr[data-node=\"1\"] button') !== null", 10000).ok &&
      browser.click(page, "tr[data-node=\"1\"] button").ok &&
      browser.wait(page, "Array.from(document.querySelectorAll('.xterm-rows > div')).some(r => r.textContent.includes('Baud'))", 10000).ok) {
    // Started only after wait_for has finished, because both read the same pty. It runs until the
    // end of this block, through all the key and megabyte rounds.
    Drain drain(door.caller.master_fd());
    // On yakkaweb's socket a key is a text message, 'k' and then the key, and only text messages
    // beginning with 's' are searched for the echo.
    browser.eval(page, EchoProbe("(ws, key) => ws.send('k' + key)",
                                 "(d, key) => typeof d === 'string' && d[0] === 's' && d.includes(key)"));
    browser.eval(page, ArrivalProbe("(d) => typeof d === 'string' ? d : ''"));
    for (int g = 0; g < 2 && keys; ++g) {
      web_keys[g] = KeyEchoes(browser, page, kKeyRounds, kGaps[g]);
      // Run after the browser's keys and not beside them, so that the two do not type into the
      // chat together. The page stays attached meanwhile.
      door_keys[g] = DoorKeyEchoes(run + "/node-1.sock", kKeyRounds, kGaps[g]);
    }
    // Writing to the pty's master side is the caller typing, so lines end in "\r", as Enter does,
    // where the ttyd feed uses "\n".
    web_mb = Megabytes(browser, page, kMegabyteRounds, [&](const std::string& marker) {
      return WriteAll(door.caller.master_fd(), CallerText(1 << 20, marker, "\r"));
    });
  } else {
    std::printf("  the web console rows: could not attach (chat %d, port %d)\n", chatting, web.port);
  }
  for (int g = 0; g < 2; ++g) {
    std::printf("key to echo, a key leaving the page until its echo arrives there, %d ms after the last\n", kGaps[g]);
    Row("ttyd serving cat", ttyd_keys[g]);
    Row("yakkaweb, the door's chat", web_keys[g], Median(ttyd_keys[g]));
    Row("  of it the door: keys frame -> update frame", door_keys[g]);
  }
  std::printf("1 MB to the page, from the first byte written until the page has the last line\n");
  Row("ttyd: cat of 1 MB", ttyd_mb);
  Row("yakkaweb: the caller's 1 MB in the chat", web_mb, Median(ttyd_mb));
}

// --- page to banner --------------------------------------------------------

// A list console on one door: the time its status says it is yelling.
bool StatusSaysYelling(const std::string& socket_path, const std::function<void()>& act, double* at_ms) {
  // Connects as a list console, waits for a first status and only then runs `act`, so that
  // connecting is not part of the time. False means no connection or no yelling status within 5
  // seconds; *at_ms is then left as it was.
  std::string error;
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + fs::path(socket_path).parent_path().string()}});
  std::unique_ptr<ConsolePeer> peer = ConsolePeer::Connect(socket_path, run.access, error);
  if (!peer) return false;
  cp::ConsoleHello hello;
  hello.mode = cp::Mode::kList;
  ConsoleSession session(hello, MonotonicMs());
  // The opening frames are sent once, here. Unlike the pump in DoorKeyEchoes, the one below only
  // reads.
  for (std::string& f : session.take_outgoing()) peer->send(std::move(f));
  bool greeted = false;
  bool yelling = false;
  const auto pump = [&](int timeout_ms, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done() && std::chrono::steady_clock::now() < until) {
      peer->wait_readable(2);
      if (!peer->read_available()) return;
      while (std::optional<cp::Frame> f = peer->next_frame())
        for (const ConsoleEvent& e : session.take(*f)) {
          if (e.kind == ConsoleEvent::Kind::kStatus) {
            greeted = true;
            // Only the first yelling status sets the time; later ones would move it.
            if (e.status.yelling && !yelling) {
              yelling = true;
              *at_ms = WallMs();
            }
          }
        }
    }
  };
  pump(2000, [&] { return greeted; });
  act();
  pump(5000, [&] { return yelling; });
  return yelling;
}

void PageRows(Browser& browser) {
  std::printf("a caller's page (Enter after the reason) to the banner in the browser\n");
  std::vector<int> counts{1, 8, 64};
  // Replaces the whole list with one node count, so a value of 8 measures 8 nodes only.
  if (const char* only = getenv("YAKKA_BENCH_NODES")) counts = {std::atoi(only)};
  for (const int nodes : counts) {
    TempDir dir;
    const std::string run = dir.file("run");
    ::mkdir(run.c_str(), 0700);
    HostSystem host;
    // Paging is open all day, so the result does not depend on the hour the bench runs.
    host.config.page_start = "00:00";
    host.config.page_end = "24:00";
    host.config.display_directory = dir.file("ra") + "/txt";
    // Longer than the 5 and 10 second waits below, so a page does not run out while it is being
    // measured.
    host.config.yell_seconds = 60;
    host.control_file = "REASON\r\n";
    host.caller.attributes = 0;
    host.baud = 38400;
    std::vector<std::unique_ptr<Door>> doors;
    // Assigning the new Door destroys the one held before, which stops its process. `doors` must
    // have its full size before this is called.
    const auto start = [&](int n, bool write_host) {
      doors[static_cast<size_t>(n - 1)] = std::make_unique<Door>();
      doors[static_cast<size_t>(n - 1)]->start(dir, "node" + std::to_string(n), host, run, false, n, write_host);
    };
    doors.resize(static_cast<size_t>(nodes));
    // Every node's files are written before the first door starts, and the doors are then started
    // with write_host false. Merging the two loops would rewrite the shared configuration while
    // doors are reading it.
    for (int n = 1; n <= nodes; ++n) {
      fs::create_directories(dir.file("node" + std::to_string(n)));
      host.write(dir.file("ra"), dir.file("node" + std::to_string(n)));
    }
    for (int n = 1; n <= nodes; ++n) start(n, false);
    int prompted = 0;
    for (auto& d : doors) prompted += d->caller.wait_for("Reason for chat:", std::chrono::seconds(20));
    if (prompted < nodes) std::fprintf(stderr, "%d of %d doors ask for a reason\n", prompted, nodes);
    Web web(dir, run, "");
    const int page = browser.open_page();
    std::vector<double> floor_ms, banner_ms, after_status_ms;
    // Measuring begins only when the page lists exactly as many doors as were started; otherwise
    // the branch at the end prints how far things got.
    if (LogIn(browser, page, web) &&
        browser.wait(page, "document.querySelectorAll('#door-rows tr').length === " + std::to_string(nodes), 20000).ok) {
      std::vector<bool> paged(static_cast<size_t>(nodes), false);
      // Eight pages whatever the node count. With 1 node the same door is used eight times, with 8
      // each door once, and with 64 only the first eight page while the others stand by.
      for (int r = 0; r < 8; ++r) {
        const int n = r % nodes + 1;
        // A door that has paged has left the reason prompt, so it is replaced by a fresh one
        // before its next turn.
        if (paged[static_cast<size_t>(n - 1)]) {
          Stop(doors[static_cast<size_t>(n - 1)]->pid);
          // Cleared so that the old Door's destructor, which runs when start replaces it, does not
          // pass a process already stopped to Stop again.
          doors[static_cast<size_t>(n - 1)]->pid = -1;
          start(n, true);
          doors[static_cast<size_t>(n - 1)]->caller.wait_for("Reason for chat:", std::chrono::seconds(20));
        }
        const std::string row = "document.querySelector('#door-rows tr[data-node=\"" + std::to_string(n) + "\"]')";
        const std::string line = "document.querySelector('#paging li[data-node=\"" + std::to_string(n) + "\"]')";
        // The door must be listed and its earlier banner gone; a banner left from the last turn
        // would otherwise be mistaken for the new one.
        if (!browser.wait(page, row + " !== null && " + line + " === null", 20000).ok) {
          std::fprintf(stderr, "node %d: not listed, or paging already\n", n);
          continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double offset = BrowserClockOffset(browser, page);
        // Installed before the caller sends the reason, so the banner's insertion cannot be
        // missed. It notes the time of the first change at which this node's line exists, then
        // disconnects.
        browser.eval(page, "window.__bannerAt = 0; new MutationObserver((m, o) => { if (" + line +
                               ") { window.__bannerAt = performance.timeOrigin + performance.now(); o.disconnect(); } })"
                               ".observe(document.querySelector('#paging'), { childList: true }); 'ok'");
        double t0 = 0, status_at = 0;
        PtyCaller& caller = doors[static_cast<size_t>(n - 1)]->caller;
        // t0 is taken inside the action, just before the text is sent, so the list console's
        // connection and greeting do not count.
        const bool yelled = StatusSaysYelling(run + "/node-" + std::to_string(n) + ".sock", [&] {
          t0 = WallMs();
          caller.send("need help with my modem\r");
        }, &status_at);
        // Set even if the page failed, so that the node's next turn starts with a fresh door.
        paged[static_cast<size_t>(n - 1)] = true;
        if (!yelled || !browser.wait(page, "window.__bannerAt > 0", 10000).ok) {
          std::fprintf(stderr, "node %d: %s\n", n, yelled ? "no banner" : "no yelling status");
          continue;
        }
        // The banner's time splits at the status: with the status at 4 ms and the banner at 30,
        // the floor is 4 and the rest 26. This holds for each page, but the medians printed below
        // need not add up.
        floor_ms.push_back(status_at - t0);
        after_status_ms.push_back(std::atof(browser.eval(page, "String(window.__bannerAt)").value.c_str()) - offset - status_at);
        banner_ms.push_back(std::atof(browser.eval(page, "String(window.__bannerAt)").value.c_str()) - offset - t0);
      }
    } else {
      std::printf("  %d nodes: the list never showed them all (%s listed, %d at the reason's prompt, %zu sockets)\n", nodes,
                  browser.eval(page, "String(document.querySelectorAll('#door-rows tr').length)").value.c_str(), prompted,
                  FindDoors(run).size());
    }
    Row(std::to_string(nodes) + " nodes: the door's status on a list console", floor_ms);
    Row(std::to_string(nodes) + " nodes: the banner in the browser", banner_ms);
    Row(std::to_string(nodes) + " nodes:   of it after the door's status", after_status_ms);
  }
}

// --- Messages ----------------------------------------------------------------

void MessagesRows(Browser& browser) {
  std::printf("the Messages view: first showing (click to rows drawn) and yakkaweb's CPU while it stays open\n");
  constexpr double kIdleSeconds = 30;
  // One count below and one far above the 100 rows that the first showing is held to when the page
  // has a "more" element.
  for (const int count : {10, 10000}) {
    TempDir dir;
    const std::string run = dir.file("run");
    ::mkdir(run.c_str(), 0700);
    HostSystem host;
    host.config.message_directory = dir.file("ra") + "/msgbase";
    fs::create_directories(dir.file("ra/msgbase"));
    fs::create_directories(dir.file("node"));
    host.write(dir.file("ra"), dir.file("node"));
    std::vector<BaseMessageFields> messages;
    for (int n = 1; n <= count; ++n) {
      BaseMessageFields m;
      // Spreads the messages over boards 1 to 5: message 1 goes to board 2, message 5 to board 1.
      m.board = 1 + n % 5;
      m.from = "Caller " + std::to_string(n);
      m.to = "Joe Sysop";
      m.subject = "Message " + std::to_string(n);
      m.text = "Hello sysop, call me back please.\r\n";
      messages.push_back(m);
    }
    // The base is complete before yakkaweb starts, and no door runs here, so nothing in the bench
    // changes it while it is being measured.
    WriteMessageBase(dir.file("ra/msgbase"), messages);
    Web web(dir, run, dir.file("ra"));
    const int page = browser.open_page();
    std::vector<double> first;
    if (!LogIn(browser, page, web)) {
      std::printf("  %d messages: cannot log in\n", count);
      continue;
    }
    // Each round loads the page anew, so the rows drawn in the round before are gone and every
    // click is a first showing.
    for (int r = 0; r < 5; ++r) {
      browser.go(page, web.url("/"));
      browser.wait(page, "document.querySelector('#view-messages') !== null", 10000);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // The observer is set before the click and resolves once enough rows are in the table body.
      // When the page has #messages-more, 100 rows are enough for 10,000 messages; without it all
      // of them must appear. With 10 messages it is 10 either way. After 20 seconds it answers -1,
      // and the round is dropped.
      const BrowserResult shown = browser.eval(
          page, "new Promise((resolve) => { const body = document.querySelector('#message-rows');"
                " const want = document.querySelector('#messages-more') !== null ? Math.min(" + std::to_string(count) +
                    ", 100) : " + std::to_string(count) + ";"
                " const t0 = performance.now();"
                " const o = new MutationObserver(() => { if (body.children.length >= want) { o.disconnect(); resolve(performance.now() - t0); } });"
                " o.observe(body, { childList: true }); document.querySelector('#view-messages').click();"
                " setTimeout(() => resolve(-1), 20000); })");
      if (shown.ok && std::atof(shown.value.c_str()) >= 0) first.push_back(std::atof(shown.value.c_str()));
    }
    // Idle with the view open: nothing changes in the base.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // Read after the pause above, so that the work of the first showing is not charged to the idle
    // time.
    const double cpu0 = web.cpu_ms();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    const double cpu = web.cpu_ms() - cpu0;
    // The time that really passed, as a sleep may last longer than asked. With it, 60 ms of CPU in
    // 30,000 ms prints as 0.200% of a core.
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    Row(std::to_string(count) + " messages: first showing", first);
    std::printf("  %-48s %.3f%% of a core (%.0f ms of CPU in %.0f s)\n",
                (std::to_string(count) + " messages: idle with the view open").c_str(), 100.0 * cpu / wall, cpu,
                wall / 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Writing to a socket or fifo whose other end has gone then returns an error that the code can
  // handle, instead of killing the bench.
  std::signal(SIGPIPE, SIG_IGN);
  // Without an argument all the groups run. "console", "megabyte", "page" or "messages" picks one,
  // and any other word runs none.
  const std::string only = argc > 1 ? argv[1] : "";
  std::printf("programs from %s\n", kBinDir.c_str());
  Browser browser;
  // A machine without a browser is reported but is not a failure: the exit status stays 0.
  if (!browser.ready()) {
    std::printf("no browser: %s\n", browser.why().c_str());
    return 0;
  }
  // "megabyte" is the console group without its key rounds.
  if (only.empty() || only == "console" || only == "megabyte") ConsoleRows(browser, only != "megabyte");
  if (only.empty() || only == "page") PageRows(browser);
  if (only.empty() || only == "messages") MessagesRows(browser);
  return 0;
}
