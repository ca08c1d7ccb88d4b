// What a console reads from a door: any bytes cut into frames, screens and
// updates carried out on a buffer, the other records decoded. After each
// accepted screen frame the cursor is on the screen; status records that
// decode encode back to the same payload.
#include "common/sharing/console_protocol.h"
#include "fuzz/fuzz_target.h"

namespace cp = yakka::console_protocol;

YAKKA_FUZZ_TARGET(console_protocol_console) {
  cp::FrameReader reader(cp::FrameReader::Side::kConsoleReads);
  yakka::CellBuffer screen;
  cp::ScreenReceiver receiver;
  reader.feed(data);
  while (std::optional<cp::Frame> frame = reader.next()) {
    FUZZ_CHECK(cp::IsDoorFrame(static_cast<uint8_t>(frame->type)));
    switch (frame->type) {
      case cp::FrameType::kScreen:
      case cp::FrameType::kUpdate:
        if (receiver.apply(*frame, screen)) {
          FUZZ_CHECK(receiver.have_screen());
          FUZZ_CHECK(screen.cursor_row() == receiver.state().cursor_row);
          FUZZ_CHECK(screen.cursor_col() == receiver.state().cursor_col);
        }
        break;
      case cp::FrameType::kStatus:
        if (auto status = cp::DecodeStatus(frame->payload))
          FUZZ_CHECK(cp::EncodeStatus(*status) == frame->payload);
        break;
      case cp::FrameType::kDoorHello:
        (void)cp::DecodeDoorHello(frame->payload);
        break;
      default: break;
    }
  }
  FUZZ_CHECK(reader.pending() <= cp::kHeaderBytes + cp::kMaxPayload);
}
