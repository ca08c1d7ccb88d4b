// What a BBS of today hands a door in DOOR32.SYS or DOOR.SYS, in one plain
// record, and the failure that names the file and line at fault.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace yakka {

enum class CommType { kLocal = 0, kSerial = 1, kTelnet = 2 };
enum class DropFormat { kDoor32Sys, kDoorSys };

struct DropInfo {
  DropFormat format = DropFormat::kDoor32Sys;
  CommType comm = CommType::kLocal;
  int handle = -1;        // DOOR32.SYS: the open descriptor of the line; -1 standard input
  int com_port = 0;       // DOOR.SYS: COMn (0: COM0)
  int32_t baud = 0;
  int node = 0;
  int32_t user_record = 0;
  std::string caller_name;
  std::string alias;
  std::string city;
  std::string home_phone;
  std::string data_phone;
  int32_t security = 0;
  int32_t minutes_left = 0;
  bool ansi = false;
  std::string last_date;  // "mm-dd-yy"
  std::string last_time;  // "hh:mm"
  std::string call_time;  // DOOR.SYS: when this call began, "hh:mm"
  int32_t download_limit = 0;
  std::string bbs_name;
  std::string sysop_name;
  // Set for a host whose files name no call: the call is then the same
  // user on the same node for the minutes left.
  bool no_call_identity = false;
};

class DropFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "FILE line N: WHAT", the form of every complaint about a drop file.
[[noreturn]] void FailAt(const std::string& file, size_t line, const std::string& what);

}  // namespace yakka
