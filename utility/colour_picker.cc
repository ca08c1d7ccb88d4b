#include "utility/colour_picker.h"

#include "common/keyboard/key.h"

#include "utility/box_chars.h"
#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

// Rounded to an integer and brought into the grid; the wrap below then
// keeps every later move inside it.
int GridNumber(std::string_view text, int count) {
  double n = RoundHalfEven(LeadingNumber(text));
  if (n < 0 || n >= count) return n < 0 ? count - 1 : 0;
  return static_cast<int>(n);
}

}  // namespace

std::string ColourPicker(ScreenServices& ui, std::string_view current) {
  size_t comma = current.find(',');
  int fg = GridNumber(current.substr(0, comma), 16);
  int bg = comma == std::string_view::npos ? 0 : GridNumber(current.substr(comma + 1), 8);

  ui.save_screen();
  ui.framed_window(10, 5, 8, 16, 1, true, Colour{7, 0});
  const std::string square(1, box::kSquare);
  for (int b = 0; b < 8; ++b)
    for (int f = 0; f < 16; ++f) ui.write_at(square, f + 6, b + 11, Colour{f, b});

  std::string result;
  for (;;) {
    if (fg < 0) fg = 15;
    if (fg > 15) fg = 0;
    if (bg < 0) bg = 7;
    if (bg > 7) bg = 0;
    ui.write_at(square, fg + 6, bg + 11, Colour{31, bg});
    // The last character of a key: an arrow's scan code, so H, P, K and M
    // move the mark as well.
    uint8_t code;
    for (;;) {
      Key key = ui.wait_key();
      code = key.extended() ? key.scan : key.ch;
      if (code == scan::kUp || code == scan::kDown || code == scan::kLeft || code == scan::kRight ||
          code == keys::kEnter || code == keys::kEscape) break;
    }
    ui.write_at(square, fg + 6, bg + 11, Colour{fg, bg});
    if (code == keys::kEnter) {
      result = std::to_string(fg) + "," + std::to_string(bg);
      break;
    }
    if (code == keys::kEscape) break;
    if (code == scan::kUp) --fg;
    if (code == scan::kDown) ++fg;
    if (code == scan::kLeft) --bg;
    if (code == scan::kRight) ++bg;
    // Keys piling up (an arrow held down) end the picker without a choice.
    if (ui.poll_key()) break;
  }
  ui.restore_screen();
  return result;
}

}  // namespace yakka::cfg
