// The drop file DORINFO1.DEF: a text file whose fourth line names the serial
// port and whose fifth gives the connection speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/files/files.h"

namespace yakka {

inline constexpr const char* kDorinfoName = "DORINFO1.DEF";

struct DorinfoLine {
  int port = 0;      // 1 = COM1
  int32_t baud = 0;  // 0: local mode
};

// From the lines of the file. A file of fewer than five lines ends in the
// middle of what the door must read: error 62, input past end of file; so
// does a speed line that does not begin with a number.
DorinfoLine DecodeDorinfo(const std::vector<std::string>& lines);

// The whole file as a BBS of the RA family writes it, for a caller handed
// over by another kind of BBS. Its thirteen lines end in CR LF.
struct DorinfoFields {
  std::string bbs_name;
  std::string sysop_name;   // first and last name, split at the first blank
  int port = 0;             // COM number; 0 is COM0
  int32_t baud = 0;         // 0: local mode
  std::string caller_name;  // split like the sysop's
  std::string city;
  bool ansi = false;
  int32_t security = 0;
  int32_t minutes_left = 0;
};
std::string EncodeDorinfo(const DorinfoFields& fields);

// At start-up: DORINFO1.DEF of the current directory.
DorinfoLine ReadDorinfo(const Files& files);

}  // namespace yakka
