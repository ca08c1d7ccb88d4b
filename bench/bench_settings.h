// What every benchmark of the real programs reads the same way: whose
// programs it runs, how many rounds, and how it starts a program that must
// not draw on the bench's own terminal.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_launch.h"

namespace yakka::bench {

// YAKKA_BENCH_BIN_DIR names another build's programs (the figures before a
// change); else this build's.
inline const std::string& BinDir() {
  static const std::string dir = getenv("YAKKA_BENCH_BIN_DIR") ? getenv("YAKKA_BENCH_BIN_DIR") : YAKKA_BIN_DIR;
  return dir;
}

// YAKKA_BENCH_ROUNDS, at least 1; `fallback` without it.
inline int Rounds(int fallback) {
  const char* text = getenv("YAKKA_BENCH_ROUNDS");
  return text ? std::max(1, std::atoi(text)) : fallback;
}

// A program in `dir`, in a session of its own, its standard descriptors on
// /dev/null; its pid (-1 when fork failed).
inline pid_t StartQuiet(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                        const std::string& dir) {
  test::ChildLaunch launch;
  launch.argv = argv;
  launch.dir = dir;
  launch.files = {{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}};
  launch.new_session = true;
  launch.env = env;
  return test::StartChild(launch);
}

}  // namespace yakka::bench
