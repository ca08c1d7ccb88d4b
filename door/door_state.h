// The plain records of one run of the door, and the services it runs on.
// Start-up fills DoorState; the later steps read it and change only what
// their Parts let them change.
#pragma once

#include "common/clock.h"
#include "common/console/console.h"
#include "common/files/files.h"
#include "common/keyboard/keyboard_locks.h"
#include "common/speaker/speaker.h"
#include "door/chat/abbreviation_table.h"
#include "common/host/bbs_config.h"
#include "common/host/caller_info.h"
#include "common/host/door_settings.h"
#include "door/line/line.h"
#include "door/run_values.h"

namespace yakka {

struct DoorState {
  RunValues run;
  DoorSettings settings;
  HourMessages hours;
  BbsConfig bbs;
  CallerInfo caller;
  AbbreviationTable abbreviation_table;  // built at start-up, searched by the chat
};

// Non-owning; main owns the objects. `line` is set once the line is open
// (the local line in local mode).
class SharedConsole;
class PageRecorder;

struct DoorServices {
  Console* console = nullptr;
  const Clock* clock = nullptr;
  const Files* files = nullptr;
  KeyboardLocks* locks = nullptr;
  Speaker* speaker = nullptr;
  Line* line = nullptr;
  SharedConsole* shared_console = nullptr;  // the console again, when it serves attached consoles
  PageRecorder* recorder = nullptr;  // the page's row in the page records, once paging starts
};

}  // namespace yakka
