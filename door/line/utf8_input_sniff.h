// For a caller taken as CP437: what the caller types passes as it is until
// a whole UTF-8 character arrives in it, the sign of a host that turns the
// door's CP437 into UTF-8 for the caller but passes the caller's keys on
// raw. From then on the caller's typing is read as UTF-8; what the door
// sends stays CP437. Bytes that may begin a character are held until it is
// whole or broken, so half a character never reaches the door.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/line/layered_line.h"
#include "door/line/utf8_decoder.h"

namespace yakka {

class Utf8InputSniffLine : public LayeredLine {
 public:
  explicit Utf8InputSniffLine(std::unique_ptr<Line> inner) : LayeredLine(std::move(inner)) {}

  uint8_t received() override;
  bool has_received() override;
  std::string_view waiting() override;
  void take(size_t count) override;
  // True once the caller's typing has shown itself to be UTF-8.
  bool reads_utf8() const { return utf8_; }

 private:
  void fill();
  void accept(uint8_t byte);
  void decode(uint8_t byte);

  bool utf8_ = false;
  Utf8Decoder decoder_;
  std::string held_;   // the start of a character, not yet whole
  std::string ready_;  // for the door, not yet taken
  size_t taken_ = 0;
};

}  // namespace yakka
