// The abbreviation table: the eight built-in macros as entries 1 to 8, the
// sysop's own pairs from YAKKA.ABV after them. Only the first `count`
// entries are searched, so until a build has found the file (count 0) not
// even the macros expand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace yakka {

struct Abbreviation {
  std::string key;        // upper case
  std::string expansion;  // as read, case and spaces kept
};

struct AbbreviationTable {
  static constexpr int kMaxEntries = 256;
  static constexpr int kBuiltIns = 8;
  // Entry n is entries[n - 1].
  std::array<Abbreviation, kMaxEntries> entries{};
  int count = 0;
  // Entry numbers by the last character of their key, in entry order, so
  // that the search at a word end looks only at the keys that can end
  // there. Made whenever the keys change (IndexAbbreviationKeys).
  std::array<std::vector<uint16_t>, 256> by_last_char{};
};

}  // namespace yakka
