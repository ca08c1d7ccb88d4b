// A text file read line by line a piece at a time, so a view of a huge log
// shows its first page at once and never holds the whole file. Lines end
// as everywhere in the door: CR LF, LF or CR; a CP/M end-of-file byte (26)
// ends the text, and a last line without a line end counts.
#pragma once

#include <cstdint>
#include <string>

#include "common/files/files.h"

namespace yakka {

class TextLines {
 public:
  // A line longer than this (a binary file, a device without line ends)
  // comes in parts of this length, the longest text the PC's BASIC held.
  static constexpr size_t kMaxLine = 32767;
  static constexpr size_t kChunk = 16384;

  TextLines(const Files& files, std::string name) : files_(files), name_(std::move(name)) {}

  // The next line without its line end; false at the end of the text.
  // `whole` (when given) is false for a part of a line longer than
  // kMaxLine that has more to come.
  bool next(std::string& line, bool* whole = nullptr);

 private:
  // More of the file into the buffer; false at its end.
  bool fill();

  const Files& files_;
  std::string name_;
  std::string buffer_;
  size_t at_ = 0;       // the next unread byte of buffer_
  int64_t offset_ = 0;  // the file offset after buffer_
  bool file_ended_ = false;
  bool text_ended_ = false;
};

}  // namespace yakka
