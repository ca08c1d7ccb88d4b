#include "door/finish.h"

#include <string>

#include "common/history/event_log.h"
#include "common/host/exitinfo.h"
#include "door/run_values.h"

namespace yakka {

void Finish(Terminal& terminal) {
  DoorState& state = terminal.state();
  const DoorServices& services = terminal.services();

  terminal.send(terminal.colour(7, 0));
  if (!terminal.show_display_file("FINISH!")) terminal.send(terminal.colour(15, 0) + kLineEnd);
  terminal.send(std::string(kLineEnd) + kLineEnd + terminal.colour(15, 0) + "Back to the BBS..." +
                terminal.colour(7, 0) + kLineEnd);
  // The sysop who broke in is told; no key is awaited.
  if (state.run.forced) {
    terminal.send(std::string(kLineEnd) + terminal.colour(7, 0) + "Press [Enter] to continue..." +
                  kLineEnd);
  }

  WriteLogLine(*services.files, state.settings.log_file, *services.clock, kFinishedLogText);
  terminal.flush();
  if (services.line != nullptr) services.line->release();
  // The watch would take the released line for a lost carrier.
  terminal.disable_watch();
  WriteBackExitInfo(*services.files, state.caller);
}

}  // namespace yakka
