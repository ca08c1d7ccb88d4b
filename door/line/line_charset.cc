/*
 * Translates between the door's CP437 and a UTF-8 caller. Typing takes one of two paths: plain
 * ASCII is handed out straight from the line below, while other characters go through the decoder
 * into ready_. Both paths must keep the order in which the bytes came.
 */
#include "door/line/line_charset.h"

#include <algorithm>
#include <cctype>

#include "common/screen/cp437.h"

namespace yakka {

std::optional<Charset> ParseCharset(std::string_view text) {
  std::string value;
  // The cast matters: tolower is undefined for a negative char.
  for (char c : text) value += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value == "cp437") return Charset::kCp437;
  if (value == "utf8" || value == "utf-8") return Charset::kUtf8;
  if (value == "utf8-input" || value == "utf-8-input") return Charset::kUtf8Input;
  if (value == "auto") return Charset::kAuto;
  return std::nullopt;
}

std::string Cp437ToUtf8Wire(std::string_view cp437) {
  std::string out;
  // A guess only: 0x82 (é) becomes two bytes, but a box-drawing glyph takes three.
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    if (static_cast<uint8_t>(c) < 0x80) out += c;
    else AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  }
  return out;
}

namespace {

size_t AsciiPrefix(std::string_view bytes) {
  size_t n = 0;
  while (n < bytes.size() && static_cast<uint8_t>(bytes[n]) < 0x80) ++n;
  return n;
}

}  // namespace

size_t Utf8Line::passing(std::string_view raw) const {
  // ASCII must not overtake a decoded character still to take, nor bypass a decoder that is in the
  // middle of a sequence.
  if (taken_ < ready_.size() || decoder_.in_sequence()) return 0;
  return AsciiPrefix(raw);
}

void Utf8Line::fill() {
  if (taken_ < ready_.size()) return;
  ready_.clear();
  taken_ = 0;
  if (std::optional<uint8_t> held = decoder_.pending()) {
    ready_ += static_cast<char>(*held);
    return;
  }
  const std::string_view raw = inner().waiting();
  size_t used = 0;
  // With C3 A9 61 waiting, the first two bytes give é and the loop stops at the "a", which stays
  // below to be passed on undecoded.
  while (used < raw.size() &&
         (ready_.empty() || decoder_.in_sequence() || static_cast<uint8_t>(raw[used]) >= 0x80)) {
    decode(static_cast<uint8_t>(raw[used++]));
  }
  inner().take(used);
  while (ready_.empty() && inner().has_received()) decode(inner().received());
}

void Utf8Line::decode(uint8_t byte) {
  if (std::optional<uint8_t> ch = decoder_.feed(byte)) {
    ready_ += static_cast<char>(*ch);
    // One byte can yield two characters, the one returned and one still held; they are kept in
    // that order.
    if (std::optional<uint8_t> held = decoder_.pending()) ready_ += static_cast<char>(*held);
  }
}

std::string_view Utf8Line::waiting() {
  passed_ = 0;
  if (taken_ >= ready_.size()) {
    const std::string_view raw = inner().waiting();
    if ((passed_ = passing(raw)) > 0) return raw.substr(0, passed_);
  }
  fill();
  return std::string_view(ready_).substr(taken_);
}

void Utf8Line::take(size_t count) {
  // What the last waiting() handed out: the layer's own, else from below.
  if (taken_ < ready_.size()) {
    taken_ = std::min(ready_.size(), taken_ + count);
  } else {
    // Limited to what waiting() showed; after has_received() or received() passed_ is 0, so
    // nothing is taken from below until waiting() is called again.
    inner().take(std::min(count, passed_));
  }
  passed_ = 0;
}

bool Utf8Line::has_received() {
  passed_ = 0;
  if (taken_ < ready_.size()) return true;
  // Answers without moving the ASCII into ready_, so waiting() can still hand it out as one span.
  if (passing(inner().waiting()) > 0) return true;
  fill();
  return taken_ < ready_.size();
}

uint8_t Utf8Line::received() {
  passed_ = 0;
  fill();
  if (taken_ >= ready_.size()) return 0;
  return static_cast<uint8_t>(ready_[taken_++]);
}

}  // namespace yakka
