// CPU used by the door waiting for a key for ten seconds, the watch on, with
// a caller on a pty who sends nothing. Goal: below 1% of one core.
#include <sys/resource.h>

#include <cstdio>

#include "bench/bench_pty.h"
#include "common/clock.h"
#include "common/console/console.h"
#include "common/files/files.h"
#include "door/output/terminal.h"
#include "common/console/headless_console.h"

using namespace yakka;

namespace {

// User and system time of the whole process, so the kernel's share of sleeping and waking counts
// as well as the door's own code.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  bench::PtyPair pty;
  auto console = OpenHeadlessConsole();
  SystemClock clock;
  Files files{PathResolver(Environment{})};
  DoorState state;
  state.run.baud = 115200;
  state.caller.full_name = "Idle Caller";
  // The terminal works through these raw pointers, so their owners are declared before it and
  // destroyed after it. The two nulls leave the door without keyboard locks or a speaker.
  DoorServices services{console.get(), &clock, &files, nullptr, nullptr, pty.line.get()};
  Terminal terminal(state, services);
  terminal.enable_watch();

  constexpr int64_t kWaitMs = 10000;
  // Read before the clock here and after it below, so the CPU span encloses the wall span and the
  // share errs high, not low.
  const double cpu_before = CpuSeconds();
  const int64_t start = clock.monotonic_ms();
  // The limit is a point on the monotonic clock, not a duration, hence start + kWaitMs.
  const bool input = terminal.wait_input(Terminal::Input::kEither, start + kWaitMs);
  const int64_t wall_ms = clock.monotonic_ms() - start;
  const double cpu = CpuSeconds() - cpu_before;

  std::printf("wait for a key, idle pty caller, watch on\n");
  std::printf("  wall time      %8.3f s%s\n", static_cast<double>(wall_ms) / 1000.0,
              input ? " (input came early!)" : "");
  std::printf("  CPU time       %8.4f s\n", cpu);
  // Divided by the measured time, not kWaitMs: 0.05 s of CPU over 10 s gives 0.5 %.
  std::printf("  CPU share      %8.4f %% of one core (goal < 1 %%)\n",
              100.0 * cpu / (static_cast<double>(wall_ms) / 1000.0));
  return 0;
}
