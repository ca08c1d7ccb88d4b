#include "door/host/dorinfo.h"

#include "door/door_error.h"
#include "door/output/text.h"

namespace yakka {

// Lines 1 to 3 (the BBS's name and the sysop's) are skipped.
DorinfoLine DecodeDorinfo(const std::vector<std::string>& lines) {
  if (lines.size() < 5) {
    throw DoorError(error_number::kPastEndOfFile,
                    std::string(kDorinfoName) + " has fewer than five lines");
  }
  DorinfoLine result;
  // Line 4, "COM2": the value of its last character.
  const std::string port = ToUpper(Trim(lines[3]));
  if (!port.empty()) result.port = static_cast<int>(LeadingNumber(port.substr(port.size() - 1)));
  // Line 5, "2400 BAUD": the number in front of the first " BAUD".
  const std::string speed = ToUpper(Trim(lines[4]));
  const size_t baud = speed.find(" BAUD");
  if (baud != std::string::npos) result.baud = LeadingInt32(speed.substr(0, baud));
  return result;
}

// Only the first five lines are used, so only they are read: the file may
// be anything the BBS (or someone else) left there, of any size.
DorinfoLine ReadDorinfo(const Files& files) { return DecodeDorinfo(files.read_first_lines(kDorinfoName, 5)); }

}  // namespace yakka
