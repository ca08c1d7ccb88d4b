// Reading YAKKA.CTL and YAKKA.MSG of 200 MB each against files of a few
// lines: the door keeps only a capped line at a time, so memory should not
// grow with the files and time only with the bytes read.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/host/bbs_config.h"
#include "common/host/control_file.h"
#include "common/host/hour_messages_file.h"

namespace {

namespace fs = std::filesystem;
using namespace yakka;

// Builds a small and a huge pair of the two files in a temporary directory, reads each pair once
// through ReadBoth, and prints the time and the growth of peak memory. The peak is a high-water
// mark of the whole process and does not fall again, so the small pair must be read first. Its
// growth then takes in what a first read needs anyway, and the second figure shows only what the
// huge pair needed beyond that.
constexpr size_t kHuge = 200u * 1024 * 1024;

void WriteRepeated(const std::string& path, const std::string& line, size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string chunk;
  while (chunk.size() < 1024 * 1024) chunk += line;
  // Only whole chunks are written, so `bytes` is a lower bound. Asking for 1 byte of the 1013-byte
  // control line still gives one chunk of 1036 lines, 1,049,468 bytes, which is the "1 MB" file.
  // `line` must not be empty, or the chunk would never fill.
  for (size_t written = 0; written < bytes; written += chunk.size()) out << chunk;
}

long PeakKib() {
  rusage usage{};
  // Linux gives ru_maxrss in KiB, so the differences print without conversion.
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Milliseconds to read both files of `dir` as start-up does.
double ReadBoth(const Files& files, const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  DoorSettings settings = DefaultDoorSettings(dir + "/", BbsConfig{});
  ReadControlFile(files, dir + "/YAKKA.CTL", 1, settings);
  const HourMessages messages = ReadHourMessages(files, dir + "/YAKKA.MSG");
  const auto end = std::chrono::steady_clock::now();
  if (messages.default_message.empty() || settings.yell_prompt.empty()) std::puts("(nothing read?)");
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/yakka-ctl-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 0;
  }
  const std::string root = tmpl;
  fs::create_directories(root + "/small");
  fs::create_directories(root + "/huge");
  const std::string ctl_line = "YELLPROMPT " + std::string(1000, 'y') + "\r\n";
  const std::string msg_line = "99:The sysop is away, please leave a message.\r\n";
  WriteRepeated(root + "/small/YAKKA.CTL", ctl_line, 1);
  WriteRepeated(root + "/small/YAKKA.MSG", msg_line, 1);
  WriteRepeated(root + "/huge/YAKKA.CTL", ctl_line, kHuge);
  WriteRepeated(root + "/huge/YAKKA.MSG", msg_line, kHuge);

  const Files files{PathResolver(Environment{})};
  const long before = PeakKib();
  const double small = ReadBoth(files, root + "/small");
  const long after_small = PeakKib();
  const double huge = ReadBoth(files, root + "/huge");
  const long after_huge = PeakKib();
  std::printf("read 1 MB files:            %8.1f ms, peak resident +%ld KiB\n", small, after_small - before);
  std::printf("read 200 MB files (each):   %8.1f ms, peak resident +%ld KiB (goal under 1024)\n", huge,
              after_huge - after_small);
  fs::remove_all(root);
  return 0;
}
