// A pty caller for the benchmarks: the door's line is the slave, opened
// through OpenLine as YAKKA_COM1; the benchmark plays the caller on the
// master.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "common/environment.h"
#include "door/line/line.h"

namespace yakka::bench {

struct PtyPair {
  int master = -1;
  std::string slave_path;
  std::unique_ptr<Line> line;

  PtyPair() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    slave_path = name;
    line = OpenLine(Environment{{"YAKKA_COM1=" + slave_path}}, 1, 115200);
    ::close(slave);
    if (!line) throw std::runtime_error("the pty line did not open");
  }
  ~PtyPair() {
    if (line) line->release();
    if (master >= 0) ::close(master);
  }
};

}  // namespace yakka::bench
