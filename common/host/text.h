// Small text helpers of the host files and the programs that read them.
// Texts are code page 437 bytes; only the ASCII letters have case, as with
// the PC's own upper-casing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yakka {

// The end of a line as the caller's terminal and the host's text files have it.
inline constexpr const char* kLineEnd = "\r\n";

// Without leading and trailing blanks (spaces).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// Upper case of the letters a-z; other bytes stay.
std::string ToUpper(std::string_view text);
char UpperChar(char c);

// The leading decimal number of a text: leading blanks skipped, an optional
// sign, digits and a fraction, rounded to a whole number (halves away from
// zero); 0 when the text holds no number. Reading stops at the first
// character that cannot continue the number. Numbers beyond +-1e18 stay
// there, so a huge text never overflows.
int64_t LeadingNumber(std::string_view text);

// The leading number when it fits the 16-bit (or 32-bit) field it is meant
// for; a larger one is the door's run-time error 6 (HostError).
int16_t LeadingInt16(std::string_view text);
int32_t LeadingInt32(std::string_view text);
// `value` as a 16-bit number, or error 6.
int16_t CheckedInt16(int64_t value);

// The text before the first blank with trailing blanks removed, or the
// whole text when it has no blank: a person's first name.
std::string FirstWord(std::string_view text);

// A directory with "\" appended when it ends with neither "\" nor "/" (an
// empty one becomes "\", the root).
std::string WithBackslash(std::string_view directory);

}  // namespace yakka
