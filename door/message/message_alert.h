// The sysop's message alert: the command in YAKKA_MESSAGE_ALERT, started
// without waiting once a caller's message is in the message base, so a
// sysop away from the console hears of it (a mail, a push message).
#pragma once

#include <string>

#include "door/output/terminal.h"

namespace yakka {

// The values reach the command only as the environment variables
// YAKKA_NODE, YAKKA_CALLER, YAKKA_SUBJECT (UTF-8), YAKKA_MESSAGE (its
// number) and YAKKA_BOARD, never as part of the command line. A failure is
// logged and changes nothing else.
void StartMessageAlert(Terminal& terminal, const std::string& subject, int number, int board);

}  // namespace yakka
