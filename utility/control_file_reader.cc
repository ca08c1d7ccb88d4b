/*
 * Turns the lines of a control file into fields of UtilitySettings. LoadControlFile feeds each
 * line to ApplyControlLine, which splits it into key and value for ApplyKey, where the key picks
 * the field. Lines take effect in file order, so a later line replaces an earlier one with the
 * same key, except that songs add up. A setting that no line mentions keeps the value it had.
 */
#include "utility/control_file_reader.h"

#include <optional>
#include <string_view>

#include "common/host/control_line.h"
#include "utility/text_util.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {
namespace {

void ApplyKey(const std::string& key, const std::string& value, UtilitySettings& s) {
  if (key == "LOGFILE") {
    s.log_file = ToUpper(value);
  } else if (const std::optional<size_t> day = ControlDayIndex(key)) {
    // A day needs both times: "SUN 08:00" leaves that day as it was.
    const std::optional<ControlPair> times = SplitControlValue(value);
    if (!times) return;
    s.page_times[*day] = {times->first, times->rest};
  } else if (key == "FKEY") {
    const std::optional<ControlPair> fkey = SplitControlValue(value);
    if (!fkey) return;
    // The number is rounded first, so "2.6" sets F-key 3, which is entry 2. The range is tested on
    // the double, because converting a huge one to size_t would be undefined.
    double n = RoundHalfEven(LeadingNumber(fkey->first));
    // The table has ten commands; other numbers touch nothing.
    if (n < 1 || n > UtilitySettings::kFunctionKeys) return;
    s.fkeys[static_cast<size_t>(n) - 1] = fkey->rest;
  } else if (key == "SPLITSCREEN") {
    s.split_screen = true;
  } else if (key == "SONGPATH") {
    // An empty value stays empty: the door then looks in the system
    // directory, and a second save does not make it the root "\".
    s.song_path = WithDirectorySeparator(ToUpper(value));
  } else if (key == "SONG") {
    // Songs past the limit are dropped; empty and repeated names count towards it.
    if (static_cast<int>(s.songs.size()) < UtilitySettings::kMaxSongs) s.songs.push_back(ToUpper(value));
  } else if (key == "MSGBOARD") {
    // A number beyond 16 bits cannot be a board; the line is passed over.
    if (auto board = LeadingInt16(value)) s.message_board = static_cast<int16_t>(*board);
  } else if (key == "YELLPROMPT") {
    s.yell_prompt = value;
  } else if (key == "REASON") {
    s.ask_reason = true;
  } else if (key == "AUTOPROMPT") {
    s.autoprompt = true;
  } else if (key == "CAPTURE") {
    s.capture = true;
    // A bare CAPTURE switches capturing on and keeps the file name already set.
    if (!value.empty()) s.capture_file = ToUpper(value);
  } else if (key == "ABBREVIATIONS") {
    s.abbreviations = true;
  } else if (key == "BAR") {
    s.bar = value;
  } else if (key == "SYSOPTEXT") {
    s.sysop_text = value;
  } else if (key == "USERTEXT") {
    s.user_text = value;
  } else if (key == "SYSTEM") {
    s.system_text = value;
  }
}

}  // namespace

std::string ControlFileName(const std::string& system_directory) {
  return system_directory + kControlFileName;
}

void ApplyControlLine(std::string_view raw, UtilitySettings& settings) {
  if (const std::optional<ControlLine> line = SplitControlLine(raw)) ApplyKey(line->key, line->value, settings);
}

void LoadControlFile(const Files& files, const std::string& name, UtilitySettings& settings) {
  if (!files.exists(name)) return;
  files.for_each_line(name, kMaxControlLine, [&settings](std::string_view line) { ApplyControlLine(line, settings); });
}

}  // namespace yakka::cfg
