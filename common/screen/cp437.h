// Code page 437 <-> Unicode, for drawing on and reading from the sysop's
// UTF-8 terminal. Inside the programs every text stays in code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yakka {

// The glyph of a CP437 byte, control positions included (0x01 is a smiley).
char32_t Cp437ToUnicode(uint8_t ch);
// The CP437 byte showing `cp`, or 0 when code page 437 has no such glyph.
uint8_t UnicodeToCp437(char32_t cp);
// Appends the UTF-8 of `cp`, which is a glyph of the table (below U+10000).
void AppendUtf8(std::string& out, char32_t cp);
// UTF-8 of a CP437 text, glyph by glyph.
std::string Cp437ToUtf8(const std::string& text);
// A CP437 message for a plain terminal: each line (ended by CR LF, LF or the
// end) in UTF-8 followed by "\n"; empty for an empty text.
std::string Cp437MessageToUtf8(std::string_view text);

}  // namespace yakka
