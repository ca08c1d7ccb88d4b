// YAKKA.RSN, the reason for chat the door writes and the resident viewer
// pops up: one record of 162 bytes, two length-prefixed texts:
//   offset 0   length L1 of the first line (0 to 80)
//   offset 1   80 bytes: the first line, filled with blanks
//   offset 81  length L2 of the second line (0 to 80)
//   offset 82  80 bytes: the second line, filled with blanks
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yakka {

inline constexpr const char* kReasonFileName = "YAKKA.RSN";
inline constexpr size_t kReasonRecordSize = 162;
inline constexpr size_t kReasonLineWidth = 80;

inline constexpr std::string_view kNoReasonText = " No reason for chat found...";

// The record; each line is cut to 80 characters.
std::string EncodeReasonRecord(std::string_view first_line, std::string_view second_line);

struct ReasonLines {
  std::string first;   // always kReasonLineWidth characters
  std::string second;  // always kReasonLineWidth characters
};

// The lines of a record, padded with blanks to 80. Empty bytes give the
// "no reason" line. A length byte above 80 is taken as 80 and a record cut
// short gives what it holds, so no file can make it read past its bytes.
ReasonLines DecodeReasonRecord(std::string_view bytes);

}  // namespace yakka
