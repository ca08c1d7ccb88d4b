// What the sysop waits for: `yakkamsg` listing a base of 10,000 messages,
// and the page history of a 50 MB event log, first from scratch and again
// after one new line (the log reader's incremental read).
// Baselines in the same run: the real binary on a base of 10 messages (its
// start-up alone), and reading the same bytes without parsing them.
#include <stdlib.h>
#include <sys/wait.h>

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

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void BuildBase(const std::string& dir, int messages) {
  fs::create_directories(dir);
  MessageInfo info;
  info.set_highest(static_cast<int16_t>(messages));
  info.set_count(static_cast<int16_t>(messages));
  std::string text, headers, index, to_index;
  for (int n = 1; n <= messages; ++n) {
    text += EncodeTextRecord("Hello sysop, call me back please.\r\n\r\n--- YAKKA V3.10\r\n");
    MessageHeader h;
    h.number = static_cast<int16_t>(n);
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
  static const char* kRuns[] = {
      "Anna Caller detected in YAKKA\r\n|Reason for chat: the new file area\r\n|YAKKA Finished\r\n",
      ("Bob Caller detected in YAKKA\r\n|No response from sysop\r\n|Bob Caller has left a message for Sam Sysop\r\n"
       "|Subject of message: call me\r\n|YAKKA Finished\r\n"),
      "Cy Caller detected in YAKKA\r\n|Yell aborted by sysop\r\n|YAKKA Finished\r\n",
      "Di Caller detected in YAKKA\r\n|Maximum number of pages reached\r\n|YAKKA Finished\r\n",
  };
  std::string log;
  log.reserve(bytes + 512);
  int seconds = 0, run = 0;
  while (log.size() < bytes) {
    std::string events = kRuns[run++ % 4];
    size_t at = 0;
    while (at < events.size()) {
      size_t bar = events.find('|', at);
      if (bar == std::string::npos) bar = events.size();
      char stamp[48];
      snprintf(stamp, sizeof stamp, "+ %02d:%02d:%02d  ", seconds / 3600, seconds / 60 % 60, seconds % 60);
      log += stamp;
      log += events.substr(at, bar - at);
      at = bar + 1;
      seconds = (seconds + 7) % 86400;
    }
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
  return times[times.size() / 2];
}

void Run(const std::string& command) {
  if (system(command.c_str()) != 0) fprintf(stderr, "failed: %s\n", command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin = fs::path(argv[0]).parent_path().parent_path() / "bin" / "yakkamsg";
  if (argc > 1 || !fs::exists(bin)) {
    fprintf(stderr, "usage: %s (with yakkamsg built in ../bin)\n", argv[0]);
    return 1;
  }
  char tmpl[] = "/tmp/yakka-reading-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  const std::string root = tmpl;
  BuildBase(root + "/small", 10);
  BuildBase(root + "/large", 10000);
  const std::string list = bin.string() + " --base ";
  const double small = Median(9, [&] { Run(list + root + "/small > /dev/null"); });
  const double large = Median(9, [&] { Run(list + root + "/large > /dev/null"); });
  printf("yakkamsg list, base of    10 messages: %8.1f ms (median of 9; the program's start-up)\n", small * 1e3);
  printf("yakkamsg list, base of 10000 messages: %8.1f ms (median of 9)\n", large * 1e3);
  printf("  the 10000 messages cost %.1f ms beyond start-up (%.2f us a message)\n", (large - small) * 1e3,
         (large - small) * 1e6 / 10000);

  const std::string log = root + "/YAKKA.LOG";
  BuildLog(log, 50u << 20);
  const Files files{PathResolver(Environment{})};
  PageHoursWeek hours;
  hours.start.fill(8 * 60);
  hours.end.fill(22 * 60);
  const CivilDate today{2026, 12, 21};
  const double raw = Median(3, [&] {
    std::ifstream in(log, std::ios::binary);
    std::vector<char> buffer(1 << 20);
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
  std::ofstream(log, std::ios::binary | std::ios::app) << "+ 23:59:59  Eve Caller detected in YAKKA\r\n";
  const double again = Seconds([&] {
    reader.read_new(files, [&](const LogLine& l) { history.add(l); });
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
