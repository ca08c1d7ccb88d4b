#include "utility/song_player.h"

#include <cmath>

#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

// The PC timer's divisor must fit its 16-bit counter and not be 0; other
// frequencies cannot sound and are played as rests.
constexpr double kTimerHz = 1193280.0;
constexpr double kLowestHz = kTimerHz / 65535.0;
// A note longer than a day is surely a typing error; it is cut there so the
// tick arithmetic stays in range.
constexpr double kLongestCentiseconds = 24.0 * 3600 * 100;

}  // namespace

std::optional<Note> ParseSongLine(const std::string& raw) {
  std::string line = ToUpper(Trim(raw));
  std::string_view kind = std::string_view(line).substr(0, 4);
  if (kind != "TONE" && kind != "WAIT") return std::nullopt;
  std::string args = TrimLeft(std::string_view(line).substr(4));
  size_t blank = args.find(' ');
  Note note;
  if (kind == "WAIT") {
    note.centiseconds = LeadingNumber(std::string_view(args).substr(0, blank));
    return note;
  }
  if (blank == std::string::npos) return std::nullopt;
  note.hz = LeadingNumber(std::string_view(args).substr(0, blank));
  std::string rest = TrimLeft(std::string_view(args).substr(blank));
  note.centiseconds = LeadingNumber(std::string_view(rest).substr(0, rest.find(' ')));
  return note;
}

void PlayNote(ScreenServices& ui, const Note& note) {
  Speaker& speaker = ui.terminal().speaker();
  bool sounds = note.hz >= kLowestHz && note.hz <= kTimerHz;
  if (sounds) speaker.tone(static_cast<int>(RoundHalfEven(note.hz)));
  double centiseconds = std::min(note.centiseconds, kLongestCentiseconds);
  // The clock moves in ticks: the note lasts until more than its duration
  // has passed on it, so a 0 still lasts until the next tick.
  if (centiseconds >= 0) {
    int64_t ticks = static_cast<int64_t>(std::floor(centiseconds / 100.0 * kTicksPerSecond)) + 1;
    ui.wait_ticks(ticks);
  }
  if (sounds) speaker.silence();
}

bool PlaySong(ScreenServices& ui, const std::vector<std::string>& lines) {
  bool stopped = false;
  for (const std::string& line : lines) {
    if (ui.poll_key()) {
      stopped = true;
      break;
    }
    if (auto note = ParseSongLine(line)) PlayNote(ui, *note);
  }
  ui.terminal().speaker().song_ended();
  return stopped;
}

}  // namespace yakka::cfg
