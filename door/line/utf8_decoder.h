// The caller's UTF-8 turned into the door's CP437, byte by byte, across as
// many reads as a character takes to arrive.
#pragma once

#include <cstdint>
#include <optional>

namespace yakka {

// Stands for every character that code page 437 cannot show, and for every
// broken sequence: one byte, so a cell of the screen stays one character.
inline constexpr uint8_t kReplacementChar = '?';

class Utf8Decoder {
 public:
  // The CP437 character that `byte` completes, if any. A sequence cut off by
  // a byte that cannot continue it gives one replacement character and the
  // byte starts afresh: feed() then gives the replacement and keeps the
  // byte, which `pending()` hands out next.
  std::optional<uint8_t> feed(uint8_t byte);
  // A character held back by a broken sequence, given once.
  std::optional<uint8_t> pending();
  // True while a sequence has started and not ended.
  bool in_sequence() const { return need_ > 0; }

 private:
  std::optional<uint8_t> start(uint8_t byte);
  std::optional<uint8_t> finish();

  char32_t code_ = 0;
  int need_ = 0;      // continuation bytes still to come
  int length_ = 0;    // bytes of the whole sequence
  std::optional<uint8_t> held_;
};

// The CP437 byte for `code` as input: ASCII printable and CP437's glyphs
// above 127; glyph positions that are control codes are not typed by
// pasting their pictures, so those become the replacement character.
uint8_t TypedCp437(char32_t code);

}  // namespace yakka
