// The caller's code table, a layer around the Line: inside, the door speaks
// CP437 one byte a cell; a UTF-8 caller gets every glyph as UTF-8 and what
// it types comes back as CP437. The telnet layer, if any, sits below, so
// IAC escaping and negotiation never see a half character.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/line/layered_line.h"
#include "door/line/utf8_decoder.h"

namespace yakka {

enum class Charset { kCp437, kUtf8, kAuto };

// YAKKA_CHARSET's value, any case; nullopt for an unknown one.
std::optional<Charset> ParseCharset(std::string_view text);

// UTF-8 of what the door sends: bytes below 128 (control codes and ANSI
// sequences among them) as they are, the rest as their glyphs.
std::string Cp437ToUtf8Wire(std::string_view cp437);

class Utf8Line : public LayeredLine {
 public:
  explicit Utf8Line(std::unique_ptr<Line> inner) : LayeredLine(std::move(inner)) {}

  void send(std::string_view bytes) override { inner().send(Cp437ToUtf8Wire(bytes)); }
  uint8_t received() override;
  bool has_received() override;
  std::string_view waiting() override;
  void take(size_t count) override;

 private:
  // Takes bytes from below until a whole character is there or none waits:
  // all the line below holds at once when it hands out a span.
  void fill();
  void decode(uint8_t byte);

  Utf8Decoder decoder_;
  std::string ready_;  // decoded, not yet taken
  size_t taken_ = 0;
};

}  // namespace yakka
