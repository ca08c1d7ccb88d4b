// What the door takes from the host BBS's CONFIG.RA.
#pragma once

#include <cstdint>
#include <string>

namespace yakka {

struct BbsConfig {
  std::string page_start;         // "hh:mm"
  std::string page_end;           // "hh:mm"; "00:00" becomes "24:00"
  std::string fkey_notice;        // shown to the caller when the sysop runs an F-key command
  std::string display_directory;  // upper case, ends with a backslash
  std::string message_directory;  // upper case, ends with a backslash
  std::string external_editor;    // upper case, cut before the first blank
  std::string sysop_name;
  std::string sysop_first_name;
  int16_t max_pages = 0;
  int16_t yell_seconds = 0;
};

}  // namespace yakka
