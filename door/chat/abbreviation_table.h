// The abbreviation table: the eight built-in macros as entries 1 to 8, the
// sysop's own pairs from YAKKA.ABV after them. Only the first `count`
// entries are searched, so until a build has found the file (count 0) not
// even the macros expand.
#pragma once

#include <array>
#include <string>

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
};

}  // namespace yakka
