// Host BBS records built byte by byte for the door's unit tests, without
// the door's own encoders, so a wrong offset in either shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/little_endian.h"

namespace yakka::test {

class RecordBytes {
 public:
  explicit RecordBytes(size_t size, char fill = '\0') : bytes_(size, fill) {}

  RecordBytes& le16(size_t at, int value) {
    PutLe16(bytes_, at, value);
    return *this;
  }
  RecordBytes& byte(size_t at, int value) {
    bytes_.at(at) = static_cast<char>(value);
    return *this;
  }
  // A length byte and the text; the rest of the field keeps its bytes.
  RecordBytes& text(size_t at, std::string_view text) {
    bytes_.at(at) = static_cast<char>(text.size());
    for (size_t i = 0; i < text.size(); ++i) bytes_.at(at + 1 + i) = text[i];
    return *this;
  }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace yakka::test
