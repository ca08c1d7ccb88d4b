// What known BBS hosts write wrongly in their drop files, one plain record
// per host and drop file, and the reading that puts it right. A host is
// told by the BBS name on line 4 of DOOR32.SYS, or a DOOR.SYS by its shape.
#pragma once

#include <optional>
#include <string>

#include "dropfile/drop_info.h"

namespace yakka {

struct HostQuirks {
  const char* host;  // as the guide names it
  DropFormat format;
  // DOOR32.SYS: line 4 begins with this name.
  const char* bbs_name_prefix;
  // DOOR.SYS: line 13 holds a name (letters, no digit) where the data phone
  // belongs, and line 45 always this time.
  const char* fixed_last_time;
  bool minutes_left_in_seconds;   // DOOR32.SYS line 9: 60 times the minutes
  bool call_time_is_write_time;   // DOOR.SYS line 44: when the file was written
  bool data_phone_is_name;        // DOOR.SYS line 13
  // The file tells one call from the next by nothing the door can trust.
  bool no_call_identity;
};

// The record of the host that wrote `info`, if it is a known one.
std::optional<HostQuirks> KnownHost(const DropInfo& info);

// `info` as the host meant it: minutes that are minutes, and what the host
// fills with something else left empty.
void ApplyHostQuirks(const HostQuirks& quirks, DropInfo& info);

}  // namespace yakka
