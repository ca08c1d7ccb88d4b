// The sysop's page alert: the command in YAKKA_PAGE_ALERT, started without
// waiting as a yell begins, so a sysop away from the console hears of the
// page (a desktop notice, a mail, a push message).
#pragma once

#include "door/output/terminal.h"

namespace yakka {

// The caller's texts reach the command only as the environment variables
// YAKKA_NODE, YAKKA_CALLER, YAKKA_CITY and YAKKA_REASON (UTF-8), never as
// part of the command line. A failure is logged and changes nothing else.
void StartPageAlert(Terminal& terminal);

}  // namespace yakka
