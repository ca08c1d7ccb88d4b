// The cells of a text screen in the layout of the Linux console's
// /dev/vcsa: 4 header bytes (rows, cols, cursor x, cursor y), then a
// (glyph, attribute) pair per cell, row by row. $YAKKATSR_SCREEN may name
// another file of the same layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/environment.h"

namespace yakka {

constexpr size_t kScreenHeaderSize = 4;

struct ScreenCells {
  int rows = 0;
  int cols = 0;
  std::string cells;  // 2 * rows * cols bytes: glyph, attribute, ...

  size_t offset(int row, int col) const {
    return 2 * (static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col));
  }
};

// The screen file yakkatsr uses: $YAKKATSR_SCREEN, else the foreground
// virtual console.
std::string ScreenPath(const Environment& env);

class TextScreen {
 public:
  TextScreen() = default;
  ~TextScreen();
  TextScreen(TextScreen&& other) noexcept;
  TextScreen& operator=(TextScreen&& other) noexcept;
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  // Opens the screen for reading and writing; false with `error` set when
  // it cannot be.
  bool open(const std::string& path, std::string* error);
  bool is_open() const { return fd_ >= 0; }
  void close();

  // Every cell. False when the file is shorter than its header says.
  bool read(ScreenCells* screen) const;
  // Writes (glyph, attribute) pairs from cell (row, col) on, 0-based. The
  // header is never written, so the cursor stays where it is.
  bool write(const ScreenCells& layout, int row, int col, std::string_view pairs) const;

 private:
  int fd_ = -1;
};

}  // namespace yakka
