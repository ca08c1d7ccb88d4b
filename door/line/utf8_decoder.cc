#include "door/line/utf8_decoder.h"

#include "common/screen/cp437.h"

namespace yakka {

uint8_t TypedCp437(char32_t code) {
  if (code < 0x80) return static_cast<uint8_t>(code);
  const uint8_t ch = UnicodeToCp437(code);
  if (ch < 0x80) return kReplacementChar;  // none, or a control position
  return ch;
}

std::optional<uint8_t> Utf8Decoder::feed(uint8_t byte) {
  if (need_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_ = (code_ << 6) | (byte & 0x3F);
      return --need_ == 0 ? finish() : std::nullopt;
    }
    // The sequence broke off: one replacement for it, the byte starts anew.
    need_ = 0;
    held_ = start(byte);
    return kReplacementChar;
  }
  return start(byte);
}

std::optional<uint8_t> Utf8Decoder::pending() {
  std::optional<uint8_t> held = held_;
  held_.reset();
  return held;
}

std::optional<uint8_t> Utf8Decoder::start(uint8_t byte) {
  if (byte < 0x80) return byte;
  if ((byte & 0xE0) == 0xC0) {
    code_ = byte & 0x1F;
    need_ = length_ = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    code_ = byte & 0x0F;
    need_ = length_ = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    code_ = byte & 0x07;
    need_ = length_ = 3;
  } else {
    return kReplacementChar;  // a stray continuation byte or no UTF-8 at all
  }
  return std::nullopt;
}

std::optional<uint8_t> Utf8Decoder::finish() {
  // Overlong forms, surrogates and codes past U+10FFFF are not characters.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (code_ < kSmallest[length_] || (code_ >= 0xD800 && code_ <= 0xDFFF) || code_ > 0x10FFFF)
    return kReplacementChar;
  return TypedCp437(code_);
}

}  // namespace yakka
