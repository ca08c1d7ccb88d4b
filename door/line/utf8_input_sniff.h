// For a caller taken as CP437: what the caller types passes as it is until
// it shows itself to be UTF-8, the sign of a host that turns the door's
// CP437 into UTF-8 for the caller but passes the caller's keys on raw.
// What the door sends stays CP437 either way.
//
// A CP437 caller's box and line characters (and any of them before an
// accented letter) often make valid two-byte UTF-8, so one such pair is
// no proof. The typing is taken for UTF-8 on
//   - a whole three- or four-byte character;
//   - a two-byte character that is a letter (Latin, Greek, Cyrillic) and
//     stands in a word: right after a plain letter, right before another
//     such character, or right before a plain letter unless its bytes read
//     in CP437 as a box character and an accented letter (├é in "├ét").
// A lone two-byte letter is held until the next byte tells; any other
// two-byte character, and a broken one, is CP437 as typed. Read as UTF-8,
// the first byte that no character can hold turns the reading back to
// CP437, and the watch starts again. Bytes that may begin a character are
// held until it is whole or broken, so half a character never reaches the
// door.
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
  // What this layer holds, else what the line below can give at once.
  bool ready() override { return taken_ < ready_.size() || inner().ready(); }
  bool holds_cr() override { return taken_ >= ready_.size() && inner().holds_cr(); }
  // Bytes that pass as typed are handed out as the line below holds them;
  // the rest from a buffer of the layer's own.
  std::string_view waiting() override;
  void take(size_t count) override;
  // True while the caller's typing is read as UTF-8.
  bool reads_utf8() const { return utf8_; }

 private:
  // Nothing held, waiting or under way: the next byte decides alone.
  bool idle() const { return held_.empty() && waiting_.empty() && !decoder_.in_sequence(); }
  // A byte that, with the layer idle, reaches the door as it is: one that
  // begins no character (read as CP437), ASCII (read as UTF-8).
  bool passes(uint8_t byte) const;
  // How many of `raw`, from below, pass as they are, with none of the
  // layer's own still to take.
  size_t passing(std::string_view raw) const;
  // Takes bytes from below until something is ready or none waits; of a
  // span, up to the next byte that passes as it is after that.
  void fill();
  void accept(uint8_t byte);
  void accept_utf8(uint8_t byte);
  void accept_cp437(uint8_t byte);
  // A whole character seen while reading CP437: does it decide?
  void judge(std::string sequence);
  void switch_to_utf8(std::string_view bytes);
  // Held bytes given to the door as the CP437 they are.
  void pass_as_typed(std::string_view bytes);
  void decode(uint8_t byte);

  bool utf8_ = false;
  bool after_letter_ = false;  // the last byte passed was a plain letter
  Utf8Decoder decoder_;
  std::string held_;     // the start of a character, not yet whole
  std::string waiting_;  // a lone two-byte letter, until the next byte tells
  std::string ready_;    // for the door, not yet taken
  size_t taken_ = 0;
  std::string_view passed_;  // what the last waiting() handed out from below
};

}  // namespace yakka
