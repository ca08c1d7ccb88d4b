/*
 * Reads and writes a character-cell screen through one owned file descriptor, using positioned I/O
 * so that no call depends on where an earlier one left off. A caller opens the screen, reads its
 * cells, and passes a ScreenCells as the layout by which write() turns a row and column into a
 * file position.
 */
#include "resident/text_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace yakka {
namespace {

bool ReadAt(int fd, char* data, size_t size, off_t offset) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // End of file before size bytes is a failure too, which is how a truncated screen file is
    // noticed.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAt(int fd, const char* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string ScreenPath(const Environment& env) {
  std::optional<std::string> path = env.get("YAKKATSR_SCREEN");
  return path && !path->empty() ? *path : "/dev/vcsa";
}

TextScreen::~TextScreen() { close(); }

// The source is left with -1, so its destructor does not close the descriptor now owned here.
TextScreen::TextScreen(TextScreen&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TextScreen& TextScreen::operator=(TextScreen&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool TextScreen::open(const std::string& path, std::string* error) {
  close();
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void TextScreen::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TextScreen::read(ScreenCells* screen) const {
  unsigned char header[kScreenHeaderSize];
  if (fd_ < 0 || !ReadAt(fd_, reinterpret_cast<char*>(header), sizeof header, 0)) return false;
  screen->rows = header[0];
  screen->cols = header[1];
  // A header of 25 rows and 80 columns gives 2 * 25 * 80 = 4000 bytes of cells, read from file
  // offset 4.
  screen->cells.assign(2 * static_cast<size_t>(screen->rows) * static_cast<size_t>(screen->cols), '\0');
  return ReadAt(fd_, screen->cells.data(), screen->cells.size(), kScreenHeaderSize);
}

bool TextScreen::write(const ScreenCells& layout, int row, int col, std::string_view pairs) const {
  size_t start = layout.offset(row, col);
  // The bound is the end of the whole screen, so pairs past the right edge run on into the next
  // row. On 80 columns, row 1, column 0 starts at 160, which is file offset 164.
  if (fd_ < 0 || row < 0 || col < 0 || start + pairs.size() > layout.cells.size()) return false;
  return WriteAt(fd_, pairs.data(), pairs.size(), static_cast<off_t>(kScreenHeaderSize + start));
}

}  // namespace yakka
