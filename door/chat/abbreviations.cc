#include "door/chat/abbreviations.h"

#include <algorithm>
#include <vector>

#include "common/host/formatters.h"
#include "common/host/text.h"
#include "common/byte_scan.h"

namespace yakka {
namespace {

enum Macro { kDate = 1, kCallerName, kSysopName, kTime, kVersion, kCallerInfo, kCallerFirst, kSysopFirst };

void SetEntry(AbbreviationTable& table, int entry, std::string key, std::string expansion) {
  table.entries[static_cast<size_t>(entry - 1)] = Abbreviation{std::move(key), std::move(expansion)};
}

}  // namespace

std::string DateMacro(const LocalTime& now) {
  return WeekdayAbbreviation(now.weekday) + " " + ZeroPadded(2, now.day) + "-" +
         MonthAbbreviation(now.month) + "-" + ZeroPadded(4, now.year);
}

std::string CallerInfoMacro(const DoorState& state) {
  return state.caller.name_and_city() + ", " +
         std::to_string(state.caller.minutes_left()) + " Minutes left";
}

void SetBuiltInMacros(AbbreviationTable& table, const DoorState& state, const LocalTime& now) {
  SetEntry(table, kDate, "/D", DateMacro(now));
  SetEntry(table, kCallerName, "/N", state.caller.full_name);
  SetEntry(table, kSysopName, "/S", state.bbs.sysop_name);
  SetEntry(table, kTime, "/T", FormatTime(now));
  SetEntry(table, kVersion, "/V", std::string("YAKKA ") + kVersionText);
  SetEntry(table, kCallerInfo, "/I", CallerInfoMacro(state));
  SetEntry(table, kCallerFirst, "/FN", state.caller.first_name);
  SetEntry(table, kSysopFirst, "/FS", state.bbs.sysop_first_name);
}

void BuildAbbreviationTable(DoorState& state, const Files& files, const Clock& clock) {
  AbbreviationTable& table = state.abbreviation_table;
  SetBuiltInMacros(table, state, clock.now());
  const std::string name = state.run.system_directory + kAbbreviationFile;
  if (state.settings.abbreviations && files.exists(name)) {
    const std::vector<std::string> lines = files.read_lines(name);
    table.count = AbbreviationTable::kBuiltIns;
    // Lines pair up as key and expansion; a last key without its expansion,
    // and everything beyond the last entry, is read and left.
    for (size_t i = 0; i + 1 < lines.size() && table.count < AbbreviationTable::kMaxEntries;
         i += 2) {
      ++table.count;
      SetEntry(table, table.count, ToUpper(Trim(lines[i])), lines[i + 1]);
    }
  }
  IndexAbbreviationKeys(table);
}

void IndexAbbreviationKeys(AbbreviationTable& table) {
  for (std::vector<uint16_t>& entries : table.by_last_char) entries.clear();
  for (int entry = 1; entry <= table.count; ++entry) {
    const std::string& key = table.entries[static_cast<size_t>(entry - 1)].key;
    if (!key.empty()) table.by_last_char[static_cast<unsigned char>(key.back())].push_back(static_cast<uint16_t>(entry));
  }
}

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// `key` (upper case) is `text` in any case; no copy.
bool KeyMatches(std::string_view key, std::string_view text) {
  if (key.size() != text.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (key[i] != UpperAscii(text[i])) return false;
  }
  return true;
}

// The tails the search stands at, from the shortest: for each start, the
// position P (1-based) where the search first looked at that tail; 0 for a
// start it never looks at.
std::vector<size_t> TailPositions(std::string_view line) {
  const size_t length = line.size();
  std::vector<size_t> position_at(length, 0);
  for (size_t p = length;; --p) {
    while (p > 1 && line[p - 1] != ' ') --p;
    const size_t start = (p == 1 || p == length) ? p - 1 : p;
    if (position_at[start] == 0) position_at[start] = p;
    if (p < 3) break;  // lowered below 2: nothing further to look at
  }
  return position_at;
}

}  // namespace

namespace {
const std::vector<uint16_t> kNoKeys;
}  // namespace

const std::vector<uint16_t>& KeysEndingLike(const AbbreviationTable& table, std::string_view line) {
  // Only a key whose last character is the line's can be its tail.
  return line.empty() ? kNoKeys : table.by_last_char[static_cast<unsigned char>(UpperAscii(line.back()))];
}

namespace {

// `key` (upper case) is the tail of `line` followed by `typed`, in any case.
bool KeyEndsPair(std::string_view key, std::string_view line, std::string_view typed) {
  if (key.size() > line.size() + typed.size()) return false;
  const size_t from_typed = std::min(key.size(), typed.size());
  const size_t from_line = key.size() - from_typed;
  return KeyMatches(key.substr(from_line), typed.substr(typed.size() - from_typed)) &&
         KeyMatches(key.substr(0, from_line), line.substr(line.size() - from_line));
}

}  // namespace

size_t UpToExpandingWordEnd(const AbbreviationTable& table, std::string_view line, std::string_view typed) {
  // The line as far as `typed` goes, made only once a key is the tail at a
  // word end: only then do the tails' word starts matter.
  std::string whole;
  // The keys that may end at the word end at typed[at]: most words end in
  // a character no key ends in, and that is one look.
  auto keys_at = [&](size_t at) -> const std::vector<uint16_t>& {
    return table.by_last_char[static_cast<unsigned char>(UpperAscii(at > 0 ? typed[at - 1] : line.back()))];
  };
  auto expands = [&](size_t at, const std::vector<uint16_t>& keys) {
    const std::string_view before = typed.substr(0, at);
    bool tail = false;
    for (uint16_t entry : keys) {
      if ((tail = KeyEndsPair(table.entries[static_cast<size_t>(entry - 1)].key, line, before))) break;
    }
    if (!tail) return false;
    if (whole.empty()) whole.append(line).append(typed);
    return FindAbbreviation(table, std::string_view(whole).substr(0, line.size() + at)).has_value();
  };
  // The first word end that expands, where one is; a space at the start of
  // an empty line ends no word.
  auto ends_here = [&](size_t at) {
    if (at == 0 && line.empty()) return false;
    const std::vector<uint16_t>& keys = keys_at(at);
    return !keys.empty() && expands(at, keys);
  };
  using namespace byte_scan;
  size_t at = 0;
  for (; at + kWord <= typed.size(); at += kWord) {
    for (uint64_t spaces = Equal(Load(typed.data() + at), ' '); spaces != 0;) {
      const size_t place = FirstMarked(spaces);
      if (ends_here(at + place)) return at + place;
      spaces = Unmark(spaces, place);
    }
  }
  for (; at < typed.size(); ++at) {
    if (typed[at] == ' ' && ends_here(at)) return at;
  }
  return typed.size();
}

std::optional<TailMatch> FindAbbreviation(const AbbreviationTable& table, std::string_view line) {
  const size_t length = line.size();
  if (length == 0) return std::nullopt;
  // Each key can only be the tail of its own length: one comparison per
  // entry, not one per entry and tail, and the tails are worked out only
  // once a key is found at the end. The shortest tail wins, then the first
  // entry.
  std::vector<size_t> position_at;
  size_t best_length = 0;
  int best_entry = 0;
  auto consider = [&](int entry) {
    const std::string& key = table.entries[static_cast<size_t>(entry - 1)].key;
    const size_t n = key.size();
    if (n == 0 || n > length || (best_entry != 0 && n >= best_length)) return;
    if (!KeyMatches(key, line.substr(length - n))) return;
    if (position_at.empty()) position_at = TailPositions(line);
    if (position_at[length - n] == 0) return;
    best_length = n;
    best_entry = entry;
  };
  for (uint16_t entry : KeysEndingLike(table, line)) consider(entry);
  if (best_entry == 0) return std::nullopt;
  const size_t p = position_at[length - best_length];
  const size_t kept = (p == 1 || p == length) ? 0 : p;
  return TailMatch{best_entry, p, best_length, kept};
}

}  // namespace yakka
