/*
 * Maps a DropInfo to a HandOff and derives the key that tells one call from the next. PlanHandOff
 * builds the whole plan; UseLine and UseLocalSession then overwrite its port, baud and line
 * variable in place, so they come after it. CheckHandle and CallKey ask the system about the
 * descriptor the drop file names, without changing it.
 */
#include "dropfile/hand_off.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "common/host/line_names.h"
#include "common/host/text.h"

namespace yakka {

namespace {

// Clamps before narrowing: 100000 becomes 32767, where a bare cast would wrap to -31072.
int16_t Clamped16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

}  // namespace

HandOff PlanHandOff(const DropInfo& info, const Environment& env, const std::optional<StdioLine>& stdio) {
  HandOff plan;
  CallerInfo& caller = plan.caller;
  caller.full_name = info.caller_name;
  caller.first_name = FirstWord(caller.full_name);
  caller.city = info.city;
  caller.data_phone = info.data_phone;
  caller.home_phone = info.home_phone;
  caller.last_time = info.last_time;
  caller.last_date = info.last_date;
  caller.ansi = info.ansi;
  caller.security = info.security;
  caller.minutes_used = 0;
  // With minutes_used at 0 the total equals the minutes left. The DORINFO copy below keeps the
  // unclamped value.
  caller.time_total = Clamped16(info.minutes_left);
  caller.page_count = 0;
  caller.download_limit = Clamped16(info.download_limit);

  DorinfoFields& dorinfo = plan.dorinfo;
  dorinfo.bbs_name = info.bbs_name;
  dorinfo.sysop_name = info.sysop_name;
  dorinfo.caller_name = info.caller_name;
  dorinfo.city = info.city;
  dorinfo.ansi = info.ansi;
  dorinfo.security = info.security;
  dorinfo.minutes_left = info.minutes_left;
  const int32_t baud = info.baud > 0 ? info.baud : kHandedOverBaud;
  // Standard input comes first and overrides a handle in the file: a serial DOOR32.SYS naming
  // handle 6 with stdio on 0 gives fd:0.
  if (stdio) {
    dorinfo.port = info.format == DropFormat::kDoorSys && info.com_port > 0 ? info.com_port : 1;
    dorinfo.baud = baud;
    // The telnet form needs both a socket and a DOOR32.SYS that says telnet; a terminal is passed
    // on as a plain line.
    const bool telnet = stdio->socket && info.format == DropFormat::kDoor32Sys && info.comm == CommType::kTelnet;
    plan.line_variable = std::make_pair("YAKKA_COM" + std::to_string(dorinfo.port), HandedOverLineName(stdio->fd, telnet));
  } else if (info.handle >= 0 && info.comm != CommType::kLocal) {
    dorinfo.port = 1;
    dorinfo.baud = baud;
    plan.line_variable =
        std::make_pair(std::string("YAKKA_COM1"), HandedOverLineName(info.handle, info.comm == CommType::kTelnet));
  } else if (info.com_port > 0 || (info.com_port == 0 && env.get("YAKKA_COM0") && info.handle < 0)) {
    // DOOR.SYS: the port as the BBS named it; COM0 is a line only where the
    // sysop said which one.
    dorinfo.port = info.com_port;
    // No line variable is set here, so the device must come from YAKKA_COMn in the environment.
    // COM0 keeps port 0, and its nonzero baud sets it apart from local mode. A DOOR32.SYS without
    // a handle also lands here when YAKKA_COM0 is set, as its com_port is 0.
    dorinfo.baud = baud;
  } else {
    dorinfo.port = 0;
    dorinfo.baud = 0;
  }
  return plan;
}

void UseLine(HandOff& plan, const DropInfo& info, const std::string& line_name) {
  plan.dorinfo.port = info.format == DropFormat::kDoorSys && info.com_port > 0 ? info.com_port : 1;
  plan.dorinfo.baud = info.baud > 0 ? info.baud : kHandedOverBaud;
  plan.line_variable = std::make_pair("YAKKA_COM" + std::to_string(plan.dorinfo.port), line_name);
}

void UseLocalSession(HandOff& plan) {
  plan.dorinfo.port = 0;
  plan.dorinfo.baud = 0;
  // PlanHandOff may already have named a line, which would contradict port 0.
  plan.line_variable.reset();
  plan.local_console = true;
}

void CheckHandle(const DropInfo& info, const std::string& file) {
  if (info.comm == CommType::kLocal || info.handle < 0) return;
  const std::string handle = std::to_string(info.handle);
  // Comes first so that a closed descriptor is reported as not open, rather than failing the
  // socket or terminal tests below with a misleading message.
  if (fcntl(info.handle, F_GETFD) < 0) FailAt(file, 2, "handle " + handle + " is not open");
  if (info.comm == CommType::kTelnet && !IsConnectedSocket(info.handle))
    FailAt(file, 2, "handle " + handle + " is not a connected socket");
  // Serial accepts a socket as well as a terminal; a pipe is neither and is refused.
  if (info.comm == CommType::kSerial && !IsConnectedSocket(info.handle) && !isatty(info.handle))
    FailAt(file, 2, "handle " + handle + " is neither a serial line nor a socket");
}

CallIdentity CallKey(const DropInfo& info, bool stdio) {
  std::string key = "node " + std::to_string(info.node) + " record " + std::to_string(info.user_record) +
                    " name " + info.caller_name + " ";
  if (info.no_call_identity) return {key + "no call named", true};
  if (stdio && info.format == DropFormat::kDoor32Sys) return {key + "on standard input", true};
  // ApplyHostQuirks clears a call time that is only the time of writing, so it must run before
  // this to have the call bounded by its minutes.
  if (info.format == DropFormat::kDoorSys && Trim(info.call_time).empty())
    return {key + "no call time port " + std::to_string(info.com_port), true};
  struct stat st {};
  // st is meaningful only when fstat succeeds. A handle that cannot be examined falls through to
  // the call time or the session.
  const bool handed_over = info.comm != CommType::kLocal && info.handle >= 0 && fstat(info.handle, &st) == 0;
  if (handed_over && S_ISSOCK(st.st_mode)) {
    // A new connection is a new socket: its inode differs from every one
    // still open, and socket inodes are not reused soon after.
    key += "socket " + std::to_string(st.st_ino);
  } else if (info.format == DropFormat::kDoorSys) {
    // Two runs with the same call time, port and user share a key, so they count as one call.
    key += "call " + info.call_time + " port " + std::to_string(info.com_port);
  } else {
    // A serial line's device is the same for every call on it; what tells
    // the calls apart is the session the BBS runs each one in.
    if (handed_over) key += "tty " + std::to_string(st.st_rdev) + " ";
    // getsid(0) is this process's own session, so runs started within one session get the same
    // key. A local DOOR32.SYS comes here too, without the tty part.
    key += "session " + std::to_string(getsid(0));
  }
  return {key, false};
}

}  // namespace yakka
