// Text helpers with the utility's own rules beside the host files' ones
// (trimming and upper case, in common/host/text.h): "|"
// separates the lines of a box text, and numbers are the leading decimal
// number of a text, rounded half to even as the PC's BASIC did.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/text.h"

namespace yakka::cfg {

// `directory` with a separator at its end: "\" for a DOS path (a drive
// letter or a backslash in it), "/" for a Linux one. Empty stays empty.
std::string WithDirectorySeparator(std::string directory);

// Cut at every "|": "a|b|" gives "a", "b", "".
std::vector<std::string> SplitBars(std::string_view text);

// The longest leading part of `text` that forms a decimal number (leading
// blanks skipped, sign and fraction allowed); 0 when there is none.
double LeadingNumber(std::string_view text);
// Nearest integer, halves to even.
double RoundHalfEven(double value);
// The leading number rounded, when it fits in 16 bits.
std::optional<int> LeadingInt16(std::string_view text);

}  // namespace yakka::cfg
