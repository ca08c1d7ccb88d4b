/*
 * Translates between the door's CP437 and a caller's UTF-8. What is received passes through
 * decoder_ into ready_, and received() and take() move taken_ along it; fill() fetches more only
 * when all of it is taken.
 */
#include "door/line/line_charset.h"

#include <algorithm>
#include <cctype>

#include "common/screen/cp437.h"

namespace yakka {

std::optional<Charset> ParseCharset(std::string_view text) {
  std::string value;
  // The cast matters: std::tolower() is undefined for a negative char.
  for (char c : text) value += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value == "cp437") return Charset::kCp437;
  if (value == "utf8" || value == "utf-8") return Charset::kUtf8;
  if (value == "auto") return Charset::kAuto;
  return std::nullopt;
}

std::string Cp437ToUtf8Wire(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    if (static_cast<uint8_t>(c) < 0x80) out += c;
    else out += Cp437ToUtf8(std::string(1, c));
  }
  return out;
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
  // The span is valid only until the next call on the line below, so it is decoded before take().
  for (char c : raw) decode(static_cast<uint8_t>(c));
  inner().take(raw.size());
  while (ready_.empty() && inner().has_received()) decode(inner().received());
}

void Utf8Line::decode(uint8_t byte) {
  if (std::optional<uint8_t> ch = decoder_.feed(byte)) {
    ready_ += static_cast<char>(*ch);
    // One byte can yield two characters: C3 followed by A gives a ? for the cut sequence, then the
    // A itself.
    if (std::optional<uint8_t> held = decoder_.pending()) ready_ += static_cast<char>(*held);
  }
}

std::string_view Utf8Line::waiting() {
  fill();
  return std::string_view(ready_).substr(taken_);
}

void Utf8Line::take(size_t count) { taken_ = std::min(ready_.size(), taken_ + count); }

bool Utf8Line::has_received() {
  fill();
  return taken_ < ready_.size();
}

uint8_t Utf8Line::received() {
  fill();
  if (taken_ >= ready_.size()) return 0;
  return static_cast<uint8_t>(ready_[taken_++]);
}

}  // namespace yakka
