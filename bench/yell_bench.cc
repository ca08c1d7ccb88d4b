// What a yell costs the sysop's machine while nobody answers: CPU time per
// second of yelling and how often the door wakes, without a song (bells
// and lights only) and with a song of short notes. A yell that spins would
// show close to 1000 ms of CPU a second.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/console/console.h"
#include "common/keyboard/keyboard_locks.h"
#include "common/speaker/speaker.h"
#include "door/line/line.h"
#include "door/output/terminal.h"
#include "door/paging/yell.h"
#include "common/console/headless_console.h"
#include "common/keyboard/keyboard_locks_kept.h"

namespace {

using namespace yakka;

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void Measure(const char* name, const std::string& song_dir, const std::string& song) {
  std::unique_ptr<Console> console = OpenHeadlessConsole();
  const SystemClock clock;
  const Files files{PathResolver(Environment{})};
  std::unique_ptr<KeyboardLocks> locks = OpenKeptKeyboardLocks(LockStates{});
  std::unique_ptr<Speaker> speaker = OpenSpeaker("off", -1, clock);
  std::unique_ptr<Line> line = OpenLocalLine();

  DoorState state;
  state.run.local_mode = true;
  state.bbs.yell_seconds = 3;
  state.settings.song_directory = song_dir;
  if (!song.empty()) state.settings.songs = {song};
  DoorServices services{console.get(), &clock, &files, locks.get(), speaker.get(), line.get()};
  Terminal terminal(state, services);
  int polls = 0;
  terminal.set_poll_function([&polls](pollfd* fds, nfds_t n, int timeout) {
    ++polls;
    return ::poll(fds, n, timeout);
  });
  terminal.enable_watch();

  const double cpu_before = CpuMs();
  const auto start = std::chrono::steady_clock::now();
  RunYell(terminal);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuMs() - cpu_before;
  std::printf("%-22s %5.2f s yelled  %7.2f ms CPU/s  %6.1f wake-ups/s\n", name, seconds, cpu / seconds,
              polls / seconds);
}

}  // namespace

int main() {
  const std::string dir = std::filesystem::temp_directory_path() / "yakka-yell-bench/";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "SHORT.SNG") << "TONE 440 0\r\nTONE 660 0\r\nWAIT 0\r\n";
  Measure("without a song", dir, "");
  Measure("song of 1-tick notes", dir, "SHORT.SNG");
  std::filesystem::remove_all(dir);
  return 0;
}
