#include "door/output/local_writer.h"

#include <algorithm>
#include <array>

#include "common/byte_scan.h"
#include "door/output/ansi_sequences.h"

namespace yakka {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";

// What the local screen does with a byte of the text.
enum class Kind : uint8_t {
  kText,      // drawn as a character
  kSequence,  // ESC or a control the ANSI interpreter carries out
  kClear,     // a form feed clears the text area
  kBlank,     // 255, the PC's non-breaking space, shows as a blank
  kLineEnd,   // a carriage return ends the line
};

std::array<Kind, 256> KindTable() {
  std::array<Kind, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) {
    const auto byte = static_cast<uint8_t>(b);
    table[b] = byte == '\f'               ? Kind::kClear
               : byte == 0xFF             ? Kind::kBlank
               : byte == '\r'             ? Kind::kLineEnd
               : AnsiParser::Prints(byte) ? Kind::kText
                                          : Kind::kSequence;
  }
  return table;
}

// Built before main; AnsiParser builds its own tables on first use.
const std::array<Kind, 256> kKinds = KindTable();

// Where the text run from `from` ends. Bytes 32 to 254 are all text, so
// eight of them are looked at at once; the table decides the rest.
size_t TextEnd(std::string_view text, size_t from) {
  size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t word = byte_scan::Load(text.data() + i);
    if ((byte_scan::Below(word, 0x20) | byte_scan::Equal(word, 0xFF)) != 0) break;
  }
  while (i < text.size() && kKinds[static_cast<uint8_t>(text[i])] == Kind::kText) ++i;
  return i;
}

// One text onto the local screen. The door's own text goes onto the cells
// directly, at the cursor in the current colour, and so do the colour
// sequences the door makes itself; whatever else arrives as ANSI (a display
// file's, a caller's) is the interpreter's. Form feeds, ESC[2J, line ends
// and 255 are the text area's own, wherever they stand.
class LocalText {
 public:
  explicit LocalText(Console& console)
      : console_(console), ansi_(console.ansi()), screen_(console.screen()), noted_row_(screen_.cursor_row()) {}

  void write(std::string_view text) {
    size_t i = 0;
    size_t segment_end = 0;  // no byte of the text area's own before it (while i is below it)
    while (i < text.size()) {
      const Kind kind = kKinds[static_cast<uint8_t>(text[i])];
      if (kind == Kind::kText && ansi_.in_text()) {
        const size_t end = TextEnd(text, i + 1);
        ansi_.print(text.substr(i, end - i));
        i = end;
        continue;
      }
      switch (kind) {
        case Kind::kClear:
          clear();
          ++i;
          break;
        case Kind::kBlank:
          ansi_.write(" ");
          ++i;
          break;
        case Kind::kLineEnd:
          // A sequence a caller never finished ends with the line, so the
          // next line is drawn whatever came before.
          ansi_.end_sequence();
          end_line();
          ++i;
          while (i < text.size() && text[i] == '\n') ++i;
          noted_row_ = screen_.cursor_row();
          break;
        case Kind::kText:
        case Kind::kSequence: {
          const std::string_view rest = text.substr(i);
          if (rest.starts_with(kClearScreen)) {
            clear();
            i += kClearScreen.size();
            break;
          }
          if (ansi_.in_text()) {
            if (const std::optional<ColourSequenceRead> colour = ReadColourSequence(rest)) {
              ansi_.set_attr(colour->attr);
              i += colour->length;
              break;
            }
          }
          // The interpreter never reads past the text area's own bytes.
          if (segment_end <= i) segment_end = SegmentEnd(text, i + 1);
          i += ansi_.write_sequence(text.substr(i, segment_end - i));
          break;
        }
      }
    }
  }

 private:
  // The first byte from `from` on that the text area handles itself.
  static size_t SegmentEnd(std::string_view text, size_t from) {
    for (size_t j = from; j < text.size(); ++j) {
      const Kind kind = kKinds[static_cast<uint8_t>(text[j])];
      if (kind == Kind::kClear || kind == Kind::kBlank || kind == Kind::kLineEnd) return j;
      if (kind == Kind::kSequence && text.substr(j).starts_with(kClearScreen)) return j;
    }
    return text.size();
  }

  void clear() {
    ClearTextArea(console_);
    noted_row_ = screen_.cursor_row();
  }

  // The text area scrolls by itself: the console's own line feed would
  // scroll the whole screen and take the status bar along.
  void end_line() {
    // A piece that wrapped or moved down onto row 24 ends there too, so a
    // line end never puts the cursor on the status bar's row.
    if (std::max(noted_row_, screen_.cursor_row()) >= kTextAreaRows) {
      screen_.scroll_up(1, 1, kTextAreaRows, kScreenCols, 1, screen_.at(1, 1).attr);
      screen_.set_cursor(kTextAreaRows, 1);
    } else {
      // CR LF as the interpreter takes them above its last row.
      screen_.set_cursor(screen_.cursor_row() + 1, 1);
    }
  }

  Console& console_;
  AnsiInterpreter& ansi_;
  CellBuffer& screen_;
  int noted_row_;  // the cursor's row where the line began
};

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
  LocalText(console).write(text);
  ansi.set_last_row(last_row);
}

}  // namespace yakka
