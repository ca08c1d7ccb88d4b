// Abbreviations and macros: at the end of each word, a key of the table at
// the end of the current line is wiped from both screens and replaced by its
// expansion. Keys are matched on the tail of the line, so a key may be a
// phrase of several words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/files/files.h"
#include "door/chat/abbreviation_table.h"
#include "door/chat/chat_session.h"
#include "door/door_state.h"
#include "door/output/terminal.h"

namespace yakka {

inline constexpr const char* kAbbreviationFile = "YAKKA.ABV";

// "Mon 06-Jan-1992".
std::string DateMacro(const LocalTime& now);
// Name, city and minutes left, for the /I macro.
std::string CallerInfoMacro(const DoorState& state);

// Sets entries 1 to 8 from the present date, time, names and minutes.
void SetBuiltInMacros(AbbreviationTable& table, const DoorState& state, const LocalTime& now);

// Builds the table: the macros always; the pairs of YAKKA.ABV (and the
// count) only when abbreviations are on and the file exists, else the table
// keeps what it had.
void BuildAbbreviationTable(DoorState& state, const Files& files, const Clock& clock);
// Indexes the keys of the first `count` entries by their last character.
void IndexAbbreviationKeys(AbbreviationTable& table);
// The entries whose key ends with the line's last character, in any case.
const std::vector<uint16_t>& KeysEndingLike(const AbbreviationTable& table, std::string_view line);

// How many of `typed`, typed after `line`, go on before the first word end
// (a space) at which a key of the table is the line's tail, that space left
// out: all of them when no word end among them expands.
size_t UpToExpandingWordEnd(const AbbreviationTable& table, std::string_view line, std::string_view typed);

struct TailMatch {
  int entry;         // 1-based
  size_t position;   // P: 1-based position where the search stood
  size_t length;     // characters of the matched tail
  size_t kept;       // characters of the line kept in front of the expansion
};
// The shortest tail of `line` that is a key of the table, searching the
// last word, then the last two words, and so on up to the whole line.
std::optional<TailMatch> FindAbbreviation(const AbbreviationTable& table, std::string_view line);

}  // namespace yakka
