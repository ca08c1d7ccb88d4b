/*
 * Turns the lines of the control file into changes to a DoorSettings. ReadControlFile passes each
 * line to ApplyControlLine, which splits it, tries the weekday keys and then looks the key up in a
 * table of handlers that write straight into the settings. DefaultDoorSettings has to run first,
 * because keys that never appear leave their fields untouched. Lines take effect in file order, so
 * a later value replaces an earlier one, while songs add up.
 */
#include "common/host/control_file.h"

#include <optional>

#include "common/host/control_line.h"
#include "common/host/text.h"

namespace yakka {

namespace {

// A missing background becomes 0, not the default: "BAR 14" turns 15,1 into 14,0. With nothing
// before the comma, as in ",4", the foreground is 0.
void SetColours(ColourPair& pair, const std::string& value) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos) {
    pair = {LeadingInt16(value), 0};
  } else {
    pair = {LeadingInt16(value.substr(0, comma)), LeadingInt16(value.substr(comma + 1))};
  }
}

// Both times change together or not at all; neither is checked for the form hh:mm.
void SetDay(DoorSettings& s, const std::string& value) {
  const std::optional<ControlPair> times = SplitControlValue(value);
  if (!times) return;
  s.page_start = times->first;
  s.page_end = times->rest;
}

void SetFunctionKey(DoorSettings& s, const std::string& value) {
  const std::optional<ControlPair> key = SplitControlValue(value);
  if (!key) return;
  // The number is converted before its range is checked, so 11 is ignored but 70000 raises an
  // error from the conversion.
  const int number = LeadingInt16(key->first);
  if (number < 1 || number > DoorSettings::kFunctionKeys) return;
  s.fkey_commands[static_cast<size_t>(number - 1)] = key->rest;
}

void SetSongPath(DoorSettings& s, const std::string& value) {
  // YAKKACFG writes the key with no value when no song path is set; that
  // leaves the default (the system directory) rather than the root.
  if (value.empty()) return;
  s.song_directory = WithBackslash(value);
}

void AddSong(DoorSettings& s, const std::string& value) {
  // Songs beyond the limit are dropped silently; the first 128 stay.
  if (s.songs.size() < static_cast<size_t>(DoorSettings::kMaxSongs)) s.songs.push_back(value);
}

void SetCapture(DoorSettings& s, const std::string& value) {
  s.capture = true;
  if (!value.empty()) s.capture_file = value;
}

// The keys in the order they are compared; the first equal key decides. The
// seven weekday keys are handled before the table.
struct KeyAction {
  // Must be upper case: SplitControlLine upper-cases the key of the line, and the comparison is
  // exact.
  const char* key;
  void (*apply)(DoorSettings&, const std::string&);
};

const KeyAction kKeys[] = {
    {"LOGFILE", [](DoorSettings& s, const std::string& v) { s.log_file = v; }},
    {"FKEY", SetFunctionKey},
    {"SPLITSCREEN", [](DoorSettings& s, const std::string&) { s.split_screen = true; }},
    {"SONGPATH", SetSongPath},
    {"SONG", AddSong},
    {"MSGBOARD", [](DoorSettings& s, const std::string& v) { s.message_board = LeadingInt16(v); }},
    {"YELLPROMPT", [](DoorSettings& s, const std::string& v) { s.yell_prompt = v; }},
    {"REASON", [](DoorSettings& s, const std::string&) { s.ask_reason = true; }},
    {"AUTOPROMPT", [](DoorSettings& s, const std::string&) { s.autoprompt = true; }},
    {"CAPTURE", SetCapture},
    {"ABBREVIATIONS", [](DoorSettings& s, const std::string&) { s.abbreviations = true; }},
    {"BAR", [](DoorSettings& s, const std::string& v) { SetColours(s.bar, v); }},
    {"SYSOPTEXT", [](DoorSettings& s, const std::string& v) { SetColours(s.sysop_text, v); }},
    {"USERTEXT", [](DoorSettings& s, const std::string& v) { SetColours(s.user_text, v); }},
    {"SYSTEM", [](DoorSettings& s, const std::string& v) { SetColours(s.system_text, v); }},
};

}  // namespace

// The names are appended directly, so `system_directory` must already end with its separator.
DoorSettings DefaultDoorSettings(std::string_view system_directory, const BbsConfig& bbs) {
  DoorSettings s;
  const std::string dir(system_directory);
  s.log_file = dir + "YAKKA.LOG";
  s.page_start = bbs.page_start;
  s.page_end = bbs.page_end;
  s.song_directory = dir;
  s.capture_file = dir + "YAKKA.CAP";
  return s;
}

void ApplyControlLine(DoorSettings& settings, std::string_view raw, int today) {
  const std::optional<ControlLine> line = SplitControlLine(raw);
  if (!line) return;
  if (const std::optional<size_t> day = ControlDayIndex(line->key)) {
    // The index counts from 0 and `today` from 1: SAT is 6, and 6 + 1 matches 7. Another day's
    // line is used up without effect.
    if (static_cast<int>(*day) + 1 == today) SetDay(settings, line->value);
    return;
  }
  for (const KeyAction& action : kKeys) {
    if (line->key == action.key) {
      action.apply(settings, line->value);
      return;
    }
  }
}

void ReadControlFile(const Files& files, std::string_view path, int today, DoorSettings& settings) {
  files.for_each_line(path, kMaxControlLine,
                      [&](std::string_view line) { ApplyControlLine(settings, line, today); });
}

}  // namespace yakka
