/*
 * Checks the glyph table in both directions, then the UTF-8 built from it for texts and for
 * messages split into lines.
 */
#include "common/screen/cp437.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  // Byte 0 is left out: it shows a blank just as the space does, and 0 is also the answer for a
  // character without a glyph.
  for (int ch = 1; ch < 256; ++ch)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(ch))), ch) << ch;
}

TEST(Cp437, ControlPositionsAreGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x0D), U'\u266A');
  EXPECT_EQ(Cp437ToUnicode(0x1B), U'\u2190');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');
}

TEST(Cp437, Utf8OfBoxDrawingAndAccents) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB \x82t\x82"), "╔═╗ été");
  EXPECT_EQ(Cp437ToUtf8(std::string("\x00\x03", 2)), " ♥");
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), 0);  // no glyph for it
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
}

TEST(Cp437, MessageLinesEndInNewline) {
  EXPECT_EQ(Cp437MessageToUtf8(""), "");
  EXPECT_EQ(Cp437MessageToUtf8("Carrier lost"), "Carrier lost\n");
  // A line end at the very end closes the last line and does not add an empty one.
  EXPECT_EQ(Cp437MessageToUtf8("one\r\ntwo\r\n"), "one\ntwo\n");
  EXPECT_EQ(Cp437MessageToUtf8("\xB3x\n"), "│x\n");
}

}  // namespace
}  // namespace yakka
