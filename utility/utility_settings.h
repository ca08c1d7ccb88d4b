// The utility's working copy of every setting of the control file
// YAKKA.CTL. Colours and times stay text as typed; only the colour picker
// takes colours apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/files/files.h"

namespace yakka::cfg {

struct PageTimes {
  std::string start;
  std::string end;
  bool operator==(const PageTimes&) const = default;
};

struct UtilitySettings {
  static constexpr int kMaxSongs = 256;
  static constexpr int kFunctionKeys = 10;

  std::array<std::string, kFunctionKeys> fkeys;  // F1..F10
  std::string song_path;
  std::vector<std::string> songs;  // at most kMaxSongs
  bool split_screen = false;
  int16_t message_board = 1;
  std::string yell_prompt = "YooHoo!";
  bool ask_reason = false;
  bool autoprompt = false;
  bool capture = false;
  std::string capture_file = "YAKKA.CAP";
  bool abbreviations = false;
  std::string bar = "15,1";
  std::string sysop_text = "14,0";
  std::string user_text = "11,0";
  std::string system_text = "12,0";
  std::string log_file = "YAKKA.LOG";
  std::array<PageTimes, 7> page_times;  // Sunday first

  bool operator==(const UtilitySettings&) const = default;
};

}  // namespace yakka::cfg
