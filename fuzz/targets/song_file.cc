// Song files: any text, played through to its end the way the yell reads
// it. Numbers stay finite and within the player's bounds.
#include <cmath>

#include "common/host/song_file.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(song_file) {
  const std::string path = yakka::fuzz::WriteScratch("SONG.TXT", data);
  yakka::SongFile song;
  FUZZ_CHECK(song.open(path));
  double frequency = 0;
  size_t notes = 0;
  while (!song.at_end()) {
    std::optional<yakka::Note> note = song.next_note(frequency);
    if (!note) break;
    FUZZ_CHECK(std::isfinite(note->frequency) && std::fabs(note->frequency) <= 1e9);
    FUZZ_CHECK(std::isfinite(note->duration) && std::fabs(note->duration) <= 1e9);
    frequency = note->frequency;
    FUZZ_CHECK(++notes <= data.size() / 4);  // a note line has at least "TONE" or "WAIT"
  }
  FUZZ_CHECK(song.at_end());
  FUZZ_CHECK(!song.next_note(frequency));
}
