/*
 * Splits the text into lines, fits a frame to the longest one and paints each line padded to the
 * full inner width. The cut to 24 lines comes before any measuring, so width, height and the row
 * loop agree.
 */
#include "utility/message_window.h"

#include <algorithm>

#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

constexpr Colour kTitle{15, 2}, kNotice{15, 6}, kMono{7, 0};
constexpr int kMaxLines = 24;

}  // namespace

void MessageWindow(ScreenServices& ui, std::string_view text, MessageStyle style) {
  std::vector<std::string> lines = SplitBars(text);
  if (static_cast<int>(lines.size()) > kMaxLines) lines.resize(kMaxLines);
  int w = 1;
  for (const std::string& line : lines) w = std::max(w, static_cast<int>(line.size()));
  int n = static_cast<int>(lines.size());
  // Inner columns start at x + 1: a width of 10 gives x = 35 and columns 36 to 45.
  int x = static_cast<int>(RoundHalfEven((80 - w) / 2.0));
  int y = static_cast<int>(RoundHalfEven((25 - n) / 2.0 - 1));
  Colour colour = ui.pick(style == MessageStyle::kTitle ? kTitle : kNotice, kMono);
  ui.framed_window(x, y, w, n, 4, true, colour);
  for (int i = 1; i <= n; ++i) {
    const std::string& line = lines[static_cast<size_t>(i - 1)];
    std::string shown(static_cast<size_t>((w - static_cast<int>(line.size())) / 2), ' ');
    shown += line;
    shown.resize(static_cast<size_t>(w), ' ');
    ui.write_at(shown, y + i, x + 1, colour);
  }
}

}  // namespace yakka::cfg
