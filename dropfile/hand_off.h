// From a DropInfo to what the door reads: the caller's record, the line's
// drop file and the variable naming the handed-over line.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "common/environment.h"
#include "common/host/caller_info.h"
#include "common/host/dorinfo.h"
#include "dropfile/drop_info.h"
#include "dropfile/stdio_caller.h"

namespace yakka {

// A line handed over without a speed must not read as "0 BAUD", local mode.
inline constexpr int32_t kHandedOverBaud = 38400;

struct HandOff {
  CallerInfo caller;  // page count 0, as for a new call
  DorinfoFields dorinfo;
  // NAME and value for the door's environment, e.g. YAKKA_COM1 telnet:fd:5.
  std::optional<std::pair<std::string, std::string>> line_variable;
  // The door's own terminal is the sysop's (`yakkadrop --local` only).
  bool local_console = false;
};

// DOOR32.SYS lines go to COM1 with the handle; DOOR.SYS names its own COM
// port, whose device the sysop's YAKKA_COMn gives. COM0 is local mode
// unless YAKKA_COM0 is set. A caller on standard input (`stdio`) is the
// line of COM1, or of DOOR.SYS's port, as fd:N (telnet:fd:N for a telnet
// DOOR32.SYS whose standard input is a socket).
HandOff PlanHandOff(const DropInfo& info, const Environment& env,
                    const std::optional<StdioLine>& stdio = std::nullopt);

// The line named by the door entry itself (`yakkadrop --line NAME`), in
// place of the drop file's: NAME as a YAKKA_COMn value for COM1, or for
// DOOR.SYS's port.
void UseLine(HandOff& plan, const DropInfo& info, const std::string& line_name);

// Local mode for the sysop testing at the console (`yakkadrop --local`),
// whatever the drop file names: no line, "0 BAUD", the door's terminal the
// sysop's.
void UseLocalSession(HandOff& plan);

// The handle of a DOOR32.SYS serial or telnet line must be open, and for
// telnet a connected socket; else a DropFileError naming line 2.
void CheckHandle(const DropInfo& info, const std::string& file);

// What tells one call from the next (see the guide): node, user record and
// name, and the connection - the handed-over socket itself, DOOR.SYS's time
// of this call, or for a serial line or a local DOOR32.SYS the session.
// For a caller on standard input the host gives each run a terminal and
// session of its own, so these say nothing, nor do the files of a host
// known to name no call: the call then lasts while the same user is on the
// node, for the minutes the drop file left.
struct CallIdentity {
  std::string key;
  bool bounded_by_minutes_left = false;
  bool operator==(const CallIdentity&) const = default;
};
CallIdentity CallKey(const DropInfo& info, bool stdio = false);

}  // namespace yakka
