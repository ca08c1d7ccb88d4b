// yakkacon against tmux, as a sysop would use either: the real yakkacon
// attached in a tmux pane to a real door, beside a second `tmux attach`
// client (in a pane of the same outer tmux) of a pane running cat. Every
// figure is read off the outer tmux's own screen of the pane, so both sides
// are drawn by the same terminal and timed by the same look:
//  - 1 MB: the door's caller pastes 1 MB / cat is given the same 1 MB, until
//    the pane shows the end;
//  - key to echo, from the caller (a key on the caller's line / a byte to
//    cat) and from the console (a key typed into the pane, echoed by the
//    door's chat / by the tty of cat's pane), until the pane shows it;
//  - `yakkacon` (the list) with 64 doors running against `tmux ls` with 64
//    sessions.
// Optional arguments name the parts (flood, echo, list); without any, all
// run. YAKKA_BENCH_BIN_DIR points at another build's programs; rounds with
// YAKKA_BENCH_ROUNDS.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "bench/bench_settings.h"
#include "bench/door_process.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

extern char** environ;

using namespace yakka::bench;
using yakka::test::HostSystem;
using yakka::test::ShellQuote;
using yakka::test::TempDir;

namespace {

using namespace std::chrono_literals;

const std::string& kBinDir = yakka::bench::BinDir();
const std::string kChatReady = "breaking in for a chat...";

using yakka::bench::Rounds;

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Words on lines of at most 60 columns, each line ended by `line_end`, the
// mark last.
std::string Typing(size_t bytes, const std::string& mark, char line_end) {
  static const char* const kWords[] = {"the", "sysop", "is", "here", "chat", "with", "me", "now", "please"};
  std::string text;
  size_t col = 0;
  for (size_t i = 0; text.size() < bytes; ++i) {
    const std::string word = kWords[i % 9];
    if (col + word.size() + 1 > 60) {
      text += line_end;
      col = 0;
    }
    text += word + ' ';
    col += word.size() + 1;
  }
  return text + line_end + mark + line_end;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// CPU time of `pid` so far in milliseconds, from the scheduler's own
// account (exact for processes that run for microseconds at a time).
double CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return static_cast<double>(ns) / 1e6;
}

// Time `pid` spent ready to run but waiting for a CPU, in milliseconds.
double RunQueueMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ran = 0, waited = 0;
  in >> ran >> waited;
  return static_cast<double>(waited) / 1e6;
}

// A tmux server of the bench's own, driven through one control-mode client:
// a command and its answer cost a pipe round trip, not a process, so the
// screen of a pane can be looked at every few hundred microseconds.
class TmuxServer {
 public:
  explicit TmuxServer(const std::string& name) : name_(name) {
    int to_tmux[2], from_tmux[2];
    if (pipe2(to_tmux, O_CLOEXEC) != 0 || pipe2(from_tmux, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      dup2(to_tmux[0], STDIN_FILENO);
      dup2(from_tmux[1], STDOUT_FILENO);
      // The control client sits in a session of its own, so it is sent no
      // output of the panes measured.
      execlp("tmux", "tmux", "-L", name.c_str(), "-f", "/dev/null", "-C", "new-session", "-s", "control", "-x",
             "80", "-y", "25", "sleep 100000", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(to_tmux[0]);
    ::close(from_tmux[1]);
    to_ = to_tmux[1];
    from_ = fdopen(from_tmux[0], "r");
    // The answer to the command the client was started with comes first,
    // after notifications: answers are in step once a known one came back.
    WriteAll(to_, "display -p in-step\n");
    while (answer() != "in-step\n" && !feof(from_)) {
    }
    command("set -g status off");
    command("set -g remain-on-exit on");
    command("set -sg escape-time 10");
    command("set -g default-size 80x25");
  }
  ~TmuxServer() {
    command("kill-server");
    ::close(to_);
    fclose(from_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  const std::string& name() const { return name_; }

  // The command's output.
  std::string command(const std::string& line) {
    WriteAll(to_, line + "\n");
    return answer();
  }

  // The next command's output; notifications in between are passed over.
  std::string answer() {
    std::string out;
    bool in_block = false;
    char buf[8192];
    while (fgets(buf, sizeof buf, from_)) {
      const std::string_view got(buf);
      if (!in_block) {
        in_block = got.rfind("%begin", 0) == 0;
        continue;
      }
      if (got.rfind("%end", 0) == 0 || got.rfind("%error", 0) == 0) return out;
      out += got;
    }
    return out;
  }

  // A session of 80 x 25 running `command` in `dir` with `env`, from a
  // script in `dir` (tmux's quoting then never meets the shell's).
  void start(const std::string& session, const std::string& command_line,
             const std::map<std::string, std::string>& env, const std::string& dir) {
    std::string script = "cd " + ShellQuote(dir) + " && exec env";
    for (const auto& [k, v] : env) script += " " + ShellQuote(k + "=" + v);
    script += " " + command_line + "\n";
    const std::string path = dir + "/" + name_ + "-" + session + ".sh";
    yakka::test::WriteFile(path, script);
    command("new-session -d -s " + session + " -x 80 -y 25 -e TERM=tmux-256color \"sh " + path + "\"");
  }

  std::string screen(const std::string& session) { return command("capture-pane -p -t " + session); }
  // The process the pane of `session` runs.
  pid_t pane_pid(const std::string& session) {
    return static_cast<pid_t>(std::atoi(command("display -p -t " + session + " '#{pane_pid}'").c_str()));
  }

  // Waits until the pane of `session` shows `text`; the time it did, or
  // nothing after `timeout`.
  std::optional<Steady::time_point> wait_for(const std::string& session, const std::string& text,
                                             std::chrono::milliseconds timeout) {
    const auto deadline = Steady::now() + timeout;
    for (;;) {
      if (screen(session).find(text) != std::string::npos) return Steady::now();
      if (Steady::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(100us);
    }
  }

 private:
  std::string name_;
  pid_t pid_ = -1;
  int to_ = -1;
  FILE* from_ = nullptr;
};

// One node of the BBS in the chat, forced, headless, on node `node_number`
// of `run_dir`; its caller on a pty.
struct ChatDoor {
  TempDir dir;
  Pty caller;
  std::unique_ptr<Reader> caller_reader;
  std::unique_ptr<Child> child;

  ChatDoor(const std::string& run_dir, int node_number) {
    HostSystem host;
    host.caller.attributes = 0;  // plain text: the echo is exactly what was typed
    host.baud = 38400;
    host.write(dir.file("ra"), dir.file("node"));
    caller_reader = std::make_unique<Reader>(caller.master);
    const std::map<std::string, std::string> env{
        {"RA", dir.file("ra")},      {"YAKKA_COM1", caller.slave_path}, {"YAKKA_SPEAKER", "off"},
        {"YAKKA_LOCKS", ""},         {"YAKKA_RUN", run_dir},            {"YAKKA_NODE", std::to_string(node_number)},
        {"TERM", "xterm"}};
    child = std::make_unique<Child>(std::vector<std::string>{kBinDir + "/yakka", "/F"}, env, dir.file("node"),
                                    Screen::kNone, nullptr);
  }
  bool ready() { return caller_reader->wait_for(kChatReady, 10s); }
};

std::string RunDirectory(const TempDir& dir) {
  const std::string run = dir.file("run");
  std::filesystem::create_directories(run);
  chmod(run.c_str(), 0700);
  return run;
}

// The two consoles side by side in one outer tmux: yakkacon on the door's
// node 1 in session "con", and in session "peer" a second client of the
// inner tmux's pane running `cat FIFO` (session "cat"), in "peer2" one of
// its pane running `cat` on its terminal (session "tty").
struct Bench {
  TempDir dir;
  std::string run = RunDirectory(dir);
  std::string fifo = dir.file("fifo");
  ChatDoor door{run, 1};
  TmuxServer outer{"ybo-" + std::to_string(getpid())};
  TmuxServer inner{"ybi-" + std::to_string(getpid())};
  int fifo_fd = -1;
  bool ok = false;

  Bench() {
    if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    if (!door.ready()) {
      std::printf("  the door's chat did not start\n");
      return;
    }
    inner.start("cat", "cat " + ShellQuote(fifo), {}, dir.path());
    // Its terminal echoes what is typed; what cat reads goes nowhere.
    inner.start("tty", "cat >/dev/null", {}, dir.path());
    // Read-write, so cat never sees the end of its input between rounds.
    fifo_fd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    outer.start("con", ShellQuote(kBinDir + "/yakkacon") + " 1", {{"YAKKA_RUN", run}}, dir.path());
    const std::string attach = "tmux -L " + inner.name() + " attach -t ";
    outer.start("peer", attach + "cat", {}, dir.path());
    outer.start("peer2", attach + "tty", {}, dir.path());
    ok = outer.wait_for("con", "YAKKA console, node 1", 10s).has_value();
    if (!ok) std::printf("  yakkacon did not attach:\n%s\n", outer.screen("con").c_str());
    // The inner clients are up once they draw cat's empty pane: a byte through each shows it.
    WriteAll(fifo_fd, "ready-cat\n");
    inner.command("send-keys -t tty -l ready-tty");
    ok = ok && outer.wait_for("peer", "ready-cat", 10s) && outer.wait_for("peer2", "ready-tty", 10s);
    if (!ok) std::printf("  the second tmux clients did not attach\n");
  }
  ~Bench() {
    if (fifo_fd >= 0) ::close(fifo_fd);
  }
};

// ---- 1 MB to the console.

// What one way of pasting gave, round by round.
struct PasteRuns {
  std::vector<double> shown, echoed, door_cpu, door_queued, console_cpu;
};

// The door's caller pastes `text` (ending in `mark`): until yakkacon's pane
// shows the mark, and until the caller has the door's echo of it.
void PasteOnce(Bench& bench, const std::string& text, const std::string& mark, PasteRuns& runs) {
  const pid_t door = bench.door.child->pid(), console = bench.outer.pane_pid("con");
  const size_t echoed_from = bench.door.caller_reader->size();
  const double door_before = CpuMs(door), console_before = CpuMs(console), queued_before = RunQueueMs(door);
  const auto start = Steady::now();
  std::thread writer([&] { bench.door.caller.write_all(text); });
  // When the door's own work was done: its echo of the end to the caller.
  Steady::time_point echoed{};
  std::thread echo([&] {
    if (bench.door.caller_reader->wait_for(mark, 60s, echoed_from)) echoed = Steady::now();
  });
  const auto shown = bench.outer.wait_for("con", mark, 60s);
  writer.join();
  echo.join();
  runs.shown.push_back(shown ? Ms(*shown - start) : -1);
  runs.echoed.push_back(echoed != Steady::time_point{} ? Ms(echoed - start) : -1);
  runs.door_cpu.push_back(CpuMs(door) - door_before);
  runs.door_queued.push_back(RunQueueMs(door) - queued_before);
  runs.console_cpu.push_back(CpuMs(console) - console_before);
}

void PrintPaste(const char* what, const PasteRuns& runs, double peer) {
  const double con = Median(runs.shown), echoed = Median(runs.echoed);
  std::printf("  %-44s %8.1f ms (%.2fx tmux attach; goal <= 1.5x)\n", what, con, Ratio(con, peer));
  std::printf("  %-44s %8.1f ms (the pane %.1f ms after)\n", "  the door's echo of the end to its caller", echoed,
              con - echoed);
  std::printf("  %-44s %8.1f ms the door (and %.1f ms waiting for a CPU), %.1f ms yakkacon\n", "  CPU for the 1 MB",
              Median(runs.door_cpu), Median(runs.door_queued), Median(runs.console_cpu));
}

void FloodBench(Bench& bench) {
  const int rounds = Rounds(5);
  PasteRuns with_enter, without_enter;
  std::vector<double> peer_ms;
  for (int round = 0; round < rounds; ++round) {
    const std::string mark = "ZQX" + std::to_string(round) + "ENDMARK" + std::to_string(round) + "ZQX";
    PasteOnce(bench, Typing(1 << 20, mark, '\r'), mark, with_enter);
    std::this_thread::sleep_for(200ms);
    // The same text without the Enter after its last line: the door does
    // not wait to see whether a line feed comes with it.
    std::string last_line_open = Typing(1 << 20, mark + "b", '\r');
    last_line_open.pop_back();
    PasteOnce(bench, last_line_open, mark + "b", without_enter);
    WriteAll(bench.door.caller.master, "\r");
    {
      const std::string text = Typing(1 << 20, mark, '\n');
      const auto start = Steady::now();
      std::thread writer([&] { WriteAll(bench.fifo_fd, text); });
      const auto shown = bench.outer.wait_for("peer", mark, 60s);
      writer.join();
      peer_ms.push_back(shown ? Ms(*shown - start) : -1);
    }
    // The caller's echo and the door drain before the next round.
    std::this_thread::sleep_for(200ms);
  }
  const double peer = Median(peer_ms);
  std::printf("1 MB until the console's pane shows its end, medians of %d interleaved rounds\n", rounds);
  std::printf("  %-44s %8.1f ms\n", "tmux attach, a pane running cat", peer);
  PrintPaste("yakkacon, the door's caller pasting", with_enter, peer);
  PrintPaste("yakkacon, the paste's last line without Enter", without_enter, peer);
}

// ---- Key to echo.

struct EchoSpread {
  Spread con, peer;
};

// Keys typed one at a time, each timed until the pane shows the line so
// far; lines start with a word of their own so an old line never matches.
// `type` sends one key to the yakkacon side or the peer side.
template <typename TypeCon, typename TypePeer, typename EndCon, typename EndPeer>
EchoSpread Echoes(Bench& bench, const char* peer_session, TypeCon type_con, TypePeer type_peer, EndCon end_con,
                  EndPeer end_peer) {
  constexpr int kLines = 10, kKeys = 30;
  std::vector<double> con_us, peer_us;
  const int rounds = Rounds(5);
  for (int round = 0; round < rounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      const std::string session = side == 0 ? "con" : peer_session;
      for (int line = 0; line < kLines; ++line) {
        std::string shown = "w" + std::to_string(round) + "x" + std::to_string(line) + (side ? "p" : "c");
        for (char c : shown) side == 0 ? type_con(c) : type_peer(c);
        if (!bench.outer.wait_for(session, shown, 5s)) {
          std::printf("  %s never showed %s:\n%s\n", session.c_str(), shown.c_str(), bench.outer.screen(session).c_str());
          return {};
        }
        for (int key = 0; key < kKeys; ++key) {
          const char c = static_cast<char>('a' + (key + line) % 26);
          shown += c;
          const auto start = Steady::now();
          side == 0 ? type_con(c) : type_peer(c);
          const auto at = bench.outer.wait_for(session, shown, 5s);
          if (!at) return {};
          (side == 0 ? con_us : peer_us).push_back(Ms(*at - start) * 1000);
          std::this_thread::sleep_for(5ms);
        }
        side == 0 ? end_con() : end_peer();
      }
    }
  }
  return {SpreadOf(con_us), SpreadOf(peer_us)};
}

void PrintEcho(const char* what, const EchoSpread& s) {
  if (s.con.p50 == 0) {
    std::printf("  %s: an echo never showed\n", what);
    return;
  }
  std::printf(" %s\n", what);
  std::printf("  %-44s p50 %7.0f us          p99 %7.0f us\n", "tmux attach", s.peer.p50, s.peer.p99);
  std::printf("  %-44s p50 %7.0f us (%.2fx)  p99 %7.0f us (%.2fx)\n", "yakkacon", s.con.p50,
              Ratio(s.con.p50, s.peer.p50), s.con.p99, Ratio(s.con.p99, s.peer.p99));
}

void EchoBench(Bench& bench) {
  std::printf("key to echo on the console's pane, keys 5 ms apart, %d interleaved rounds (goal <= 1.1x)\n",
              Rounds(5));
  // From the far side: the door's caller types / a byte is given to cat.
  const EchoSpread far = Echoes(
      bench, "peer", [&](char c) { WriteAll(bench.door.caller.master, std::string_view(&c, 1)); },
      [&](char c) { WriteAll(bench.fifo_fd, std::string_view(&c, 1)); },
      [&] { WriteAll(bench.door.caller.master, "\r"); }, [&] { WriteAll(bench.fifo_fd, "\n"); });
  PrintEcho("from the far side: the door's caller / a byte to cat", far);
  // From the console's own keyboard: typed into its pane.
  auto type = [&](const char* session) {
    return [&bench, session](char c) {
      bench.outer.command(std::string("send-keys -t ") + session + " -l " + ShellQuote(std::string(1, c)));
    };
  };
  auto enter = [&](const char* session) {
    return [&bench, session] { bench.outer.command(std::string("send-keys -t ") + session + " Enter"); };
  };
  const EchoSpread own = Echoes(bench, "peer2", type("con"), type("peer2"), enter("con"), enter("peer2"));
  PrintEcho("from the console's keyboard: the door's chat / the tty of cat's pane", own);
}

// ---- The list of 64 nodes.

// Runs `argv` with its output in a pipe; the time to its end and its lines.
std::pair<double, int> TimedRun(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {-1, 0};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const auto start = Steady::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[8192];
  ssize_t n;
  while (spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  if (spawned != 0) return {-1, 0};
  waitpid(pid, nullptr, 0);
  const double ms = Ms(Steady::now() - start);
  return {ms, static_cast<int>(std::count(text.begin(), text.end(), '\n'))};
}

void ListBench() {
  constexpr int kNodes = 64;
  TempDir dir;
  const std::string run = RunDirectory(dir);
  std::vector<std::unique_ptr<ChatDoor>> doors;
  for (int node = 1; node <= kNodes; ++node) doors.push_back(std::make_unique<ChatDoor>(run, node));
  for (auto& door : doors)
    if (!door->ready()) {
      std::printf("list: a door's chat did not start\n");
      return;
    }
  TmuxServer tmux("ybl-" + std::to_string(getpid()));
  for (int i = 1; i <= kNodes; ++i) tmux.start("s" + std::to_string(i), "cat", {}, dir.path());
  const std::vector<std::string> yakkacon{kBinDir + "/yakkacon"}, tmux_ls{"tmux", "-L", tmux.name(), "ls"};
  // Both run in the bench's environment (where its tmux servers are), the
  // doors' run directory added.
  std::vector<std::string> env{"YAKKA_RUN=" + run};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("YAKKA_RUN=", 0) != 0) env.push_back(*e);
  const int runs = Rounds(5) * 6;
  std::vector<double> con_ms, ls_ms;
  int con_lines = 0, ls_lines = 0;
  for (int i = 0; i < runs; ++i) {
    const auto [con, lines] = TimedRun(yakkacon, env);
    const auto [ls, tmux_lines] = TimedRun(tmux_ls, env);
    con_ms.push_back(con);
    ls_ms.push_back(ls);
    con_lines = lines;
    ls_lines = tmux_lines;
  }
  const double con = Median(con_ms), ls = Median(ls_ms);
  std::printf("the list of %d nodes, medians of %d interleaved runs\n", kNodes, runs);
  std::printf("  %-44s %8.2f ms (%d lines)\n", "tmux ls, 64 sessions", ls, ls_lines);
  std::printf("  %-44s %8.2f ms (%d lines; %.2fx tmux ls; goal <= 2x)\n", "yakkacon, 64 doors", con, con_lines,
              Ratio(con, ls));
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::set<std::string> parts(argv + 1, argv + argc);
  auto wanted = [&](const char* part) { return parts.empty() || parts.count(part) > 0; };
  std::printf("programs from %s\n", kBinDir.c_str());
  if (wanted("flood") || wanted("echo")) {
    Bench bench;
    if (bench.ok) {
      if (wanted("flood")) FloodBench(bench);
      if (wanted("echo")) EchoBench(bench);
    }
  }
  if (wanted("list")) ListBench();
  return 0;
}
