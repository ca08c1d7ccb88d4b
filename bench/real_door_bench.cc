// The real `yakka` binary as a sysop runs it: its local screen on a pty (or
// in tmux, or none), the caller on another pty. Each figure is printed with
// a ratio against a baseline measured in the same run: a bare echo loop on
// a pty, cat on a pty, or the same run without a local screen.
//
// Every clock starts at the same point for YAKKA and its baseline:
//   - what the program sends unasked (a display file, the start-up prompt):
//     just before the fork that starts the program, the door or cat alike;
//   - what the caller types (a key, a paste): when the caller's first byte
//     is written, the program already waiting for it (the door in its chat,
//     cat having echoed a first key back).
// Each clock stops when the end mark has come back to the caller's end. The
// caller's paste is a round trip on both sides: the caller writes 1 MB and
// reads the echo back, from the door or from cat echoing on a raw pty. The
// door echoes the paste's last Enter only once it knows no LF comes with it
// (up to 50 ms after the Enter's read, as for every Enter typed); that time
// is printed beside the headless paste.
//
// Optional arguments name the parts to run (echo, flood, paste, start,
// nodes, rss, profile); without any, all but profile run. profile pastes
// once into each headless door (default, CAPTURE, ABBREVIATIONS), for a
// door started through YAKKA_BENCH_DOOR_PREFIX, e.g.
//   YAKKA_BENCH_DOOR_PREFIX="valgrind --tool=callgrind" real_door_bench profile
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "bench/bench_settings.h"
#include "bench/door_process.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

using namespace yakka::bench;
using yakka::test::HostSystem;
using yakka::test::TempDir;

namespace {

using namespace std::chrono_literals;

const std::string& kBinDir = yakka::bench::BinDir();
const std::string kChatReady = "breaking in for a chat...";
const std::string kReasonPrompt = "Reason for chat:";
const std::string kEndMark = "ZQXJENDZQXJ";

// Words put in front of the door's command line (a profiler), from
// YAKKA_BENCH_DOOR_PREFIX; the first is looked up on PATH, as execv() does not.
std::vector<std::string> DoorPrefix() {
  std::vector<std::string> words;
  std::istringstream in(getenv("YAKKA_BENCH_DOOR_PREFIX") ? getenv("YAKKA_BENCH_DOOR_PREFIX") : "");
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty() || words[0].find('/') != std::string::npos) return words;
  std::istringstream path(getenv("PATH") ? getenv("PATH") : "/usr/bin");
  for (std::string dir; std::getline(path, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/" + words[0]).c_str(), X_OK) == 0) {
      words[0] = dir + "/" + words[0];
      break;
    }
  }
  return words;
}
// A door under a profiler takes seconds to reach its chat.
const auto kChatTimeout = DoorPrefix().empty() ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(120000);

// One node of the BBS: system and node directory, the caller's pty.
struct Node {
  TempDir dir;
  std::string ra = dir.file("ra");
  std::string node = dir.file("node");
  Pty caller;

  // `options`: lines added to the control file (CAPTURE, ABBREVIATIONS).
  explicit Node(const std::map<std::string, std::string>& display_files = {}, const std::string& options = "") {
    HostSystem host;
    host.config.display_directory = ra + "/txt";
    host.config.message_directory = ra + "/msgbase";
    host.caller.attributes = 0;  // plain text: the echo is exactly what was typed
    host.baud = 38400;
    host.control_file = "REASON\r\n" + options;  // the door asks for a reason
    host.write(ra, node);
    // A table of a sysop's size, none of whose keys the paste types: every
    // word end searches all of it.
    std::string abbreviations;
    for (int i = 0; i < 40; ++i) abbreviations += "zz" + std::to_string(i) + "\r\nexpansion number " + std::to_string(i) + "\r\n";
    yakka::test::WriteFile(ra + "/YAKKA.ABV", abbreviations);
    std::filesystem::create_directories(ra + "/txt");
    std::filesystem::create_directories(ra + "/msgbase");
    for (const auto& [name, bytes] : display_files) yakka::test::WriteFile(ra + "/txt/" + name, bytes);
  }
  std::map<std::string, std::string> env() const {
    return {{"RA", ra}, {"YAKKA_COM1", caller.slave_path}, {"YAKKA_SPEAKER", "off"},
            {"YAKKA_LOCKS", ""}, {"TERM", "xterm"}};
  }
};

// The door with its local screen on a pty that is drained as a terminal would.
struct Door {
  std::unique_ptr<Pty> screen;
  std::unique_ptr<Reader> screen_reader;
  std::unique_ptr<Child> child;

  Door(const Node& node, Screen kind, const std::string& args) {
    std::vector<std::string> argv = DoorPrefix();
    argv.push_back(kBinDir + "/yakka");
    if (!args.empty()) argv.push_back(args);
    if (kind == Screen::kPty) {
      screen = std::make_unique<Pty>();
      screen_reader = std::make_unique<Reader>(screen->master, false);
    }
    child = std::make_unique<Child>(argv, node.env(), node.node, kind, screen.get());
  }
  long stop() { return child->stop(); }
};

const char* Name(Screen kind) { return kind == Screen::kPty ? "local screen" : "headless    "; }

// Text as typed or pasted: words on lines, each ended by CR, the last
// line the end mark.
std::string Typing(size_t bytes) {
  static const char* const kWords[] = {"the", "sysop", "is", "here", "chat", "with", "me", "now", "please"};
  std::string text;
  size_t col = 0;
  for (size_t i = 0; text.size() < bytes; ++i) {
    const std::string word = kWords[i % 9];
    if (col + word.size() + 1 > 60) {
      text += '\r';
      col = 0;
    }
    text += word + ' ';
    col += word.size() + 1;
  }
  return text + '\r' + kEndMark + '\r';
}

// A display file of lines of 79 characters, the end mark last.
std::string DisplayFile(size_t bytes) {
  std::string line;
  for (int i = 0; i < 79; ++i) line += static_cast<char>('!' + i % 90);
  line += "\r\n";
  std::string text;
  while (text.size() < bytes) text += line;
  return text + kEndMark + "\r\n";
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Rows of the summary table: a figure, its baseline of the same run, and
// the ratio, printed at the end.
struct Row {
  std::string figure;
  double yakka;
  std::string baseline;
  double base;
  std::string unit;
};
std::vector<Row> g_table;

void PrintTable() {
  if (g_table.empty()) return;
  std::printf("\n| figure | YAKKA | baseline | ratio |\n|---|---|---|---|\n");
  for (const Row& row : g_table) {
    std::printf("| %s | %.1f %s | %s %.1f %s | %.2fx |\n", row.figure.c_str(), row.yakka, row.unit.c_str(),
                row.baseline.c_str(), row.base, row.unit.c_str(), Ratio(row.yakka, row.base));
  }
}

// ---- Echo round trips.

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

// Round trips in microseconds; a line end every 50 keys keeps the chat
// from wrapping words (not measured).
// `first` numbers the first key, so rounds go on where the last one ended.
void Trips(int fd, int first, int count, std::chrono::milliseconds pace, std::vector<double>& trips) {
  for (int i = first; i < first + count; ++i) {
    if (i % 50 == 49) {
      if (::write(fd, "\r", 1) != 1 || !ReadBack(fd, '\n')) break;
      continue;
    }
    const char key = static_cast<char>('a' + i % 26);
    const auto start = Steady::now();
    if (::write(fd, &key, 1) != 1 || !ReadBack(fd, key)) break;
    trips.push_back(Ms(Steady::now() - start) * 1000);
    if (pace.count() > 0) std::this_thread::sleep_for(pace);
  }
}

// A bare echo on the slave of `pty`, in its own process.
pid_t BareEcho(const Pty& pty) {
  const pid_t pid = fork();
  if (pid == 0) {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(pty.slave, buf, sizeof buf);
      if (n <= 0) _exit(0);
      if (::write(pty.slave, buf, static_cast<size_t>(n)) != n) _exit(0);
    }
  }
  return pid;
}

void EndEcho(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void PrintTrips(const char* what, const std::vector<double>& trips, const Spread& bare) {
  const Spread s = SpreadOf(trips);
  std::printf("  %-26s p50 %7.1f us (%.2fx)  p99 %7.1f us (%.2fx)  %zu trips\n", what, s.p50,
              Ratio(s.p50, bare.p50), s.p99, Ratio(s.p99, bare.p99), trips.size());
}

// The bare echo and both doors run side by side; each round types on each
// in turn, so a change in the machine's load reaches all three alike.
void EchoBench() {
  constexpr int kRounds = 10;
  std::printf("caller echo round trip on a pty, in the chat, %d interleaved rounds (ratio: the bare echo)\n", kRounds);
  for (auto [label, count, pace] : {std::tuple{"back-to-back", 3000, 0ms}, std::tuple{"typing pace", 300, 30ms}}) {
    std::printf(" %s\n", label);
    Pty bare_pty;
    const pid_t echo = BareEcho(bare_pty);
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<Door>> doors;
    bool ready = true;
    for (Screen kind : {Screen::kPty, Screen::kNone}) {
      nodes.push_back(std::make_unique<Node>());
      Reader reader(nodes.back()->caller.master);
      doors.push_back(std::make_unique<Door>(*nodes.back(), kind, "/F"));
      if (!reader.wait_for(kChatReady, kChatTimeout)) {
        std::printf("  %s: the chat did not start\n", Name(kind));
        ready = false;
      }
    }
    if (!ready) {
      EndEcho(echo);
      continue;
    }
    std::this_thread::sleep_for(50ms);
    std::vector<double> bare_trips, screen_trips, headless_trips;
    const int per_round = count / kRounds;
    for (int round = 0; round < kRounds; ++round) {
      const int first = round * per_round;
      Trips(bare_pty.master, first, per_round, pace, bare_trips);
      Trips(nodes[0]->caller.master, first, per_round, pace, screen_trips);
      Trips(nodes[1]->caller.master, first, per_round, pace, headless_trips);
    }
    EndEcho(echo);
    const Spread bare = SpreadOf(bare_trips);
    std::printf("  %-26s p50 %7.1f us          p99 %7.1f us\n", "bare echo", bare.p50, bare.p99);
    PrintTrips(Name(Screen::kPty), screen_trips, bare);
    PrintTrips(Name(Screen::kNone), headless_trips, bare);
    g_table.push_back({std::string("caller echo ") + label + " p50, local screen", SpreadOf(screen_trips).p50,
                       "bare pty echo", bare.p50, "us"});
  }
}

// ---- Floods: a display file, a caller's paste, a sysop's paste.

// Milliseconds until the end mark came after `from`, -1 when it never did.
double UntilMark(Reader& reader, Steady::time_point from, std::chrono::milliseconds timeout = 120s) {
  if (!reader.wait_for(kEndMark, timeout)) return -1;
  return Ms(Steady::now() - from);
}

// cat writing `text` to a pty, from its start to the last byte at the far end.
double CatMs(const std::string& text) {
  TempDir dir;
  yakka::test::WriteFile(dir.file("text"), text);
  Pty pty;
  Reader reader(pty.master);
  const auto start = Steady::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pty.slave, STDOUT_FILENO);
    execlp("cat", "cat", dir.file("text").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const double ms = UntilMark(reader, start);
  waitpid(pid, nullptr, 0);
  return ms;
}

// The caller writes `text` to `caller` and reads the echo back; from the
// first byte written to the end mark's return, -1 when it never came.
// `enter_ms`, when given, gets how much later the Enter after the end mark
// came back: the door sends it once it knows no LF comes with it.
double PasteRoundTrip(const Pty& caller, Reader& reader, const std::string& text, double* enter_ms = nullptr) {
  const size_t start_at = reader.size();
  const auto start = Steady::now();
  std::thread writer([&] { caller.write_all(text); });
  const bool done = reader.wait_for(kEndMark, 120s, start_at);
  const auto end = Steady::now();
  const double ms = Ms(end - start);
  if (done && enter_ms) *enter_ms = reader.wait_for(kEndMark + "\r", 2s, start_at) ? Ms(Steady::now() - end) : -1;
  writer.join();
  return done ? ms : -1;
}

// cat in the door's place: it reads the caller's bytes from a raw pty and
// writes them back, the floor of any echo of a paste.
double CatEchoMs(const std::string& text) {
  Pty pty;
  Reader reader(pty.master);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pty.slave, STDIN_FILENO);
    dup2(pty.slave, STDOUT_FILENO);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  // A first key's echo says cat is reading.
  pty.write_all("!");
  double ms = -1;
  if (reader.wait_for("!", 10s)) ms = PasteRoundTrip(pty, reader, text);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return ms;
}

double ShowFileMs(Screen kind, const std::string& file, long* peak_kb = nullptr) {
  Node node({{"FORCED!.ASC", file}});
  Reader reader(node.caller.master);
  Door door(node, kind, "/F");
  const double ms = UntilMark(reader, door.child->started());
  if (peak_kb) *peak_kb = door.child->peak_kb();
  return ms;
}

// The CPU time `pid` has run, in nanoseconds, from the scheduler's own
// account; 0 once it is gone.
long long CpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ran = 0;
  return in >> ran ? ran : 0;
}

// `cpu_ms`, when given, gets the CPU time the door spent on the paste;
// `enter_ms` as PasteRoundTrip() gives it.
double CallerPasteMs(Screen kind, const std::string& text, const std::string& options = "", double* cpu_ms = nullptr,
                     double* enter_ms = nullptr) {
  Node node({}, options);
  Reader reader(node.caller.master);
  Door door(node, kind, "/F");
  if (!reader.wait_for(kChatReady, kChatTimeout)) return -1;
  const long long cpu_before = CpuNs(door.child->pid());
  const double ms = PasteRoundTrip(node.caller, reader, text, enter_ms);
  if (cpu_ms) *cpu_ms = static_cast<double>(CpuNs(door.child->pid()) - cpu_before) / 1e6;
  return ms;
}

// The door in tmux: the time until the caller has the end mark, and how
// much later the sysop's screen shows it.
void TmuxFlood(const std::string& what, const std::map<std::string, std::string>& files,
               const std::string& paste, double cat_ms) {
  Node node(files);
  Reader reader(node.caller.master);
  // Started as cat is, just before the program: here tmux, which starts it.
  const auto start = Steady::now();
  yakka::test::TmuxSession tmux(kBinDir + "/yakka /F", node.env(), node.node);
  size_t start_at = 0;
  if (!paste.empty()) {
    if (!reader.wait_for(kChatReady, kChatTimeout, 0, &start_at)) {
      std::printf("  %-26s the chat did not start\n", what.c_str());
      return;
    }
  }
  const auto paste_start = Steady::now();
  std::thread writer([&] { node.caller.write_all(paste); });
  const bool done = reader.wait_for(kEndMark, 180s, start_at);
  const auto caller_done = Steady::now();
  const bool shown = done && tmux.wait_for(kEndMark, 30s);
  const auto screen_done = Steady::now();
  writer.join();
  const double ms = Ms(caller_done - (paste.empty() ? start : paste_start));
  if (!done) {
    std::printf("  %-26s the end never reached the caller\n", what.c_str());
    return;
  }
  std::printf("  %-26s %8.1f ms (%.1fx cat); the screen %s %.1f ms after the caller\n", what.c_str(), ms,
              Ratio(ms, cat_ms), shown ? "showed the end" : "never showed the end",
              Ms(screen_done - caller_done));
}

// Every figure once per round, the rounds one after another, so a change in
// the machine's load reaches all of them alike; medians of the rounds.
void FloodBench() {
  const int rounds = yakka::bench::Rounds(5);
  const std::string file = DisplayFile(1 << 20);
  const std::string big_file = DisplayFile(8 << 20);
  const std::string paste = Typing(1 << 20);
  std::map<std::string, std::vector<double>> ms;
  for (int round = 0; round < rounds; ++round) {
    ms["cat file"].push_back(CatMs(file));
    ms["cat 8 MB file"].push_back(CatMs(big_file));
    ms["cat paste one way"].push_back(CatMs(paste));
    ms["cat echo"].push_back(CatEchoMs(paste));
    ms["file headless"].push_back(ShowFileMs(Screen::kNone, file));
    ms["8 MB file headless"].push_back(ShowFileMs(Screen::kNone, big_file));
    ms["file screen"].push_back(ShowFileMs(Screen::kPty, file));
    double enter_ms = -1;
    ms["paste headless"].push_back(CallerPasteMs(Screen::kNone, paste, "", nullptr, &enter_ms));
    ms["paste headless, its last Enter"].push_back(enter_ms);
    ms["paste screen"].push_back(CallerPasteMs(Screen::kPty, paste));
    ms["paste capture"].push_back(CallerPasteMs(Screen::kNone, paste, "CAPTURE\r\n"));
    ms["paste abbreviations"].push_back(CallerPasteMs(Screen::kNone, paste, "ABBREVIATIONS\r\n"));
  }
  auto m = [&](const char* name) { return Median(ms[name]); };
  const double cat_file = m("cat file"), cat_big = m("cat 8 MB file"), cat_paste = m("cat echo");
  std::printf("1 MB to the caller, medians of %d interleaved rounds (ratio: cat to a pty, %.1f ms for the file, "
              "%.1f ms for 8 MB; for the paste cat echoing on a raw pty, %.1f ms for the round trip, "
              "%.1f ms one way)\n",
              rounds, cat_file, cat_big, cat_paste, m("cat paste one way"));
  const double file_headless = m("file headless"), file_screen = m("file screen");
  const double big_headless = m("8 MB file headless");
  const double paste_headless = m("paste headless"), paste_screen = m("paste screen");
  const double paste_capture = m("paste capture"), paste_abbreviations = m("paste abbreviations");
  std::printf("  %-26s %8.1f ms (%.1fx cat)\n", "display file, headless", file_headless, Ratio(file_headless, cat_file));
  std::printf("  %-26s %8.1f ms (%.1fx cat)\n", "8 MB display file, headless", big_headless, Ratio(big_headless, cat_big));
  std::printf("  %-26s %8.1f ms (%.1fx cat, %.1fx headless)\n", "display file, local screen", file_screen,
              Ratio(file_screen, cat_file), Ratio(file_screen, file_headless));
  std::printf("  %-26s %8.1f ms (%.1fx cat echo); its last Enter came back %.1f ms after the text (the wait for "
              "an LF with it)\n",
              "caller paste, headless", paste_headless, Ratio(paste_headless, cat_paste),
              m("paste headless, its last Enter"));
  std::printf("  %-26s %8.1f ms (%.1fx cat echo, %.2fx headless)\n", "caller paste, local screen", paste_screen,
              Ratio(paste_screen, cat_paste), Ratio(paste_screen, paste_headless));
  std::printf("  %-26s %8.1f ms (%.1fx cat echo, %.2fx headless)\n", "caller paste, CAPTURE", paste_capture,
              Ratio(paste_capture, cat_paste), Ratio(paste_capture, paste_headless));
  std::printf("  %-26s %8.1f ms (%.1fx cat echo, %.2fx headless)\n", "caller paste, ABBREVIATIONS", paste_abbreviations,
              Ratio(paste_abbreviations, cat_paste), Ratio(paste_abbreviations, paste_headless));
  g_table.push_back({"headless paste", paste_headless, "cat echoing on a raw pty", cat_paste, "ms"});
  g_table.push_back({"paste, local screen", paste_screen, "headless paste", paste_headless, "ms"});
  g_table.push_back({"paste with CAPTURE on", paste_capture, "headless paste", paste_headless, "ms"});
  g_table.push_back({"paste with ABBREVIATIONS on", paste_abbreviations, "headless paste", paste_headless, "ms"});
  g_table.push_back({"1 MB display file, headless", file_headless, "cat", cat_file, "ms"});
  g_table.push_back({"8 MB display file, headless", big_headless, "cat", cat_big, "ms"});
  TmuxFlood("display file, in tmux", {{"FORCED!.ASC", file}}, "", cat_file);
  TmuxFlood("caller paste, in tmux", {}, paste, cat_paste);
}

// One paste into each headless door, with the CPU time the door spent on
// it, for a profiler in front of it.
void ProfileBench() {
  const std::string paste = Typing(1 << 20);
  for (const auto& [what, options] : {std::pair{"default", ""}, std::pair{"CAPTURE", "CAPTURE\r\n"},
                                      std::pair{"ABBREVIATIONS", "ABBREVIATIONS\r\n"}}) {
    double cpu_ms = 0;
    const double ms = CallerPasteMs(Screen::kNone, paste, options, &cpu_ms);
    std::printf("caller paste, headless, %-14s %8.1f ms, the door's CPU %.1f ms\n", what, ms, cpu_ms);
  }
}

// cat in the door's place between two ptys: what the sysop's terminal
// writes on one comes out at the caller's on the other, from the first
// byte written, cat having passed a first key on.
double CatRelayMs(const std::string& text) {
  Pty from, to;
  Reader reader(to.master);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(from.slave, STDIN_FILENO);
    dup2(to.slave, STDOUT_FILENO);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  from.write_all("!");
  double ms = -1;
  if (reader.wait_for("!", 10s)) ms = PasteRoundTrip(from, reader, text);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return ms;
}

void SysopPasteBench() {
  const std::string text = Typing(64 << 10);
  const double cat = CatRelayMs(text);
  Node node;
  Reader reader(node.caller.master);
  Door door(node, Screen::kPty, "/F");
  if (!reader.wait_for(kChatReady, kChatTimeout)) {
    std::printf("sysop paste: the chat did not start\n");
    return;
  }
  const double ms = PasteRoundTrip(*door.screen, reader, text);
  std::printf("64 KB sysop paste to the caller: %s%.1f ms (%.1fx cat relaying between two ptys, %.1f ms)\n",
              ms < 0 ? "NOT DONE " : "", ms, Ratio(ms, cat), cat);
}

// ---- Start-up: exec to the reason prompt at the caller.

void StartBench() {
  constexpr int kRuns = 10;
  std::vector<double> cat;
  for (int i = 0; i < kRuns; ++i) cat.push_back(CatMs(kEndMark));
  const double cat_p50 = SpreadOf(cat).p50;
  std::printf("exec to the reason prompt at the caller, %d runs (ratio: exec of cat, %.2f ms)\n", kRuns, cat_p50);
  for (Screen kind : {Screen::kNone, Screen::kPty}) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
      Node node;
      Reader reader(node.caller.master);
      Door door(node, kind, "");
      if (!reader.wait_for(kReasonPrompt, 10s)) {
        std::printf("  %s: no reason prompt; the caller got: %s\n", Name(kind), reader.text().substr(0, 400).c_str());
        continue;
      }
      runs.push_back(Ms(Steady::now() - door.child->started()));
    }
    const Spread s = SpreadOf(runs);
    std::printf("  %s p50 %7.1f ms (%.1fx)  p99 %7.1f ms\n", Name(kind), s.p50, Ratio(s.p50, cat_p50), s.p99);
  }
}

// ---- Many nodes: 50 doors in a chat, each caller typing at 10 keys a second.

struct NodeRun {
  std::vector<double> trips;
  double cpu_percent = 0;
};

// Every caller types one key each 100 ms, staggered; the echo times and the
// CPU of `pids` over the run.
NodeRun TypeOnAll(const std::vector<int>& fds, const std::vector<pid_t>& pids, std::chrono::seconds length) {
  NodeRun run;
  // CPU time in nanoseconds from the scheduler's own account: exact even
  // for processes that run for microseconds at a time.
  auto cpu_ns = [&] {
    long long sum = 0;
    for (pid_t pid : pids) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
      long long ran = 0;
      if (in >> ran) sum += ran;
    }
    return sum;
  };
  const size_t n = fds.size();
  std::vector<Steady::time_point> next(n), sent(n);
  std::vector<char> waiting(n, 0);
  std::vector<int> typed(n, 0);
  const auto begin = Steady::now();
  for (size_t i = 0; i < n; ++i) next[i] = begin + std::chrono::milliseconds(100 * i / n);
  const long long cpu_before = cpu_ns();
  const auto end = begin + length;
  while (Steady::now() < end) {
    const auto now = Steady::now();
    for (size_t i = 0; i < n; ++i) {
      if (waiting[i] || now < next[i]) continue;
      const char key = typed[i] % 50 == 49 ? '\r' : static_cast<char>('a' + typed[i] % 26);
      if (::write(fds[i], &key, 1) == 1) {
        waiting[i] = key;
        sent[i] = now;
      }
      ++typed[i];
      next[i] += 100ms;
    }
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), 1) <= 0) continue;
    for (size_t i = 0; i < n; ++i) {
      if (!(polls[i].revents & POLLIN)) continue;
      char buf[4096];
      const ssize_t got = ::read(fds[i], buf, sizeof buf);
      if (got <= 0 || !waiting[i]) continue;
      const char want = waiting[i] == '\r' ? '\n' : waiting[i];
      if (!std::memchr(buf, want, static_cast<size_t>(got))) continue;
      if (waiting[i] != '\r') run.trips.push_back(Ms(Steady::now() - sent[i]) * 1000);
      waiting[i] = 0;
    }
  }
  const double seconds = std::chrono::duration<double>(Steady::now() - begin).count();
  run.cpu_percent = 100.0 * static_cast<double>(cpu_ns() - cpu_before) / 1e9 / seconds;
  return run;
}

void NodesBench() {
  constexpr int kNodes = 50;
  constexpr auto kLength = 5s;
  std::printf("%d doors chatting at once, 10 keys a second each, %lld s (ratio: %d bare echoes)\n", kNodes,
              static_cast<long long>(kLength.count()), kNodes);
  NodeRun bare;
  {
    std::vector<std::unique_ptr<Pty>> ptys;
    std::vector<pid_t> pids;
    std::vector<int> fds;
    for (int i = 0; i < kNodes; ++i) {
      ptys.push_back(std::make_unique<Pty>());
      pids.push_back(BareEcho(*ptys.back()));
      fds.push_back(ptys.back()->master);
    }
    bare = TypeOnAll(fds, pids, kLength);
    for (pid_t pid : pids) EndEcho(pid);
  }
  const Spread b = SpreadOf(bare.trips);
  std::printf("  %-26s p50 %7.1f us  p99 %7.1f us  CPU %5.1f%% of a core\n", "bare echoes", b.p50, b.p99, bare.cpu_percent);
  for (Screen kind : {Screen::kPty, Screen::kNone}) {
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<Door>> doors;
    std::vector<pid_t> pids;
    std::vector<int> fds;
    bool ready = true;
    for (int i = 0; i < kNodes; ++i) nodes.push_back(std::make_unique<Node>());
    for (int i = 0; i < kNodes && ready; ++i) {
      Reader reader(nodes[static_cast<size_t>(i)]->caller.master);
      doors.push_back(std::make_unique<Door>(*nodes[static_cast<size_t>(i)], kind, "/F"));
      ready = reader.wait_for(kChatReady, kChatTimeout);
      pids.push_back(doors.back()->child->pid());
      fds.push_back(nodes[static_cast<size_t>(i)]->caller.master);
    }
    if (!ready) {
      std::printf("  %s: a chat did not start\n", Name(kind));
      continue;
    }
    const NodeRun run = TypeOnAll(fds, pids, kLength);
    const Spread s = SpreadOf(run.trips);
    std::printf("  %-26s p50 %7.1f us (%.2fx)  p99 %7.1f us (%.2fx)  CPU %5.1f%% of a core\n", Name(kind), s.p50,
                Ratio(s.p50, b.p50), s.p99, Ratio(s.p99, b.p99), run.cpu_percent);
  }
}

// ---- Peak RSS of each program.

void RssBench() {
  long cat_kb = 0;
  {
    Pty pty;
    Reader reader(pty.master, false);
    Child cat({"/bin/cat"}, {}, "/", Screen::kPty, &pty);
    std::this_thread::sleep_for(100ms);
    cat_kb = cat.peak_kb();
  }
  std::printf("peak RSS (VmHWM; ratio: cat, %ld KiB)\n", cat_kb);
  for (size_t mb : {1u, 8u}) {
    for (Screen kind : {Screen::kNone, Screen::kPty}) {
      long kb = 0;
      const double ms = ShowFileMs(kind, DisplayFile(mb << 20), &kb);
      std::printf("  yakka, %zu MB display file, %s %6ld KiB (%.1fx)%s\n", mb, Name(kind), kb,
                  Ratio(static_cast<double>(kb), static_cast<double>(cat_kb)), ms < 0 ? " (not shown in full)" : "");
    }
  }
  {
    Node node;
    Door door(node, Screen::kPty, "/F");
    Reader reader(node.caller.master);
    reader.wait_for(kChatReady, kChatTimeout);
    std::printf("  %-39s %6ld KiB (%.1fx)\n", "yakka, in the chat, local screen", door.child->peak_kb(),
                Ratio(static_cast<double>(door.child->peak_kb()), static_cast<double>(cat_kb)));
  }
  {
    TempDir dir;
    Pty screen;
    Reader reader(screen.master, false);
    Child cfg({kBinDir + "/yakkacfg"}, {{"RA", dir.path() + "/"}, {"YAKKA_SPEAKER", "off"}, {"TERM", "xterm"}},
              dir.path(), Screen::kPty, &screen);
    yakka::test::WaitUntil([&] { return reader.size() > 1000; }, 5s);
    std::this_thread::sleep_for(200ms);
    const long kb = cfg.peak_kb();
    std::printf("  %-39s %6ld KiB (%.1fx)\n", "yakkacfg, main menu", kb,
                Ratio(static_cast<double>(kb), static_cast<double>(cat_kb)));
  }
  {
    TempDir dir;
    const std::string id = "YAKKATSR-bench-" + std::to_string(getpid());
    yakka::test::WriteFile(dir.file("vcsa"), std::string(4, '\0') + std::string(4000, '\x07'));
    const std::string env = "RA=" + dir.path() + " YAKKATSR_ID=" + id + " YAKKATSR_SCREEN=" + dir.file("vcsa") +
                            " YAKKATSR_KEYBOARD=";
    const std::string run = "cd " + dir.path() + " && env " + env + " " + kBinDir + "/yakkatsr";
    yakka::test::RunCommand(run + " </dev/null >/dev/null 2>&1");
    pid_t pid = 0;
    yakka::test::WaitUntil([&] { return (pid = yakka::test::ResidentViewerPid(id)) > 0; }, 5s);
    long kb = 0;
    if (pid > 0) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) kb = std::atol(line.c_str() + 6);
    }
    yakka::test::RunCommand(run + " /U </dev/null >/dev/null 2>&1");
    if (pid > 0 && yakka::test::ResidentViewerPid(id) == pid) kill(pid, SIGKILL);
    std::printf("  %-39s %6ld KiB (%.1fx)\n", "yakkatsr, resident", kb,
                Ratio(static_cast<double>(kb), static_cast<double>(cat_kb)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::set<std::string> parts(argv + 1, argv + argc);
  auto wanted = [&](const char* part) { return parts.empty() || parts.count(part) > 0; };
  if (parts.count("profile")) ProfileBench();
  if (wanted("echo")) EchoBench();
  if (wanted("flood")) FloodBench();
  if (wanted("paste")) SysopPasteBench();
  if (wanted("start")) StartBench();
  if (wanted("nodes")) NodesBench();
  if (wanted("rss")) RssBench();
  PrintTable();
  std::fflush(stdout);
  return 0;
}
