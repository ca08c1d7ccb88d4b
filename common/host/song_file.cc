/*
 * Turns a song file into notes, one per call. next_note pulls lines with read_line and hands each
 * to ParseNoteLine, which relies on ParseSongLine and SongNumber, until one gives a note or the
 * file ends. The object holds only the stream; the caller keeps the last frequency and passes it
 * back in.
 */
#include "common/host/song_file.h"

#include <algorithm>

#include "common/host/text.h"

namespace yakka {

namespace {

constexpr double kNumberLimit = 1e9;
// A note line needs only its first few characters; the rest of an overlong
// line is skipped so a file without line ends cannot fill memory.
constexpr size_t kLongestLine = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view UpToBlank(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace

double SongNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  // Capping at every digit keeps the value finite however many digits follow.
  for (; i < text.size() && IsDigit(text[i]); ++i) value = std::min(kNumberLimit, value * 10 + (text[i] - '0'));
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    // Each digit weighs a tenth of the one before: 12.5 is 12 + 5 x 0.1.
    for (++i; i < text.size() && IsDigit(text[i]); ++i, scale /= 10) value += (text[i] - '0') * scale;
  }
  // The fraction is added after the cap and can lift the value past it again.
  value = std::min(value, kNumberLimit);
  return negative ? -value : value;
}

std::optional<SongLine> ParseSongLine(std::string_view line) {
  const std::string text = ToUpper(Trim(line));
  const std::string_view word = std::string_view(text).substr(0, std::min<size_t>(4, text.size()));
  // Only the first four characters are compared, so "TONE440 50" is a tone with the argument "440
  // 50".
  if (word != "TONE" && word != "WAIT") return std::nullopt;
  const std::string argument = TrimLeft(std::string_view(text).substr(4));
  SongLine parsed;
  parsed.tone = word == "TONE";
  if (!parsed.tone) {
    parsed.duration = SongNumber(UpToBlank(argument));
    parsed.duration_given = true;
    return parsed;
  }
  const size_t blank = argument.find(' ');
  parsed.frequency = SongNumber(std::string_view(argument).substr(0, blank));
  // The line was trimmed at the start, so a blank found here has text after it. That text counts
  // as a given duration even when it is no number: "TONE 440 x" lasts 0.
  if (blank == std::string::npos) return parsed;
  const std::string rest = TrimLeft(std::string_view(argument).substr(blank + 1));
  parsed.duration = SongNumber(UpToBlank(rest));
  parsed.duration_given = true;
  return parsed;
}

std::optional<Note> ParseNoteLine(std::string_view line, double previous_frequency) {
  const std::optional<SongLine> parsed = ParseSongLine(line);
  if (!parsed) return std::nullopt;
  if (!parsed->tone) return Note{0, parsed->duration};
  // The line's own frequency is dropped: "TONE 440" after a note of 330 gives 330 for 0.
  if (!parsed->duration_given) return Note{previous_frequency, 0};
  return Note{parsed->frequency, parsed->duration};
}

bool SongFile::open(const std::string& path) {
  close();
  in_.open(path, std::ios::binary);
  return in_.is_open();
}

void SongFile::close() {
  if (in_.is_open()) in_.close();
  // Clears the end-of-file or failure flags that reading or a failed open left on the stream.
  in_.clear();
}

bool SongFile::at_end() {
  return !in_.is_open() || in_.peek() == std::char_traits<char>::eof();
}

std::optional<std::string> SongFile::read_line() {
  if (at_end()) return std::nullopt;
  std::string line;
  for (int c = in_.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in_.get()) {
    // Characters past the limit are still read up to the line end, so the next call starts on a
    // new line.
    if (line.size() < kLongestLine) line += static_cast<char>(c);
  }
  // Trim removes only spaces, so a carriage return left here would stay in the argument.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<Note> SongFile::next_note(double previous_frequency) {
  while (std::optional<std::string> line = read_line()) {
    if (std::optional<Note> note = ParseNoteLine(*line, previous_frequency)) return note;
  }
  return std::nullopt;
}

}  // namespace yakka
