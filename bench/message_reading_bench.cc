// What the sysop waits for: `yakkamsg read N` and `yakkamsg list` on bases
// of 10 to 32,767 messages and on a file of 100,000 header records (what
// another program that numbered on past 32,767 leaves), their time and
// peak memory; and the page history of a 50 MB event log, first from
// scratch and again after one new line (the log reader's incremental read).
// Baselines in the same run: the real binary on a base of 10 messages (its
// start-up alone), reading the log's bytes without parsing them, and, with
// YAKKA_BENCH_BIN_DIR naming another build's bin/ (the base commit's),
// that build's yakkamsg, run interleaved with this one's.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/files/files.h"
#include "common/history/event_log_reader.h"
#include "common/history/page_history.h"
#include "common/msgbase/message_records.h"

namespace {

namespace fs = std::filesystem;
using namespace yakka;

// Builds message bases and an event log in a temporary directory, times yakkamsg on the bases,
// then times the history reader on the log inside this process. RunRows takes each Row through the
// builds, and RunMeasured starts this same program again with --measure; there MeasureHere forks
// yakkamsg and main prints two numbers for the parent to scan. Build 0 is this one and build 1, if
// given, the other, in `programs` and in the sample arrays of a Row alike. The two timed log reads
// share one reader and one history, so the second must follow the first.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// `messages` header records numbered 1 up; past 32,767 the numbers wrap
// round as the 16-bit field takes them.
void BuildBase(const std::string& dir, int messages) {
  fs::create_directories(dir);
  MessageInfo info;
  // The counters are 16-bit and stop at 32767, while the header records below go on: the base of
  // 100000 holds more records than its info admits.
  info.set_highest(static_cast<int16_t>(std::min(messages, 32767)));
  info.set_count(static_cast<int16_t>(std::min(messages, 32767)));
  std::string text, headers, index, to_index;
  for (int n = 1; n <= messages; ++n) {
    text += EncodeTextRecord("Hello sysop, call me back please.\r\n\r\n--- YAKKA V3.10\r\n");
    MessageHeader h;
    // 32768 is stored as -32768 and 65537 as 1 again. In the base of 100000 the number 32767
    // therefore occurs twice, at records 32767 and 98303.
    h.number = static_cast<int16_t>(n);
    // Each message has exactly one text record, so message n starts at block n - 1. This field
    // wraps as the number does.
    h.first_block = static_cast<int16_t>(n - 1);
    h.block_count = 1;
    h.board = static_cast<uint8_t>(1 + n % 5);
    h.time = "12:00";
    h.date = "03-05-91";
    h.to = "Sam Sysop";
    h.from = "Caller " + std::to_string(n);
    h.subject = "Message " + std::to_string(n);
    headers += EncodeHeader(h);
    index += EncodeIndex(h.number, h.board);
    to_index += EncodeToIndex(h.to);
  }
  WriteFile(dir + "/MSGINFO.BBS", info.raw);
  WriteFile(dir + "/MSGTXT.BBS", text);
  WriteFile(dir + "/MSGHDR.BBS", headers);
  WriteFile(dir + "/MSGIDX.BBS", index);
  WriteFile(dir + "/MSGTOIDX.BBS", to_index);
}

// A log of runs of every kind, about `bytes` long.
void BuildLog(const std::string& path, size_t bytes) {
  // One string is one run of the door; the bars separate its events and are not written to the
  // log.
  static const char* kRuns[] = {
      "Anna Caller detected in YAKKA\r\n|Reason for chat: the new file area\r\n|YAKKA Finished\r\n",
      ("Bob Caller detected in YAKKA\r\n|No response from sysop\r\n|Bob Caller has left a message for Sam Sysop\r\n"
       "|Subject of message: call me\r\n|YAKKA Finished\r\n"),
      "Cy Caller detected in YAKKA\r\n|Yell aborted by sysop\r\n|YAKKA Finished\r\n",
      "Di Caller detected in YAKKA\r\n|Maximum number of pages reached\r\n|YAKKA Finished\r\n",
  };
  std::string log;
  // The loop stops only after a whole run, so the log may pass `bytes` a little; the slack spares
  // a late copy of the whole string.
  log.reserve(bytes + 512);
  int seconds = 0, run = 0;
  while (log.size() < bytes) {
    std::string events = kRuns[run++ % 4];
    size_t at = 0;
    while (at < events.size()) {
      // The last event has no bar after it, so it ends at the end of the string, and the step past
      // it ends the loop.
      size_t bar = events.find('|', at);
      if (bar == std::string::npos) bar = events.size();
      char stamp[48];
      // 3725 seconds become 01:02:05.
      snprintf(stamp, sizeof stamp, "+ %02d:%02d:%02d  ", seconds / 3600, seconds / 60 % 60, seconds % 60);
      log += stamp;
      log += events.substr(at, bar - at);
      at = bar + 1;
      // Events are 7 seconds apart, and the clock wraps at midnight: 86394 is followed by 1, so
      // the log spans many days though its lines carry no date.
      seconds = (seconds + 7) % 86400;
    }
    // `run` has already moved on, so this follows the 997th run, the 1994th and so on. 997 is odd,
    // so the bad lines come after each of the four kinds in turn.
    if (run % 997 == 0) log += "a line that is no event line\r\n";
  }
  WriteFile(path, log);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Median of `rounds` timings.
double Median(int rounds, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) times.push_back(Seconds(work));
  std::sort(times.begin(), times.end());
  // `rounds` must be at least 1, and an odd number gives a true middle value.
  return times[times.size() / 2];
}

// Both stay 0 when the program could not be started or waited for.
struct Measured {
  double seconds = 0;
  long peak_kb = 0;  // the child's maximum resident set
};

// `program` with `args`, its output to /dev/null: wall time from fork to
// reaping, and its peak memory. Run from a process as small as it can be:
// a child's peak counts the pages it shares with its parent at the fork.
Measured MeasureHere(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // The pointers lead into the strings of `command`, which must stay unchanged until execv; execv
  // does not write to them.
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(argv[0], argv.data());
    // _exit leaves the stdio buffers copied from the parent unflushed, so nothing is printed
    // twice.
    _exit(127);
  }
  Measured m;
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would mix in others.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_kb = usage.ru_maxrss;
  // This goes to stderr because stdout carries the two numbers RunMeasured scans. The figures of a
  // failed run are still returned.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fprintf(stderr, "failed: %s\n", command[0].c_str());
  return m;
}

std::string Quoted(const std::string& word) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The same through a fresh run of this bench (`--measure`): this process
// holds the bases it built.
Measured RunMeasured(const std::string& self, const std::string& program, const std::vector<std::string>& args) {
  std::string command = Quoted(self) + " --measure " + Quoted(program);
  for (const std::string& a : args) command += " " + Quoted(a);
  Measured m;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return m;
  // The format must match what main prints for --measure. popen takes only stdout, so the inner
  // run's error messages still reach the terminal.
  if (fscanf(out, "%lf %ld", &m.seconds, &m.peak_kb) != 2) fprintf(stderr, "failed: %s\n", command.c_str());
  pclose(out);
  return m;
}

std::string Load() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) return "load unknown";
  char out[64];
  snprintf(out, sizeof out, "load %.2f %.2f %.2f", load[0], load[1], load[2]);
  return out;
}

// One command for each build, timed in interleaved rounds: medians.
struct Row {
  std::string label;
  std::vector<std::string> args;
  std::vector<double> seconds[2];
  std::vector<long> peak_kb[2];
  double time(size_t build) const { return MedianOf(seconds[build]); }
  long peak(size_t build) const {
    // Sorting a copy keeps the samples in the order of their rounds and lets the method be const.
    std::vector<long> p = peak_kb[build];
    std::sort(p.begin(), p.end());
    return p.empty() ? 0 : p[p.size() / 2];
  }
  static double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
};

// Each round runs the builds in turn, first one first, then the other.
void RunRows(const std::string& self, std::vector<Row>& rows, const std::vector<std::string>& programs, int rounds) {
  for (int round = 0; round < rounds; ++round)
    for (Row& row : rows)
      for (size_t i = 0; i < programs.size(); ++i) {
        // With two builds, round 0 runs 0 then 1, round 1 runs 1 then 0, so neither always profits
        // from files the other has just brought into the cache. Samples are filed under `b`, not
        // `i`, to stay with their build.
        const size_t b = (i + static_cast<size_t>(round)) % programs.size();
        const Measured m = RunMeasured(self, programs[b], row.args);
        row.seconds[b].push_back(m.seconds);
        row.peak_kb[b].push_back(m.peak_kb);
      }
}

}  // namespace

int main(int argc, char** argv) {
  // This must come before the usage check, which refuses every other argument.
  if (argc > 2 && std::string(argv[1]) == "--measure") {
    const Measured m = MeasureHere(std::vector<std::string>(argv + 2, argv + argc));
    printf("%.9f %ld\n", m.seconds, m.peak_kb);
    return 0;
  }
  // From build/bench/message_reading_bench this gives build/bin/yakkamsg.
  const fs::path bin = fs::path(argv[0]).parent_path().parent_path() / "bin" / "yakkamsg";
  if (argc > 1 || !fs::exists(bin)) {
    fprintf(stderr, "usage: %s (with yakkamsg built in ../bin)\n", argv[0]);
    return 1;
  }
  const char* tmp = getenv("TMPDIR");
  std::string dir_template = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/yakka-reading-bench-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer.
  char* tmpl = dir_template.data();
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  const std::string root = tmpl;
  BuildBase(root + "/small", 10);
  BuildBase(root + "/large", 10000);
  BuildBase(root + "/full", 32767);
  BuildBase(root + "/records", 100000);
  const char* other_dir = getenv("YAKKA_BENCH_BIN_DIR");
  std::vector<std::string> programs = {bin.string()};
  const bool before = other_dir != nullptr && *other_dir != '\0' && fs::exists(fs::path(other_dir) / "yakkamsg");
  if (before) programs.push_back((fs::path(other_dir) / "yakkamsg").string());
  const auto base = [&](const char* name) { return root + "/" + name; };
  // The ratios below pick rows by position, so a row added or moved here changes what they
  // compare.
  std::vector<Row> rows = {
      {"read 10,     10 messages", {"--base", base("small"), "read", "10"}, {}, {}},
      {"read 32767,  32767 messages", {"--base", base("full"), "read", "32767"}, {}, {}},
      {"read 32767,  100000 records", {"--base", base("records"), "read", "32767"}, {}, {}},
      {"list,        10 messages", {"--base", base("small"), "list"}, {}, {}},
      {"list,        10000 messages", {"--base", base("large"), "list"}, {}, {}},
      {"list,        32767 messages", {"--base", base("full"), "list"}, {}, {}},
      {"list,        100000 records", {"--base", base("records"), "list"}, {}, {}},
  };
  const int kRounds = 21;
  const std::string load_before = Load();
  // The resolved path lets the shell start this program whatever argv[0] was.
  RunRows(fs::canonical("/proc/self/exe").string(), rows, programs, kRounds);
  printf("yakkamsg, medians of %d interleaved rounds (%s before, %s after)\n", kRounds, load_before.c_str(),
         Load().c_str());
  if (before) {
    printf("  %-28s %10s %10s %9s %9s\n", "", "this ms", "before ms", "this MB", "before MB");
  } else {
    printf("  %-28s %10s %9s   (YAKKA_BENCH_BIN_DIR not set: no before column)\n", "", "this ms", "this MB");
  }
  for (const Row& row : rows) {
    printf("  %-28s %10.2f", row.label.c_str(), row.time(0) * 1e3);
    if (before) printf(" %10.2f", row.time(1) * 1e3);
    printf(" %9.1f", static_cast<double>(row.peak(0)) / 1024);
    if (before) printf(" %9.1f", static_cast<double>(row.peak(1)) / 1024);
    printf("\n");
  }
  for (size_t b = 0; b < programs.size(); ++b) {
    const double read_ratio = rows[0].time(b) > 0 ? rows[1].time(b) / rows[0].time(b) : 0;
    printf("  %s: read at 32767 messages / at 10: %.2fx (goal <= 2x); read peak at 100000 records %.1f MB "
           "against %.1f MB at 10 messages; list peak at 100000 records %.1f MB\n",
           b == 0 ? "this" : "before", read_ratio, static_cast<double>(rows[2].peak(b)) / 1024,
           static_cast<double>(rows[0].peak(b)) / 1024, static_cast<double>(rows[6].peak(b)) / 1024);
  }
  // The list of 10 messages stands for start-up: 15 ms against 5 ms would give 10 ms, or 1 us a
  // message.
  printf("  the 10000 messages of the list cost %.1f ms beyond start-up (%.2f us a message)\n",
         (rows[4].time(0) - rows[3].time(0)) * 1e3, (rows[4].time(0) - rows[3].time(0)) * 1e6 / 10000);

  const std::string log = root + "/YAKKA.LOG";
  BuildLog(log, 50u << 20);
  const Files files{PathResolver(Environment{})};
  PageHoursWeek hours;
  hours.start.fill(8 * 60);
  hours.end.fill(22 * 60);
  // A fixed date keeps the summary the same on whatever day the bench runs.
  const CivilDate today{2026, 12, 21};
  const double raw = Median(3, [&] {
    std::ifstream in(log, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    // The last, partial block makes read fail but leaves gcount above 0, so the loop takes it too;
    // the next read gets nothing and ends it.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  });
  EventLogReader reader(log);
  PageHistory history;
  PageSummary summary;
  const double first = Seconds([&] {
    reader.read_new(files, [&](const LogLine& l) { history.add(l); });
    summary = history.summarise(today, today, hours, 28);
  });
  // The temporary stream closes at the end of this statement, so the line is in the file before
  // the second timing starts.
  std::ofstream(log, std::ios::binary | std::ios::app) << "+ 23:59:59  Eve Caller detected in YAKKA\r\n";
  const double again = Seconds([&] {
    reader.read_new(files, [&](const LogLine& l) { history.add(l); });
    // Only the reading is incremental; the summary is made anew from the whole history, and its
    // cost is part of this figure.
    summary = history.summarise(today, today, hours, 28);
  });
  printf("50 MB log read without parsing:        %8.1f ms (baseline)\n", raw * 1e3);
  printf("page history of the 50 MB log:         %8.1f ms (%lld lines, %d pages, %lld bad lines)\n", first * 1e3,
         static_cast<long long>(reader.lines()), summary.pages, static_cast<long long>(reader.bad_lines()));
  printf("  again after one new line:            %8.1f ms (%.0fx faster than the first)\n", again * 1e3,
         again > 0 ? first / again : 0.0);
  fs::remove_all(root);
  return 0;
}
