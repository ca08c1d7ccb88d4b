// Song files: plain text of TONE and WAIT lines played on the speaker
// during the yell. Every other line is skipped; a song ends with its file.
//   TONE frequency duration   frequency in hertz, duration in 1/100 s
//   WAIT duration             silence
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace yakka {

struct Note {
  double frequency = 0;  // hertz; 0 or less is a rest
  double duration = 0;   // hundredths of a second
  bool operator==(const Note&) const = default;
};

// The leading decimal number of a text, fraction allowed, 0 when there is
// none. Kept within +-1e9 so a line of digits cannot overflow a timer.
double SongNumber(std::string_view text);

// One TONE or WAIT line as written. A TONE whose argument has no blank
// gives only its frequency: what that plays is the player's to say.
struct SongLine {
  bool tone = false;             // TONE; else WAIT
  double frequency = 0;          // hertz, TONE only
  double duration = 0;           // hundredths of a second
  bool duration_given = false;   // false only for a TONE without a duration
};

// The TONE or WAIT line, or nothing for any other line. Case and blanks
// around the line do not matter; the word needs no blank after it.
std::optional<SongLine> ParseSongLine(std::string_view line);

// The door's note of one line, or nothing when the line is not a note. A
// TONE without a blank in its argument keeps `previous_frequency` and lasts 0.
std::optional<Note> ParseNoteLine(std::string_view line, double previous_frequency);

// One song file open for reading, line by line.
class SongFile {
 public:
  // False when the file cannot be opened.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return in_.is_open(); }
  // No line is left (also when nothing is open).
  bool at_end();
  // Reads lines until a note line; nothing when the end of the file comes
  // first. The previous frequency carries from note to note, across songs.
  std::optional<Note> next_note(double previous_frequency);

 private:
  std::optional<std::string> read_line();

  std::ifstream in_;
};

}  // namespace yakka
