#include "common/host/dorinfo.h"

#include <utility>

#include "common/host/host_error.h"
#include "common/host/text.h"

namespace yakka {

// Lines 1 to 3 (the BBS's name and the sysop's) are skipped.
DorinfoLine DecodeDorinfo(const std::vector<std::string>& lines) {
  if (lines.size() < 5) {
    throw HostError(error_number::kPastEndOfFile,
                    std::string(kDorinfoName) + " has fewer than five lines");
  }
  DorinfoLine result;
  // Line 4, "COM2": the value of its last character.
  const std::string port = ToUpper(Trim(lines[3]));
  if (!port.empty()) result.port = static_cast<int>(LeadingNumber(port.substr(port.size() - 1)));
  // Line 5, "2400 BAUD": the number in front of the first " BAUD". A line
  // that is no number at all would silently mean local mode, with the
  // caller on a line the door never reads: the file is taken as cut short.
  const std::string speed = ToUpper(Trim(lines[4]));
  if (speed.empty() || speed.front() < '0' || speed.front() > '9') {
    throw HostError(error_number::kPastEndOfFile,
                    std::string(kDorinfoName) + ": the speed line \"" + lines[4] + "\" is not a number");
  }
  const size_t baud = speed.find(" BAUD");
  if (baud != std::string::npos) result.baud = LeadingInt32(speed.substr(0, baud));
  return result;
}

namespace {

// A name's first word and the rest, as the file keeps them on two lines.
std::pair<std::string, std::string> SplitName(std::string_view name) {
  const std::string trimmed = Trim(name);
  const size_t blank = trimmed.find(' ');
  if (blank == std::string::npos) return {trimmed, ""};
  return {trimmed.substr(0, blank), Trim(trimmed.substr(blank + 1))};
}

}  // namespace

std::string EncodeDorinfo(const DorinfoFields& fields) {
  const auto [sysop_first, sysop_last] = SplitName(fields.sysop_name);
  const auto [caller_first, caller_last] = SplitName(fields.caller_name);
  const std::string lines[] = {
      fields.bbs_name,
      sysop_first,
      sysop_last,
      "COM" + std::to_string(fields.port),
      std::to_string(fields.baud) + " BAUD,N,8,1",
      "0",  // not networked
      ToUpper(caller_first),
      ToUpper(caller_last),
      fields.city,
      fields.ansi ? "1" : "0",
      std::to_string(fields.security),
      std::to_string(fields.minutes_left),
      "-1",  // a FOSSIL driver is there
  };
  std::string text;
  for (const std::string& line : lines) {
    // A line end inside a value would shift every line after it, and an
    // end-of-file byte would end the text for the door's reader.
    for (char c : line) text += c == '\r' || c == '\n' || c == '\x1a' ? ' ' : c;
    text += "\r\n";
  }
  return text;
}

// Only the first five lines are used, so only they are read: the file may
// be anything the BBS (or someone else) left there, of any size.
DorinfoLine ReadDorinfo(const Files& files) { return DecodeDorinfo(files.read_first_lines(kDorinfoName, 5)); }

}  // namespace yakka
