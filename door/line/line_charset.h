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

// kUtf8Input: the door sends CP437 (a host turns it into UTF-8 for the
// caller) and reads what the caller types as UTF-8.
enum class Charset { kCp437, kUtf8, kUtf8Input, kAuto };

// YAKKA_CHARSET's value, any case: cp437, utf8 (utf-8), utf8-input, auto;
// nullopt for an unknown one.
std::optional<Charset> ParseCharset(std::string_view text);

// UTF-8 of what the door sends: bytes below 128 (control codes and ANSI
// sequences among them) as they are, the rest as their glyphs.
std::string Cp437ToUtf8Wire(std::string_view cp437);

class Utf8Line : public LayeredLine {
 public:
  // `glyphs_out` false: what the door sends goes as it is (CP437).
  explicit Utf8Line(std::unique_ptr<Line> inner, bool glyphs_out = true)
      : LayeredLine(std::move(inner)), glyphs_out_(glyphs_out) {}

  void send(std::string_view bytes) override {
    if (glyphs_out_) inner().send(Cp437ToUtf8Wire(bytes));
    else inner().send(bytes);
  }
  uint8_t received() override;
  bool has_received() override;
  // What this layer holds, else what the line below can give at once.
  bool ready() override { return taken_ < ready_.size() || inner().ready(); }
  bool holds_cr() override { return taken_ >= ready_.size() && inner().holds_cr(); }
  // ASCII from below is handed out as the line below holds it; decoded
  // characters from a buffer of the layer's own.
  std::string_view waiting() override;
  void take(size_t count) override;

 private:
  // How many of `raw`, from below, pass as they are: ASCII, with no
  // character under way and none decoded still to take.
  size_t passing(std::string_view raw) const;
  // Decodes bytes from below until a whole character is there or none
  // waits; of a span, up to the next ASCII byte after one.
  void fill();
  void decode(uint8_t byte);

  bool glyphs_out_;
  Utf8Decoder decoder_;
  std::string ready_;  // decoded, not yet taken
  size_t taken_ = 0;
  size_t passed_ = 0;  // bytes the last waiting() handed out from below
};

}  // namespace yakka
