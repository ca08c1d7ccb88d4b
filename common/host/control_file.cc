#include "common/host/control_file.h"

#include <array>

#include "common/host/text.h"

namespace yakka {

namespace {

struct Line {
  std::string key;    // upper case
  std::string value;  // case kept, leading blanks removed
};

void SetColours(ColourPair& pair, const std::string& value) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos) {
    pair = {LeadingInt16(value), 0};
  } else {
    pair = {LeadingInt16(value.substr(0, comma)), LeadingInt16(value.substr(comma + 1))};
  }
}

void SetDay(DoorSettings& s, const std::string& value) {
  const size_t space = value.find(' ');
  if (space == std::string::npos) return;
  s.page_start = TrimRight(value.substr(0, space));
  s.page_end = TrimLeft(value.substr(space + 1));
}

void SetFunctionKey(DoorSettings& s, const std::string& value) {
  const size_t space = value.find(' ');
  if (space == std::string::npos) return;
  const int number = LeadingInt16(value.substr(0, space));
  if (number < 1 || number > DoorSettings::kFunctionKeys) return;
  s.fkey_commands[static_cast<size_t>(number - 1)] = TrimLeft(value.substr(space + 1));
}

void SetSongPath(DoorSettings& s, const std::string& value) {
  // YAKKACFG writes the key with no value when no song path is set; that
  // leaves the default (the system directory) rather than the root.
  if (value.empty()) return;
  s.song_directory = WithBackslash(value);
}

void AddSong(DoorSettings& s, const std::string& value) {
  if (s.songs.size() < static_cast<size_t>(DoorSettings::kMaxSongs)) s.songs.push_back(value);
}

void SetCapture(DoorSettings& s, const std::string& value) {
  s.capture = true;
  if (!value.empty()) s.capture_file = value;
}

// The keys in the order they are compared; the first equal key decides. The
// seven weekday keys are handled before the table.
struct KeyAction {
  const char* key;
  void (*apply)(DoorSettings&, const std::string&);
};

constexpr std::array<const char*, 7> kDayKeys = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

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

Line SplitLine(std::string_view raw) {
  std::string text = Trim(raw);
  // Blanks in front of a comment stay part of the value.
  const size_t comment = text.find(';');
  if (comment != std::string::npos) text.resize(comment);
  const size_t space = text.find(' ');
  if (space == std::string::npos) return {ToUpper(text), {}};
  return {ToUpper(text.substr(0, space)), TrimLeft(text.substr(space + 1))};
}

}  // namespace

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
  const std::string trimmed = Trim(raw);
  if (!trimmed.empty() && trimmed.front() == ';') return;
  const Line line = SplitLine(trimmed);
  for (size_t day = 0; day < kDayKeys.size(); ++day) {
    if (line.key == kDayKeys[day]) {
      if (static_cast<int>(day) + 1 == today) SetDay(settings, line.value);
      return;
    }
  }
  for (const KeyAction& action : kKeys) {
    if (line.key == action.key) {
      action.apply(settings, line.value);
      return;
    }
  }
}

void ReadControlFile(const Files& files, std::string_view path, int today, DoorSettings& settings) {
  files.for_each_line(path, kMaxControlLine,
                      [&](std::string_view line) { ApplyControlLine(settings, line, today); });
}

}  // namespace yakka
