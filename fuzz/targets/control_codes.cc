// Send text's code replacement: any text, with a caller record whose texts
// hold code characters themselves (a replacement is never scanned again).
#include "door/output/control_codes.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(control_codes) {
  yakka::DoorState state;
  state.caller.full_name = "Ann\x06" "A Caller";
  state.caller.first_name = "Ann";
  state.caller.city = "\x0b";
  state.caller.flags = {"X-X-----", "--------", "XXXXXXXX", "-------X"};
  state.caller.security = 65535;
  state.caller.code_q = -32768;
  state.bbs.sysop_name = "Joe Sysop";
  state.bbs.sysop_first_name = "Joe";
  state.run.baud = 2147483647;
  yakka::LocalTime now;
  if (!data.empty()) now.weekday = static_cast<uint8_t>(data[0]) % 7 + 1;

  const std::string out = yakka::ReplaceControlCodes(data, state, now);
  if (data.find('\x06') == std::string_view::npos && data.find('\x0b') == std::string_view::npos) {
    FUZZ_CHECK(out == data);
  }
  // Replacement works text by text: each half alone gives the same as the
  // whole when the cut does not fall inside a code.
  const size_t cut = data.size() / 2;
  if (cut > 0 && data[cut - 1] != '\x06' && data[cut - 1] != '\x0b') {
    // Only a cut after a character that was not consumed as a code letter
    // is clean: scan from the start to find out.
    bool in_code = false;
    for (size_t i = 0; i + 1 < cut; ++i) {
      if (in_code) { in_code = false; continue; }
      in_code = data[i] == '\x06' || data[i] == '\x0b';
    }
    if (!in_code) {
      FUZZ_CHECK(yakka::ReplaceControlCodes(data.substr(0, cut), state, now) +
                     yakka::ReplaceControlCodes(data.substr(cut), state, now) ==
                 out);
    }
  }
}
