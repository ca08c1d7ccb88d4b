// The sysop's ignore list YAKKA.IGN and VIP list YAKKA.VIP: optional text
// files in the system directory, one full user name per line. No comments,
// no wildcards; a missing file is an empty list.
#pragma once

#include <string>
#include <string_view>

#include "common/files/files.h"

namespace yakka {

inline constexpr const char* kIgnoreListName = "YAKKA.IGN";
inline constexpr const char* kVipListName = "YAKKA.VIP";

// The line without its surrounding blanks, upper case, equals the name in
// upper case. Blanks inside count: "JOE  CALLER" is not "JOE CALLER".
bool NameLineMatches(std::string_view line, std::string_view full_name);

// True when the file at `path` exists and one of its lines matches.
bool NameListed(const Files& files, const std::string& path, std::string_view full_name);

}  // namespace yakka
