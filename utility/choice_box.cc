/*
 * Draws a framed message above a row of boxed buttons and lets the keyboard move a highlight until
 * a button is taken or the box is left. ChoiceBox first builds one list of centred lines from both
 * texts; its length and its widest line give the window's size. It then notes each button's screen
 * column, because the key loop repaints single buttons by cutting them out of the same three row
 * strings. The screen is saved before the first drawing and restored after the loop.
 */
#include "utility/choice_box.h"

#include <algorithm>

#include "utility/box_chars.h"
#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

constexpr Colour kBox{15, 7}, kBoxMono{7, 0};
constexpr Colour kHighlight{31, 7}, kHighlightMono{31, 0};
constexpr int kOuterStyle = 16;
// Message lines, the two blank lines and the three button lines together.
constexpr int kMaxLines = 24;

struct Button {
  std::string label;
  int column = 0;  // of its left corner
  char hotkey = 0;
};

}  // namespace

int ChoiceBox(ScreenServices& ui, int x, int y, std::string_view message, int highlighted,
              std::string_view buttons_text, bool explode) {
  std::vector<std::string> message_lines = SplitBars(message);
  if (static_cast<int>(message_lines.size()) > kMaxLines - 5) message_lines.resize(kMaxLines - 5);
  std::vector<Button> buttons;
  std::string top, middle, bottom;
  for (const std::string& label : SplitBars(buttons_text)) {
    Button button{label};
    std::string rest = TrimLeft(label);
    // The first letter after leading blanks jumps to the button; a blank label gets 0, which no
    // key matches.
    button.hotkey = rest.empty() ? 0 : UpperChar(rest[0]);
    buttons.push_back(button);
    top += box::kTopLeft + std::string(label.size(), box::kHorizontal) + box::kTopRight;
    middle += box::kVertical + label + box::kVertical;
    bottom += box::kBottomLeft + std::string(label.size(), box::kHorizontal) + box::kBottomRight;
  }

  std::vector<std::string> lines{""};
  lines.insert(lines.end(), message_lines.begin(), message_lines.end());
  lines.push_back("");
  lines.push_back(top);
  lines.push_back(middle);
  lines.push_back(bottom);
  int n = static_cast<int>(lines.size());
  int m = n - 5;
  int w = 0;
  for (const std::string& line : lines) w = std::max(w, static_cast<int>(line.size()));
  w += 2;

  ui.save_screen();
  Colour colour = ui.pick(kBox, kBoxMono);
  ui.framed_window(x, y, w, n, kOuterStyle, explode, colour);
  // The inner frame's top and bottom edges fall on the two blank lines, its sides in the two
  // columns added to w. One message line gives n = 6 and m = 1: the message stands on row y + 2,
  // the buttons on y + 4 to y + 6.
  ui.framed_window(x + 1, y + 1, w - 2, m, 1, false, colour);
  for (int i = 1; i <= n; ++i) {
    const std::string& line = lines[static_cast<size_t>(i - 1)];
    if (line.empty()) continue;
    ui.write_at(line, y + i, x + (w - static_cast<int>(line.size())) / 2 + 1, colour);
  }
  // For "Yes|No" under a shorter message, top is 9 long and w is 11, so the buttons start at x + 2
  // and x + 7.
  int column = x + (w - static_cast<int>(top.size())) / 2 + 1;
  for (Button& button : buttons) {
    button.column = column;
    column += static_cast<int>(button.label.size()) + 2;
  }

  int count = static_cast<int>(buttons.size());
  auto paint = [&](int b, Colour c) {
    const Button& button = buttons[static_cast<size_t>(b - 1)];
    size_t start = static_cast<size_t>(button.column - buttons.front().column);
    size_t len = button.label.size() + 2;
    ui.write_at(top.substr(start, len), y + m + 3, button.column, c);
    ui.write_at(middle.substr(start, len), y + m + 4, button.column, c);
    ui.write_at(bottom.substr(start, len), y + m + 5, button.column, c);
  };

  int current = (highlighted < 1 || highlighted > count) ? 1 : highlighted;
  int drawn = 0;
  int result = 0;
  for (;;) {
    if (current < 1) current = count;
    if (current > count) current = 1;
    // A key that moves nothing leaves current equal to drawn, and nothing is repainted.
    if (current != drawn) {
      if (drawn != 0) paint(drawn, colour);
      paint(current, ui.pick(kHighlight, kHighlightMono));
      drawn = current;
    }
    Key key = ui.wait_key();
    if (IsChar(key, keys::kEnter) || IsChar(key, keys::kSpace)) {
      result = current;
      break;
    }
    if (IsChar(key, keys::kEscape)) break;
    if (IsChar(key, keys::kBackspace) || IsScan(key, scan::kShiftTab) || IsScan(key, scan::kLeft)) {
      --current;
    } else if (IsChar(key, keys::kTab) || IsScan(key, scan::kRight)) {
      ++current;
    } else if (IsScan(key, scan::kHome)) {
      current = 1;
    } else if (IsScan(key, scan::kEnd)) {
      current = count;
    } else if (!key.extended()) {
      char letter = UpperChar(static_cast<char>(key.ch));
      // A letter only moves the highlight, to the first button that has it; Enter or Space must
      // still confirm.
      auto hit = std::find_if(buttons.begin(), buttons.end(),
                              [&](const Button& b) { return b.hotkey != 0 && b.hotkey == letter; });
      if (hit == buttons.end()) ui.error_beep();
      else current = static_cast<int>(hit - buttons.begin()) + 1;
    } else {
      ui.error_beep();
    }
  }
  ui.restore_screen();
  return result;
}

}  // namespace yakka::cfg
