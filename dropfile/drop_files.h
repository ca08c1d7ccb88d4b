// The two drop files of today's BBS software, read into a DropInfo.
#pragma once

#include <string>
#include <vector>

#include "dropfile/drop_info.h"

namespace yakka {

// DOOR32.SYS, 11 lines: comm type (0 local, 1 serial, 2 telnet), the line's
// handle (-1: the door's standard input and output), baud, BBS id, user record, real name, alias, security level,
// minutes left, emulation (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 maximum
// graphics), node. Lines after the eleventh are ignored.
DropInfo ParseDoor32Sys(const std::string& file, std::vector<std::string> lines);

// DOOR.SYS, the 52-line form; the lines used:
//    1 COM port "COM2:" (COM0: local)       2 baud         4 node
//   10 caller's name   11 city   12 home phone   13 data phone
//   15 security level  17 last call's date "mm/dd/yy"   19 minutes left
//   20 graphics "GR" (ANSI), "NG" or "7E"   26 user record
//   31 daily download limit in kilobytes     35 sysop's name  36 alias
//   44 time of this call "hh:mm"             45 time of the last call
// (both also as "hh:mm AM" / "hh:mm PM", as some BBS software writes them)
DropInfo ParseDoorSys(const std::string& file, std::vector<std::string> lines);

// "hh:mm" for a 12-hour "h:mm PM" or "hh:mm AM"; any other text as it is.
std::string TwentyFourHour(const std::string& time);

// DOOR32.SYS or DOOR.SYS by the file's name, any case; another name is
// told by its first line ("COMn:" begins a DOOR.SYS).
DropInfo ParseDropFile(const std::string& file, std::vector<std::string> lines);

}  // namespace yakka
