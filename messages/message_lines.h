// A message's stored text as lines for a terminal or a mail: split at its
// line ends (CR LF, a lone CR as the BBS's own editors write, or LF), tabs
// made blanks, long lines wrapped at a blank where there is one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yakka {

// The lines in code page 437, none longer than `width` (0: not wrapped).
// A text ending in a line end has no empty line after it.
std::vector<std::string> MessageLines(std::string_view text, size_t width);

}  // namespace yakka
