// YAKKA.RSN as the door writes it, read into the two lines of the pop-up.
#pragma once

#include <string>
#include <string_view>

#include "common/path_resolver.h"

namespace yakka {

// One record of 162 bytes, two length-prefixed texts:
//   offset 0   length L1 of the first line (0 to 80)
//   offset 1   80 bytes: the first line, blank-filled
//   offset 81  length L2 of the second line (0 to 80)
//   offset 82  80 bytes: the second line, blank-filled
constexpr size_t kReasonRecordSize = 162;
constexpr size_t kReasonLineWidth = 80;

inline constexpr std::string_view kNoReasonText = " No reason for chat found...";

struct ReasonLines {
  std::string first;   // always kReasonLineWidth characters
  std::string second;  // always kReasonLineWidth characters
};

// The lines of a record, padded with blanks to 80. Empty bytes give the
// "no reason" line. A length byte above 80 is taken as 80 and a record cut
// short gives what it holds, so no file can make it read past its bytes.
ReasonLines DecodeReasonRecord(std::string_view bytes);

// Reads YAKKA.RSN of `system_directory` (which ends in a separator, or is
// empty for the current directory); it is only read, never created. A
// missing file, or one that cannot be opened at all, gives the "no reason"
// line.
ReasonLines ReadReasonFile(const PathResolver& resolver, const std::string& system_directory);

// The system directory made absolute against the current directory, so the
// resident copy finds the same file after it has left that directory.
std::string AbsoluteSystemDirectory(const PathResolver& resolver, const std::string& system_directory);

}  // namespace yakka
