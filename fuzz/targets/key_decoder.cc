// The key decoder: any bytes from the sysop's terminal, fed at once and one
// byte at a time, with the time standing still; then the pending Escape is
// let run out. Both ways must give the same keys.
#include <vector>

#include "common/keyboard/key_decoder.h"
#include "fuzz/fuzz_target.h"

namespace {

std::vector<yakka::Key> Drain(yakka::KeyDecoder& decoder, int64_t now_ms) {
  std::vector<yakka::Key> keys;
  while (std::optional<yakka::Key> key = decoder.next(now_ms)) {
    keys.push_back(*key);
    FUZZ_CHECK(keys.size() <= 4 * 4096 + 16);  // never more keys than bytes allow
  }
  return keys;
}

}  // namespace

YAKKA_FUZZ_TARGET(key_decoder) {
  yakka::KeyDecoder at_once;
  at_once.feed(data, 0);
  std::vector<yakka::Key> a = Drain(at_once, 0);
  const int64_t flush_at = yakka::KeyDecoder::kEscapeDelayMs + 1;
  FUZZ_CHECK(at_once.pending_timeout_ms(0) <= yakka::KeyDecoder::kEscapeDelayMs);
  for (yakka::Key key : Drain(at_once, flush_at)) a.push_back(key);
  FUZZ_CHECK(at_once.pending_timeout_ms(flush_at) == -1);

  yakka::KeyDecoder bytewise;
  std::vector<yakka::Key> b;
  for (char c : data) {
    bytewise.feed(std::string_view(&c, 1), 0);
    for (yakka::Key key : Drain(bytewise, 0)) b.push_back(key);
  }
  for (yakka::Key key : Drain(bytewise, flush_at)) b.push_back(key);

  FUZZ_CHECK(a == b);
  for (yakka::Key key : a) FUZZ_CHECK(!key.extended() || key.scan != 0);
}
