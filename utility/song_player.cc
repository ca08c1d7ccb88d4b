#include "utility/song_player.h"

#include <cmath>

#include "common/host/song_file.h"
#include "common/speaker/speaker.h"
#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

// A note longer than a day is surely a typing error; it is cut there so the
// tick arithmetic stays in range.
constexpr double kLongestCentiseconds = 24.0 * 3600 * 100;

}  // namespace

std::optional<Note> ParseSongLine(const std::string& raw) {
  const std::optional<SongLine> parsed = yakka::ParseSongLine(raw);
  // A TONE without a duration plays nothing here.
  if (!parsed || !parsed->duration_given) return std::nullopt;
  return Note{parsed->frequency, parsed->duration};
}

void PlayNote(ScreenServices& ui, const Note& note) {
  Speaker& speaker = ui.terminal().speaker();
  // A frequency the PC timer cannot divide to sounds nothing: a rest. The
  // speaker rounds the divisor, as the PC did, so the frequency goes as it is.
  bool sounds = ToneDivisor(note.hz) != 0;
  if (sounds) speaker.tone(note.hz);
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
