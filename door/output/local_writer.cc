#include "door/output/local_writer.h"

#include <algorithm>
#include <string>

namespace yakka {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";

// The PC shows 255 (a non-breaking space) as a blank.
void WriteRaw(Console& console, std::string_view text) {
  if (text.find('\xff') == std::string_view::npos) {
    console.write(text);
    return;
  }
  std::string copy(text);
  std::replace(copy.begin(), copy.end(), '\xff', ' ');
  console.write(copy);
}

// Nothing to clear, end or replace: the text goes to the console as it is.
// One scan, for every echoed character.
bool Plain(std::string_view text) {
  for (char c : text) {
    if (c == '\f' || c == '\r' || c == '\x1b' || c == '\xff') return false;
  }
  return true;
}

// The text area scrolls by itself: the console's own line feed would scroll
// the whole screen and take the status bar along.
void EndLine(Console& console, int noted_row) {
  CellBuffer& screen = console.screen();
  // A piece that wrapped or moved down onto row 24 ends there too, so a line
  // end never puts the cursor on the status bar's row.
  if (std::max(noted_row, screen.cursor_row()) >= kTextAreaRows) {
    screen.scroll_up(1, 1, kTextAreaRows, kScreenCols, 1, screen.at(1, 1).attr);
    screen.set_cursor(kTextAreaRows, 1);
  } else {
    console.write("\r\n");
  }
}

void WriteLines(Console& console, std::string_view text) {
  size_t cr;
  while ((cr = text.find('\r')) != std::string_view::npos) {
    const int noted_row = console.screen().cursor_row();
    WriteRaw(console, text.substr(0, cr));
    // A sequence a caller never finished ends with the line, so the next
    // line is drawn whatever came before.
    console.ansi().end_sequence();
    EndLine(console, noted_row);
    text.remove_prefix(cr + 1);
    while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
  WriteRaw(console, text);
}

// Splits at every `separator`, clearing the text area in its place.
template <typename WritePart>
void SplitAtClears(Console& console, std::string_view text, std::string_view separator,
                   WritePart write_part) {
  size_t at;
  while ((at = text.find(separator)) != std::string_view::npos) {
    write_part(text.substr(0, at));
    ClearTextArea(console);
    text.remove_prefix(at + separator.size());
  }
  write_part(text);
}

}  // namespace

void ClearTextArea(Console& console) {
  CellBuffer& screen = console.screen();
  screen.fill(1, 1, kTextAreaRows, kScreenCols, ' ', console.ansi().attr());
  screen.set_cursor(1, 1);
}

void LocalWrite(Console& console, std::string_view text) {
  // Cursor moves in the text (a caller's among them) stop above the status
  // bar, so nothing but the bar is ever drawn on its row.
  AnsiInterpreter& ansi = console.ansi();
  const int last_row = ansi.last_row();
  ansi.set_last_row(kTextAreaRows);
  if (Plain(text)) {
    console.write(text);
    ansi.set_last_row(last_row);
    return;
  }
  SplitAtClears(console, text, "\f", [&](std::string_view part) {
    SplitAtClears(console, part, kClearScreen,
                  [&](std::string_view piece) { WriteLines(console, piece); });
  });
  ansi.set_last_row(last_row);
}

}  // namespace yakka
