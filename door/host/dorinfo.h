// The drop file DORINFO1.DEF: a text file whose fourth line names the serial
// port and whose fifth gives the connection speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/files.h"

namespace yakka {

inline constexpr const char* kDorinfoName = "DORINFO1.DEF";

struct DorinfoLine {
  int port = 0;      // 1 = COM1
  int32_t baud = 0;  // 0: local mode
};

// From the lines of the file. A file of fewer than five lines ends in the
// middle of what the door must read: error 62, input past end of file.
DorinfoLine DecodeDorinfo(const std::vector<std::string>& lines);

// At start-up: DORINFO1.DEF of the current directory.
DorinfoLine ReadDorinfo(const Files& files);

}  // namespace yakka
