// What a UTF-8 caller types: any bytes through the decoder, and the cursor
// reports of the code-table probe. Nothing the door sends may come back
// changed, and no input gives more characters than it had bytes.
#include "door/line/charset_probe.h"
#include "door/line/line_charset.h"
#include "door/line/utf8_decoder.h"
#include "fuzz/fuzz_target.h"

namespace {

std::string Decode(std::string_view bytes) {
  yakka::Utf8Decoder decoder;
  std::string out;
  for (char b : bytes) {
    if (std::optional<uint8_t> ch = decoder.feed(static_cast<uint8_t>(b))) out += static_cast<char>(*ch);
    if (std::optional<uint8_t> held = decoder.pending()) out += static_cast<char>(*held);
  }
  return out;
}

}  // namespace

YAKKA_FUZZ_TARGET(utf8_input) {
  FUZZ_CHECK(Decode(data).size() <= data.size());
  FUZZ_CHECK(Decode(yakka::Cp437ToUtf8Wire(data)) == data);
  yakka::CursorReports reports;
  for (char b : data) reports.feed(static_cast<uint8_t>(b));
  for (int column : reports.columns()) FUZZ_CHECK(column >= 0 && column <= 99999);
}
