// Turns the bytes a terminal sends for typed keys into PC keys: a pure
// parser, told the time so that a lone Escape can be told from the start of
// a sequence. UTF-8 typing is mapped to code page 437.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "common/keyboard/key.h"

namespace yakka {

class KeyDecoder {
 public:
  // How long an Escape waits for the rest of a sequence.
  static constexpr int64_t kEscapeDelayMs = 25;
  // A key sequence longer than this is garbage: it is dropped up to its end.
  static constexpr size_t kMaxSequence = 32;

  void feed(std::string_view bytes, int64_t now_ms);
  // The next complete key, if any. A pending Escape (or a cut-off sequence)
  // becomes keys once kEscapeDelayMs have passed since its last byte.
  std::optional<Key> next(int64_t now_ms);
  // Milliseconds until next() may give a key without more input; -1 when
  // nothing is pending.
  int64_t pending_timeout_ms(int64_t now_ms) const;
  // Forgets everything not yet decoded (after the terminal was handed over).
  void clear();
  // The terminal owes the answer to a cursor position request: when it
  // comes within kLateReportMs it is taken out, not turned into keys, also
  // when its bytes come up to kReportGapMs apart.
  void expect_cursor_report(int64_t now_ms);
  static constexpr int64_t kLateReportMs = 10000;
  static constexpr int64_t kReportGapMs = 500;

 private:
  void decode(bool flush);
  // Decodes one key at the start of `s`: the bytes it took (0 when it needs
  // more input).
  size_t decode_one(std::string_view s, bool flush);
  size_t decode_escape(std::string_view s, bool flush);
  size_t decode_alt_sequence(std::string_view s, bool flush);
  size_t decode_csi(std::string_view s, bool flush);
  size_t decode_ss3(std::string_view s, bool flush);
  size_t decode_utf8(std::string_view s, bool flush);
  size_t SkipOverlong();
  bool expecting_report() const { return last_byte_ms_ <= report_expected_until_; }
  // How long the pending bytes wait for the rest of their sequence.
  int64_t sequence_delay_ms() const;

  std::string pending_;
  int64_t last_byte_ms_ = 0;
  bool skipping_sequence_ = false;  // eating an over-long CSI up to its final byte
  int64_t report_expected_until_ = -1;
  std::deque<Key> keys_;
};

}  // namespace yakka
