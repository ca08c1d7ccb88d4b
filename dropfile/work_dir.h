// The node's work directory, where the door runs: the drop files made for
// it and the key of the call they belong to.
#pragma once

#include <cstdint>
#include <string>

#include "common/environment.h"
#include "common/files/files.h"
#include "dropfile/hand_off.h"

namespace yakka {

// The key of the call whose records the directory holds.
inline constexpr const char* kCallKeyName = "YAKKA.CALL";

// YAKKA_WORK_DIR when set, else beside the drop file; in it "yakka-nodeN".
std::string WorkDirFor(const Environment& env, const std::string& drop_file, int node);

// Makes the directory (mode 0700) unless it is there; a link or something
// that is no directory, or one of another user, is refused with a
// std::runtime_error, since the door would write the caller's record there.
void MakeWorkDir(const std::string& dir);

// What the caller is told when the work directory cannot be used.
inline constexpr const char* kCannotStartNow = "the door cannot start now";

// MakeWorkDir for a run with a caller waiting: a refusal goes with its path
// and reason to the door's log (LOGFILE of the system directory's
// YAKKA.CTL), and the std::runtime_error thrown says only kCannotStartNow,
// since what yakkadrop says may reach the caller's screen. Without a log to
// write to, the refusal is thrown whole, for the host's own log.
void MakeWorkDirForCall(const Environment& env, const Files& files, const std::string& dir);

// Writes EXITINFO.BBS, DORINFO1.DEF and the call key into `dir`. For the
// call the key file names, the page count the door stored in EXITINFO.BBS
// is kept; for another call it starts at 0. A call bounded by its minutes
// left (`call.bounded_by_minutes_left`) is the same call only until the
// end the run before gave it, `now` (seconds since the epoch) being when
// this run starts; this run gives it `now` + the minutes left. Gives the
// page count written.
int16_t WriteWorkFiles(const Files& files, const std::string& dir, const HandOff& plan,
                       const CallIdentity& call, int64_t now);

}  // namespace yakka
