/*
 * Hands the alert command and the caller's name, city and reason, converted from code page 437 to
 * UTF-8, to the shared alert starter.
 */
#include "door/paging/page_alert.h"

#include "common/screen/cp437.h"
#include "door/output/sysop_alert.h"

namespace yakka {

void StartPageAlert(Terminal& terminal) {
  const DoorState& state = terminal.state();
  StartSysopAlert(terminal, state.run.page_alert, "Page alert",
                  {{"YAKKA_CALLER", Cp437ToUtf8(state.caller.full_name)},
                   {"YAKKA_CITY", Cp437ToUtf8(state.caller.city)},
                   {"YAKKA_REASON", Cp437ToUtf8(state.run.reason)}});
}

}  // namespace yakka
