// The door's local screen writer on any bytes (the caller's, a display
// file's), written in pieces of a length the input's first byte picks.
// Row 25 is the status bar's: nothing written reaches it, and the cursor
// never stays there. With the bytes the text area handles itself (form
// feed, CR, 255, ESC[2J) masked, the writer's own drawing of text and of
// the door's colours must leave the screen as the interpreter alone does.
#include <string>

#include "common/screen/cell_buffer.h"
#include "door/output/local_writer.h"
#include "fuzz/fuzz_target.h"
#include "tests/support/fake_console.h"

namespace {

constexpr int kStatusRow = yakka::kScreenRows;

void CheckStatusBarKept(yakka::test::FakeConsole& console, const std::string& bar) {
  FUZZ_CHECK(console.screen().row_text(kStatusRow) == bar);
  for (int col = 1; col <= yakka::kScreenCols; ++col) FUZZ_CHECK(console.screen().at(kStatusRow, col).attr == 0x1F);
  FUZZ_CHECK(console.screen().cursor_row() < kStatusRow);
  FUZZ_CHECK(console.ansi().last_row() == kStatusRow);
}

// The text without the bytes the text area handles itself.
std::string Masked(std::string_view data) {
  std::string text(data);
  for (char& c : text) {
    if (c == '\f' || c == '\r' || c == '\xff') c = 'x';
  }
  for (size_t at = 0; (at = text.find("\x1b[2J", at)) != std::string::npos;) text[at + 3] = 'K';
  return text;
}

}  // namespace

YAKKA_FUZZ_TARGET(local_writer) {
  if (data.empty()) return;
  const size_t piece = static_cast<uint8_t>(data[0]) % 32 + 1;
  data.remove_prefix(1);

  yakka::test::FakeConsole console;
  console.screen().put_text(kStatusRow, 1, "STATUS BAR", 0x1F);
  console.screen().put_text(kStatusRow, 11, std::string(70, ' '), 0x1F);
  const std::string bar = console.screen().row_text(kStatusRow);
  for (size_t at = 0; at < data.size(); at += piece) {
    yakka::LocalWrite(console, data.substr(at, piece));
    CheckStatusBarKept(console, bar);
  }

  const std::string text = Masked(data);
  yakka::test::FakeConsole written;
  yakka::test::FakeConsole interpreted;
  int written_bells = 0, interpreted_bells = 0;
  written.ansi().on_bell([&] { ++written_bells; });
  interpreted.ansi().on_bell([&] { ++interpreted_bells; });
  for (size_t at = 0; at < text.size(); at += piece) {
    const std::string_view part = std::string_view(text).substr(at, piece);
    yakka::LocalWrite(written, part);
    interpreted.ansi().set_last_row(kStatusRow - 1);
    interpreted.write(part);
    interpreted.ansi().set_last_row(kStatusRow);
  }
  FUZZ_CHECK(written.screen().save() == interpreted.screen().save());
  FUZZ_CHECK(written.screen().cursor_row() == interpreted.screen().cursor_row());
  FUZZ_CHECK(written.screen().cursor_col() == interpreted.screen().cursor_col());
  FUZZ_CHECK(written.ansi().attr() == interpreted.ansi().attr());
  FUZZ_CHECK(written.ansi().in_text() == interpreted.ansi().in_text());
  FUZZ_CHECK(written_bells == interpreted_bells);
}
