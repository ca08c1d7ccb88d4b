// The door's settings from the control file YAKKA.CTL, and the hour
// messages from YAKKA.MSG. Every field holds its default before the file
// is read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace yakka {

struct ColourPair {
  int fg = 7;  // 0-15, 16-31 blinking
  int bg = 0;  // 0-7
  bool operator==(const ColourPair&) const = default;
};

struct DoorSettings {
  static constexpr int kMaxSongs = 128;
  static constexpr int kFunctionKeys = 10;

  std::string log_file;         // default: system directory + "YAKKA.LOG"
  std::string page_start;       // "hh:mm", default the host BBS's page times
  std::string page_end;
  std::array<std::string, kFunctionKeys> fkey_commands;  // F1..F10
  bool split_screen = false;
  std::string song_directory;   // ends with a backslash; default system directory
  std::vector<std::string> songs;  // at most kMaxSongs
  int16_t message_board = 1;
  std::string yell_prompt = "Bleep! ";
  bool ask_reason = false;
  bool autoprompt = false;
  bool capture = false;
  std::string capture_file;     // default: system directory + "YAKKA.CAP"
  bool abbreviations = false;
  ColourPair bar{15, 1};
  ColourPair sysop_text{14, 0};
  ColourPair user_text{11, 0};
  ColourPair system_text{12, 0};
};

// 24 hour messages and the default one. A message is either a display-file
// reference ("@NAME", one line, no line end) or lines each ending CR LF.
struct HourMessages {
  std::array<std::string, 24> hours;
  std::string default_message;
};

}  // namespace yakka
