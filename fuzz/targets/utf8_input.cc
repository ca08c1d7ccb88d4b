// What a UTF-8 caller types: any bytes through the decoder, and the cursor
// reports of the code-table probe. Nothing the door sends may come back
// changed, and no input gives more characters than it had bytes.
#include "door/line/charset_probe.h"
#include "door/line/line_charset.h"
#include "door/line/utf8_decoder.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/utf8_byte_by_byte.h"

YAKKA_FUZZ_TARGET(utf8_input) {
  FUZZ_CHECK(yakka::fuzz::DecodedByteByByte(data).size() <= data.size());
  FUZZ_CHECK(yakka::fuzz::DecodedByteByByte(yakka::Cp437ToUtf8Wire(data)) == data);
  yakka::CursorReports reports;
  for (char b : data) reports.feed(static_cast<uint8_t>(b));
  for (int column : reports.columns()) FUZZ_CHECK(column >= 0 && column <= 99999);
}
