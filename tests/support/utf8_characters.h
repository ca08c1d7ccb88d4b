// A screen row as the terminal gives it, UTF-8, cut into its characters so
// tests can count columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yakka::test {

// The bytes of the character a lead byte starts: 1 for ASCII and for a
// stray continuation byte.
size_t Utf8SequenceLength(unsigned char lead);

// One string a character: its lead byte says how many bytes it takes (a
// stray continuation byte stands alone; a sequence cut off at the end keeps
// what there is).
std::vector<std::string> Utf8Characters(std::string_view text);

}  // namespace yakka::test
