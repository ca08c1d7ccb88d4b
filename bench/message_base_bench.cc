// The cost of storing one message into a small base and into a large one.
// The writer only looks at file lengths and writes at the end, so the two
// should cost the same; a ratio well above 1 means something scans the base.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// Median microseconds of `rounds` stores into the base in `dir`.
double TimeStores(const Files& files, const Clock& clock, const std::string& root, const std::string& dir,
                  int rounds) {
  std::vector<double> us;
  MessageToStore m;
  m.message_file = root + "/MSGTMP";
  m.message_directory = dir + "/";
  m.from = "Joe Caller";
  m.to = "Sam Sysop";
  m.subject = "Benchmark";
  m.closing_line = kClosing;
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

}  // namespace

int main() {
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
  fs::remove_all(root);
  return 0;
}
