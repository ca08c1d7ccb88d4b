#include "door/line/utf8_input_sniff.h"

#include <algorithm>
#include <utility>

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

bool PlainLetter(uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

// CP437's accented letters (Ç to Ü, á to Ñ): a box character before one of
// them and a plain letter after it is a CP437 word too.
bool Cp437AccentedLetter(uint8_t byte) { return (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5); }

// The letters people type with accents or in other alphabets: Latin-1's
// and Latin Extended-A's, Greek's and Cyrillic's. The rest of what two
// bytes can hold (combining marks, symbols, rarer scripts) is mostly what
// CP437 box pairs look like.
bool TwoByteLetter(std::string_view sequence) {
  const char32_t code = static_cast<char32_t>((static_cast<uint8_t>(sequence[0]) & 0x1F) << 6 |
                                              (static_cast<uint8_t>(sequence[1]) & 0x3F));
  if (code >= 0xC0 && code <= 0x17F) return code != 0xD7 && code != 0xF7;
  if (code >= 0x386 && code <= 0x3CE) return code != 0x387;
  return code >= 0x400 && code <= 0x45F;
}

}  // namespace

void Utf8InputSniffLine::decode(uint8_t byte) {
  if (std::optional<uint8_t> ch = decoder_.feed(byte)) ready_ += static_cast<char>(*ch);
  if (std::optional<uint8_t> held = decoder_.pending()) ready_ += static_cast<char>(*held);
}

void Utf8InputSniffLine::pass_as_typed(std::string_view bytes) {
  if (bytes.empty()) return;
  ready_ += bytes;
  after_letter_ = PlainLetter(static_cast<uint8_t>(bytes.back()));
}

void Utf8InputSniffLine::switch_to_utf8(std::string_view bytes) {
  utf8_ = true;
  for (char c : waiting_) decode(static_cast<uint8_t>(c));
  waiting_.clear();
  for (char c : bytes) decode(static_cast<uint8_t>(c));
}

void Utf8InputSniffLine::judge(std::string sequence) {
  if (sequence.size() > 2) return switch_to_utf8(sequence);
  if (!TwoByteLetter(sequence)) {
    pass_as_typed(waiting_);
    waiting_.clear();
    return pass_as_typed(sequence);
  }
  if (!waiting_.empty() || after_letter_) return switch_to_utf8(sequence);
  waiting_ = std::move(sequence);
}

void Utf8InputSniffLine::accept_cp437(uint8_t byte) {
  if (!held_.empty()) {
    if (Continues(held_, byte)) {
      held_ += static_cast<char>(byte);
      if (held_.size() == SequenceLength(static_cast<uint8_t>(held_[0]))) judge(std::exchange(held_, {}));
      return;
    }
    // Not a character after all: CP437 as typed.
    pass_as_typed(waiting_);
    waiting_.clear();
    pass_as_typed(std::exchange(held_, {}));
  }
  if (!waiting_.empty()) {
    if (PlainLetter(byte) && !Cp437AccentedLetter(static_cast<uint8_t>(waiting_[1]))) {
      switch_to_utf8(std::string(1, static_cast<char>(byte)));
      return;
    }
    // Another character may yet tell; anything else says CP437.
    if (SequenceLength(byte) == 0) {
      pass_as_typed(waiting_);
      waiting_.clear();
    }
  }
  if (SequenceLength(byte) > 0) held_ = static_cast<char>(byte);
  else pass_as_typed(std::string(1, static_cast<char>(byte)));
}

void Utf8InputSniffLine::accept_utf8(uint8_t byte) {
  if (!held_.empty()) {
    if (Continues(held_, byte)) {
      held_ += static_cast<char>(byte);
      if (held_.size() == SequenceLength(static_cast<uint8_t>(held_[0]))) {
        for (char c : held_) decode(static_cast<uint8_t>(c));
        held_.clear();
      }
      return;
    }
  } else if (byte < 0x80 || SequenceLength(byte) > 0) {
    if (byte < 0x80) decode(byte);
    else held_ = static_cast<char>(byte);
    return;
  }
  // No UTF-8 terminal sends this: the caller's bytes are CP437 after all,
  // this one and those held with it.
  utf8_ = false;
  pass_as_typed(std::exchange(held_, {}));
  accept_cp437(byte);
}

void Utf8InputSniffLine::accept(uint8_t byte) {
  if (utf8_) accept_utf8(byte);
  else accept_cp437(byte);
}

bool Utf8InputSniffLine::passes(uint8_t byte) const { return utf8_ ? byte < 0x80 : SequenceLength(byte) == 0; }

size_t Utf8InputSniffLine::passing(std::string_view raw) const {
  if (taken_ < ready_.size() || !idle()) return 0;
  size_t n = 0;
  while (n < raw.size() && passes(static_cast<uint8_t>(raw[n]))) ++n;
  return n;
}

void Utf8InputSniffLine::fill() {
  if (taken_ < ready_.size()) return;
  ready_.clear();
  taken_ = 0;
  // What the line below holds at once, then byte by byte until a character
  // is there or none waits.
  const std::string_view raw = inner().waiting();
  size_t used = 0;
  while (used < raw.size() && (ready_.empty() || !idle() || !passes(static_cast<uint8_t>(raw[used])))) {
    accept(static_cast<uint8_t>(raw[used++]));
  }
  inner().take(used);
  while (ready_.empty() && inner().has_received()) accept(inner().received());
}

std::string_view Utf8InputSniffLine::waiting() {
  passed_ = {};
  if (taken_ >= ready_.size()) {
    const std::string_view raw = inner().waiting();
    if (const size_t n = passing(raw)) return passed_ = raw.substr(0, n);
  }
  fill();
  return std::string_view(ready_).substr(taken_);
}

void Utf8InputSniffLine::take(size_t count) {
  // What the last waiting() handed out: the layer's own, else from below.
  if (taken_ < ready_.size()) {
    taken_ = std::min(ready_.size(), taken_ + count);
    return;
  }
  const std::string_view passed = std::exchange(passed_, {});
  count = std::min(count, passed.size());
  if (count == 0) return;
  // As pass_as_typed() would have seen them.
  if (!utf8_) after_letter_ = PlainLetter(static_cast<uint8_t>(passed[count - 1]));
  inner().take(count);
}

bool Utf8InputSniffLine::has_received() {
  passed_ = {};
  if (taken_ < ready_.size() || passing(inner().waiting()) > 0) return true;
  fill();
  return taken_ < ready_.size();
}

uint8_t Utf8InputSniffLine::received() {
  passed_ = {};
  fill();
  if (taken_ >= ready_.size()) return 0;
  return static_cast<uint8_t>(ready_[taken_++]);
}

}  // namespace yakka
