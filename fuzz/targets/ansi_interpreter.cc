// The console's ANSI interpreter on an 80 x 25 buffer: any bytes, written
// whole and cut into pieces at the points the input's first byte picks.
// A sequence split across writes must come out as if written at once.
#include <algorithm>
#include <cstddef>

#include "common/screen/ansi_interpreter.h"
#include "common/screen/cell_buffer.h"
#include "fuzz/fuzz_target.h"

namespace {

void CheckCursor(const yakka::CellBuffer& screen) {
  FUZZ_CHECK(screen.cursor_row() >= 1 && screen.cursor_row() <= yakka::kScreenRows);
  FUZZ_CHECK(screen.cursor_col() >= 1 && screen.cursor_col() <= yakka::kScreenCols);
}

}  // namespace

YAKKA_FUZZ_TARGET(ansi_interpreter) {
  if (data.empty()) return;
  const size_t piece = static_cast<uint8_t>(data[0]) % 16 + 1;
  data.remove_prefix(1);

  yakka::CellBuffer whole_screen;
  yakka::AnsiInterpreter whole(whole_screen);
  int whole_bells = 0;
  whole.on_bell([&] { ++whole_bells; });
  whole.write(data);
  CheckCursor(whole_screen);

  yakka::CellBuffer pieces_screen;
  yakka::AnsiInterpreter pieces(pieces_screen);
  int piece_bells = 0;
  pieces.on_bell([&] { ++piece_bells; });
  for (size_t at = 0; at < data.size(); at += piece) {
    pieces.write(data.substr(at, piece));
    CheckCursor(pieces_screen);
  }

  FUZZ_CHECK(whole_screen.save() == pieces_screen.save());
  FUZZ_CHECK(whole_screen.cursor_row() == pieces_screen.cursor_row());
  FUZZ_CHECK(whole_screen.cursor_col() == pieces_screen.cursor_col());
  FUZZ_CHECK(whole.attr() == pieces.attr());
  FUZZ_CHECK(whole_bells == piece_bells);

  // Held above row 25, nothing the bytes do reaches it.
  yakka::CellBuffer held_screen;
  held_screen.put_text(yakka::kScreenRows, 1, "status", 0x1F);
  const yakka::ScreenCopy before = held_screen.save();
  yakka::AnsiInterpreter held(held_screen);
  held.set_last_row(yakka::kScreenRows - 1);
  held.write(data);
  FUZZ_CHECK(held_screen.cursor_row() < yakka::kScreenRows);
  const yakka::ScreenCopy after = held_screen.save();
  const size_t last_row = 2 * (yakka::kScreenRows - 1) * yakka::kScreenCols;
  FUZZ_CHECK(std::equal(before.begin() + static_cast<std::ptrdiff_t>(last_row), before.end(),
                        after.begin() + static_cast<std::ptrdiff_t>(last_row)));
}
