// What a door reads from a console: any bytes cut into frames and each frame
// decoded as the door does. The reader never holds more than one frame, and
// what decodes encodes back to the same payload.
#include "common/sharing/console_protocol.h"
#include "fuzz/fuzz_target.h"

namespace cp = yakka::console_protocol;

YAKKA_FUZZ_TARGET(console_protocol_door) {
  cp::FrameReader reader(cp::FrameReader::Side::kDoorReads);
  // Fed in pieces of a few sizes so frames straddle the cuts.
  size_t step = data.empty() ? 1 : static_cast<size_t>(data[0] & 7) + 1;
  for (size_t at = 0; at < data.size(); at += step) {
    reader.feed(data.substr(at, step));
    FUZZ_CHECK(reader.pending() <= cp::kHeaderBytes + cp::kMaxPayload);
    while (std::optional<cp::Frame> frame = reader.next()) {
      FUZZ_CHECK(cp::IsConsoleFrame(static_cast<uint8_t>(frame->type)));
      FUZZ_CHECK(frame->payload.size() <= cp::kMaxPayload);
      switch (frame->type) {
        case cp::FrameType::kConsoleHello:
          if (auto hello = cp::DecodeConsoleHello(frame->payload); hello && hello->version == cp::kVersion)
            FUZZ_CHECK(cp::EncodeConsoleHello(*hello) == frame->payload);
          break;
        case cp::FrameType::kKeys:
          if (auto keys = cp::DecodeKeys(frame->payload))
            FUZZ_CHECK(cp::EncodeKeys(*keys) == frame->payload);
          break;
        case cp::FrameType::kResize:
          if (auto size = cp::DecodeWindowSize(frame->payload))
            FUZZ_CHECK(cp::EncodeWindowSize(*size) == frame->payload);
          break;
        default: break;
      }
    }
    if (reader.broken()) break;
  }
}
