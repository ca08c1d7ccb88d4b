#include "door/chat/abbreviations.h"

#include <vector>

#include "door/output/formatters.h"
#include "door/output/text.h"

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
  return state.caller.full_name + " from " + state.caller.city + ", " +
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
  if (!state.settings.abbreviations || !files.exists(name)) return;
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

std::optional<TailMatch> FindAbbreviation(const AbbreviationTable& table, std::string_view line) {
  const size_t length = line.size();
  if (length == 0) return std::nullopt;
  // Positions count from 1: the character at position p is line[p - 1].
  size_t p = length;
  for (;;) {
    while (p > 1 && line[p - 1] != ' ') --p;
    const size_t kept = (p == 1 || p == length) ? 0 : p;
    const size_t start = (p == 1 || p == length) ? p - 1 : p;
    const std::string candidate = ToUpper(line.substr(start));
    for (int entry = 1; entry <= table.count; ++entry) {
      if (table.entries[static_cast<size_t>(entry - 1)].key == candidate) {
        return TailMatch{entry, p, candidate.size(), kept};
      }
    }
    if (p < 3) return std::nullopt;  // lowered below 2: nothing to expand
    --p;
  }
}

}  // namespace yakka
