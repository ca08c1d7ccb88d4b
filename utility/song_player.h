// The utility's own song player: TONE and WAIT lines played once, from the
// first line to the last, until a key is pressed between two lines.
#pragma once

#include <string>
#include <vector>

#include "utility/screen_services.h"

namespace yakka::cfg {

struct Note {
  double hz = 0;          // 0: a rest
  double centiseconds = 0;
};

// The note of a song line, or nothing for a line that plays nothing
// (not TONE or WAIT, or a TONE without a duration).
std::optional<Note> ParseSongLine(const std::string& line);

// Plays the lines; returns true when a key stopped the song (the key is
// taken and dropped).
bool PlaySong(ScreenServices& ui, const std::vector<std::string>& lines);

// Sounds one note and waits, on the PC clock's ticks, until more than its
// duration has passed.
void PlayNote(ScreenServices& ui, const Note& note);

}  // namespace yakka::cfg
