// YAKKA.RSN, the reason for chat the resident viewer pops up: one record
// of 162 bytes, two length-prefixed texts:
//   offset 0   length L1 of the first line (0 to 80)
//   offset 1   80 bytes: the first line, filled with blanks
//   offset 81  length L2 of the second line (0 to 80)
//   offset 82  80 bytes: the second line, filled with blanks
#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/files.h"
#include "door/host/caller_info.h"

namespace yakka {

inline constexpr const char* kReasonFileName = "YAKKA.RSN";
inline constexpr size_t kReasonFileRecordSize = 162;
inline constexpr size_t kReasonFileLineWidth = 80;

// " On dd-Mon-yyyy at hh:mm, NAME from CITY yelled...", not yet cut.
std::string ReasonHeadline(const LocalTime& now, const CallerInfo& caller);

// The record; each line is cut to 80 characters.
std::string EncodeReasonRecord(std::string_view first_line, std::string_view second_line);

// Writes the record over the first 162 bytes of `path`, in place, so a
// longer file keeps the rest of its bytes and a reader that has it open
// meanwhile (the resident viewer) is not cut off; a new file is exactly
// the record.
void WriteReasonFile(const Files& files, const std::string& path, const LocalTime& now,
                     const CallerInfo& caller, std::string_view reason);

}  // namespace yakka
