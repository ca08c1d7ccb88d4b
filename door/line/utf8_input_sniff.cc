#include "door/line/utf8_input_sniff.h"

#include <algorithm>

namespace yakka {

namespace {

// The length of the character `lead` begins; 0 for a byte that begins none.
size_t SequenceLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow `held` in a well-formed character (no overlong
// form, no surrogate, nothing past U+10FFFF).
bool Continues(const std::string& held, uint8_t byte) {
  if (byte < 0x80 || byte > 0xBF) return false;
  if (held.size() != 1) return true;
  switch (static_cast<uint8_t>(held[0])) {
    case 0xE0: return byte >= 0xA0;
    case 0xED: return byte <= 0x9F;
    case 0xF0: return byte >= 0x90;
    case 0xF4: return byte <= 0x8F;
    default: return true;
  }
}

}  // namespace

void Utf8InputSniffLine::decode(uint8_t byte) {
  if (std::optional<uint8_t> ch = decoder_.feed(byte)) ready_ += static_cast<char>(*ch);
  if (std::optional<uint8_t> held = decoder_.pending()) ready_ += static_cast<char>(*held);
}

void Utf8InputSniffLine::accept(uint8_t byte) {
  if (utf8_) {
    decode(byte);
    return;
  }
  if (!held_.empty()) {
    if (Continues(held_, byte)) {
      held_ += static_cast<char>(byte);
      if (held_.size() < SequenceLength(static_cast<uint8_t>(held_[0]))) return;
      // A whole character: the caller's terminal speaks UTF-8.
      utf8_ = true;
      for (char c : held_) decode(static_cast<uint8_t>(c));
      held_.clear();
      return;
    }
    // Not a character after all: CP437 as typed.
    ready_ += held_;
    held_.clear();
  }
  if (SequenceLength(byte) > 0) held_ = static_cast<char>(byte);
  else ready_ += static_cast<char>(byte);
}

void Utf8InputSniffLine::fill() {
  if (taken_ < ready_.size()) return;
  ready_.clear();
  taken_ = 0;
  // All the line below holds at once, then byte by byte until a character
  // is there or none waits.
  const std::string_view raw = inner().waiting();
  for (char c : raw) accept(static_cast<uint8_t>(c));
  inner().take(raw.size());
  while (ready_.empty() && inner().has_received()) accept(inner().received());
}

std::string_view Utf8InputSniffLine::waiting() {
  fill();
  return std::string_view(ready_).substr(taken_);
}

void Utf8InputSniffLine::take(size_t count) { taken_ = std::min(ready_.size(), taken_ + count); }

bool Utf8InputSniffLine::has_received() {
  fill();
  return taken_ < ready_.size();
}

uint8_t Utf8InputSniffLine::received() {
  fill();
  if (taken_ >= ready_.size()) return 0;
  return static_cast<uint8_t>(ready_[taken_++]);
}

}  // namespace yakka
