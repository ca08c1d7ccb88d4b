/*
 * Passes a message's details to the sysop alert as named values, with the caller's name and the
 * subject converted from CP437 to UTF-8 and both numbers written as decimal text.
 */
#include "door/message/message_alert.h"

#include "common/screen/cp437.h"
#include "door/output/sysop_alert.h"

namespace yakka {

void StartMessageAlert(Terminal& terminal, const std::string& subject, int number, int board) {
  const DoorState& state = terminal.state();
  StartSysopAlert(terminal, state.run.message_alert, "Message alert",
                  {{"YAKKA_CALLER", Cp437ToUtf8(state.caller.full_name)},
                   {"YAKKA_SUBJECT", Cp437ToUtf8(subject)},
                   {"YAKKA_MESSAGE", std::to_string(number)},
                   {"YAKKA_BOARD", std::to_string(board)}});
}

}  // namespace yakka
