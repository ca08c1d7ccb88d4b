// Code page 437 line-drawing characters the utility writes directly.
#pragma once

namespace yakka::cfg::box {

// Names single code page 437 bytes, so frames can be built by plain string concatenation where one
// byte fills one screen column and size() is the width.
constexpr char kHorizontal = '\xC4';        // ─ 196
constexpr char kVertical = '\xB3';          // │ 179
constexpr char kTopLeft = '\xDA';           // ┌ 218
constexpr char kTopRight = '\xBF';          // ┐ 191
constexpr char kBottomLeft = '\xC0';        // └ 192
constexpr char kBottomRight = '\xD9';       // ┘ 217
constexpr char kTeeDown = '\xC2';           // ┬ 194
constexpr char kTeeRight = '\xC3';          // ├ 195
constexpr char kTeeLeft = '\xB4';           // ┤ 180
constexpr char kDoubleHorizontal = '\xCD';  // ═ 205
constexpr char kDoubleTeeRight = '\xC6';    // ╞ 198
constexpr char kDoubleTeeLeft = '\xB5';     // ╡ 181
constexpr char kShade = '\xB1';             // ▒ 177
constexpr char kSquare = '\xFE';            // ■ 254
// Codes 24 and 25 lie in the ASCII control range, so they are arrows only where bytes are drawn as
// glyphs.
constexpr char kArrowUp = '\x18';           // ↑ 24
constexpr char kArrowDown = '\x19';         // ↓ 25

}  // namespace yakka::cfg::box
