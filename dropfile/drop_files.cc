/*
 * Turns the lines of a DOOR32.SYS or DOOR.SYS into a DropInfo. ParseDropFile picks the parser by
 * file name and, failing that, by the first line. Each parser wraps the lines in a DropLines,
 * which checks their count up front, and then reads fields by their line number counted from 1.
 * The first bad field throws a DropFileError, so a caller gets a complete record or none. Fields a
 * format lacks keep DropInfo's defaults, such as handle -1 for a DOOR.SYS.
 */
#include "dropfile/drop_files.h"

#include <limits>

#include "common/host/formatters.h"
#include "common/host/text.h"
#include "dropfile/drop_lines.h"

namespace yakka {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Upper case lets "/bbs/door.sys" match "DOOR.SYS". A path ending in a slash gives an empty name,
// which matches neither known one.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return ToUpper(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The long-timers' numbers (999999 kilobytes, a day of minutes) are kept,
// bounded to what the records hold.
int32_t Bounded(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, kInt32Max)); }

}  // namespace

std::string TwentyFourHour(const std::string& time) {
  std::string upper = ToUpper(Trim(time));
  const bool pm = upper.ends_with("PM"), am = upper.ends_with("AM");
  if (!pm && !am) return time;
  upper = Trim(upper.substr(0, upper.size() - 2));
  const size_t colon = upper.find(':');
  // One or two characters for the hour, then the colon and two more: "9:05" has its colon at 1 and
  // size 4. Without a colon find gives npos, which is above 2, so the text goes back untouched.
  if (colon == 0 || colon > 2 || upper.size() - colon != 3) return time;
  for (size_t i = 0; i < upper.size(); ++i)
    if (i != colon && (upper[i] < '0' || upper[i] > '9')) return time;
  const int hour = std::stoi(upper.substr(0, colon));
  if (hour < 1 || hour > 12) return time;
  // 12 % 12 is 0, so "12:30 AM" becomes "00:30", "12:30 PM" stays "12:30" and "9:05 PM" becomes
  // "21:05".
  const int hour24 = hour % 12 + (pm ? 12 : 0);
  return ZeroPadded(2, hour24) + upper.substr(colon);
}

DropInfo ParseDoor32Sys(const std::string& file, std::vector<std::string> lines) {
  const DropLines in(file, std::move(lines), 11, "a DOOR32.SYS");
  DropInfo info;
  info.comm = static_cast<CommType>(in.number(1, "comm type", 0, 2));
  // -1: no handle of its own, the caller is on standard input and output.
  info.handle = static_cast<int>(in.number(2, "handle", -1, std::numeric_limits<int>::max()));
  info.baud = Bounded(in.number(3, "baud rate", 0, kInt32Max));
  info.bbs_name = in.text(4);
  info.user_record = Bounded(in.number(5, "user record", 0, kInt32Max));
  info.caller_name = in.text(6);
  info.alias = in.text(7);
  // The alias steps in before the check below, so only a file with both names empty is refused.
  if (info.caller_name.empty()) info.caller_name = info.alias;
  if (info.caller_name.empty()) FailAt(file, 6, "the caller has no name (nor an alias on line 7)");
  info.security = Bounded(in.number(8, "security level", 0, 65535));
  info.minutes_left = Bounded(in.number(9, "minutes left", -32768, kInt32Max));
  info.ansi = in.number(10, "emulation", 0, 4) >= 1;
  info.node = static_cast<int>(in.number(11, "node", 0, 65535));
  return info;
}

DropInfo ParseDoorSys(const std::string& file, std::vector<std::string> lines) {
  const DropLines in(file, std::move(lines), 52, "a DOOR.SYS");
  DropInfo info;
  info.format = DropFormat::kDoorSys;
  std::string port = ToUpper(in.text(1));
  // The colon is optional: "COM2" reads like "COM2:". A bare "COM" then fails on its length,
  // before stoi could meet an empty text.
  if (port.ends_with(':')) port.pop_back();
  bool ok = port.size() > 3 && port.size() <= 6 && port.starts_with("COM");
  for (size_t i = 3; ok && i < port.size(); ++i) ok = port[i] >= '0' && port[i] <= '9';
  if (!ok) FailAt(file, 1, "\"" + in.text(1) + "\" is no COM port (COM0: to COM99:)");
  info.com_port = std::stoi(port.substr(3));
  info.comm = info.com_port == 0 ? CommType::kLocal : CommType::kSerial;
  info.baud = Bounded(in.number(2, "baud rate", 0, kInt32Max));
  info.node = static_cast<int>(in.number(4, "node", 0, 65535));
  info.caller_name = in.text(10);
  if (info.caller_name.empty()) FailAt(file, 10, "the caller has no name");
  info.city = in.text(11);
  info.home_phone = in.text(12);
  info.data_phone = in.text(13);
  info.security = Bounded(in.number(15, "security level", 0, 65535));
  info.last_date = in.text(17);
  // DropInfo keeps dates with dashes, so "03/09/95" is stored as "03-09-95".
  for (char& c : info.last_date)
    if (c == '/') c = '-';
  info.minutes_left = Bounded(in.number(19, "minutes left", -32768, kInt32Max));
  const std::string graphics = ToUpper(in.text(20));
  info.ansi = graphics == "GR" || graphics == "RIP";
  info.user_record = Bounded(in.number(26, "user record", 0, kInt32Max));
  info.download_limit = Bounded(in.number(31, "download limit", 0, kInt32Max));
  info.sysop_name = in.text(35);
  info.alias = in.text(36);
  info.call_time = TwentyFourHour(in.text(44));
  info.last_time = TwentyFourHour(in.text(45));
  return info;
}

DropInfo ParseDropFile(const std::string& file, std::vector<std::string> lines) {
  const std::string name = BaseName(file);
  if (name == "DOOR32.SYS") return ParseDoor32Sys(file, std::move(lines));
  if (name == "DOOR.SYS") return ParseDoorSys(file, std::move(lines));
  const bool com_line = !lines.empty() && ToUpper(Trim(lines[0])).starts_with("COM");
  return com_line ? ParseDoorSys(file, std::move(lines)) : ParseDoor32Sys(file, std::move(lines));
}

}  // namespace yakka
