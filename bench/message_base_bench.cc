// The cost of storing one message into a small base and into a large one.
// The writer only looks at file lengths and writes at the end, so the two
// should cost the same; a ratio well above 1 means something scans the base.
// Under strace it also counts the system calls of one store, and those of
// the same store by another build's bench (YAKKA_BENCH_BIN_DIR) beside them.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "door/message/message_base.h"
#include "common/msgbase/message_records.h"

namespace {

namespace fs = std::filesystem;
using namespace yakka;

const std::string kClosing = std::string("--- YAKKA ") + kVersionText;

std::string MessageBody() {
  std::string body;
  for (int i = 0; i < 8; ++i) body += "This is line " + std::to_string(i) + " of a message to the sysop.\r\n";
  return body;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A base of `messages` messages of two text blocks each, written record by
// record as the writer would have left it.
void BuildBase(const std::string& dir, int messages) {
  fs::create_directories(dir);
  MessageInfo info;
  info.set_highest(static_cast<int16_t>(messages));
  info.set_count(static_cast<int16_t>(messages));
  std::string text, headers, index, to_index;
  std::string block = EncodeTextRecord(std::string(255, 'x'));
  for (int n = 1; n <= messages; ++n) {
    text += block;
    text += EncodeTextRecord("end\r\n");
    MessageHeader h;
    h.number = static_cast<int16_t>(n);
    h.first_block = static_cast<int16_t>(2 * (n - 1));
    h.block_count = 2;
    h.time = "12:00";
    h.date = "03-05-91";
    h.to = "Sam Sysop";
    h.from = "Caller " + std::to_string(n);
    h.subject = "Message " + std::to_string(n);
    headers += EncodeHeader(h);
    index += EncodeIndex(h.number, 1);
    to_index += EncodeToIndex(h.to);
  }
  WriteFile(dir + "/MSGINFO.BBS", info.raw);
  WriteFile(dir + "/MSGTXT.BBS", text);
  WriteFile(dir + "/MSGHDR.BBS", headers);
  WriteFile(dir + "/MSGIDX.BBS", index);
  WriteFile(dir + "/MSGTOIDX.BBS", to_index);
}

MessageToStore Message(const std::string& root, const std::string& dir) {
  MessageToStore m;
  m.message_file = root + "/MSGTMP";
  m.message_directory = dir + "/";
  m.from = "Joe Caller";
  m.to = "Sam Sysop";
  m.subject = "Benchmark";
  m.closing_line = kClosing;
  return m;
}

// Median microseconds of `rounds` stores into the base in `dir`.
double TimeStores(const Files& files, const Clock& clock, const std::string& root, const std::string& dir,
                  int rounds) {
  std::vector<double> us;
  const MessageToStore m = Message(root, dir);
  const std::string body = MessageBody();
  for (int i = 0; i < rounds; ++i) {
    WriteFile(m.message_file, body);
    auto start = std::chrono::steady_clock::now();
    StoreMessage(files, clock, root + "/YAKKA.LOG", m);
    auto end = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(us.begin(), us.end());
  return us[us.size() / 2];
}

// The system calls by name (and "total") of `bench` run with `args`, as
// strace -c counts them; empty when strace cannot run.
std::map<std::string, long> CountSyscalls(const std::string& bench, const std::string& args) {
  char out[] = "/tmp/yakka-msgbase-strace-XXXXXX";
  const int fd = mkstemp(out);
  if (fd < 0) return {};
  close(fd);
  const std::string command =
      "strace -f -c -U name,calls -o " + std::string(out) + " " + bench + " " + args + " >/dev/null 2>&1";
  std::map<std::string, long> calls;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name;
      long count = 0;
      if (fields >> name >> count) calls[name] = count;
    }
  }
  unlink(out);
  return calls;
}

// One store's calls: a run that stores one message less a run that starts
// and stops the same way without storing.
std::map<std::string, long> StoreSyscalls(const std::string& bench, const std::string& root) {
  WriteFile(root + "/MSGTMP", MessageBody());
  std::map<std::string, long> store = CountSyscalls(bench, "--store " + root);
  std::map<std::string, long> idle = CountSyscalls(bench, "--idle " + root);
  if (store.empty() || idle.empty()) return {};
  for (auto& [name, count] : store) count -= idle.count(name) ? idle[name] : 0;
  return store;
}

void PrintSyscalls(const char* which, const std::map<std::string, long>& calls) {
  const auto count = [&](const char* name) { return calls.count(name) ? calls.at(name) : 0L; };
  std::printf("syscalls of one store, %-8s: %4ld (newfstatat %ld, openat %ld)\n", which, count("total"),
              count("newfstatat"), count("openat"));
}

void ReportSyscalls(const std::string& root) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  std::map<std::string, long> now = StoreSyscalls(self, root);
  if (now.empty()) {
    std::printf("syscalls of one store: strace could not run\n");
    return;
  }
  PrintSyscalls("this", now);
  const char* other_dir = getenv("YAKKA_BENCH_BIN_DIR");
  if (other_dir == nullptr || *other_dir == '\0') return;
  std::map<std::string, long> other = StoreSyscalls(std::string(other_dir) + "/message_base_bench", root);
  if (other.empty()) {
    std::printf("syscalls of one store: %s/message_base_bench could not run\n", other_dir);
    return;
  }
  PrintSyscalls("baseline", other);
  std::printf("syscall ratio this/baseline: %.2f\n",
              other["total"] > 0 ? static_cast<double>(now["total"]) / static_cast<double>(other["total"]) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  // The runs counted under strace: one store into ROOT/small, or nothing.
  if (argc == 3 && (std::string(argv[1]) == "--store" || std::string(argv[1]) == "--idle")) {
    Files files{PathResolver(Environment{})};
    SystemClock clock;
    const std::string root = argv[2];
    if (std::string(argv[1]) == "--store") StoreMessage(files, clock, root + "/YAKKA.LOG", Message(root, root + "/small"));
    return 0;
  }

  char tmpl[] = "/tmp/yakka-msgbase-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 0;
  }
  const std::string root = tmpl;
  const int kRounds = 50;
  BuildBase(root + "/small", 10);
  BuildBase(root + "/large", 10000);

  Files files{PathResolver(Environment{})};
  SystemClock clock;
  double small = TimeStores(files, clock, root, root + "/small", kRounds);
  double large = TimeStores(files, clock, root, root + "/large", kRounds);
  std::printf("store into a base of    10 messages: %8.1f us (median of %d)\n", small, kRounds);
  std::printf("store into a base of 10000 messages: %8.1f us (median of %d)\n", large, kRounds);
  std::printf("ratio large/small: %.2f (goal under 1.5)\n", small > 0 ? large / small : 0.0);
  ReportSyscalls(root);
  fs::remove_all(root);
  return 0;
}
