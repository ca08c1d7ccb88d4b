// The caller's data from the drop file EXITINFO.BBS.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace yakka {

struct CallerInfo {
  std::string full_name;
  std::string first_name;
  std::string city;
  std::string data_phone;   // "None" when empty
  std::string home_phone;   // "None" when empty
  std::string last_time;    // "hh:mm"
  std::string last_date;    // "mm-dd-yy"
  std::array<std::string, 4> flags;  // flag strings of A, B, C, D: "X-X-----"
  int32_t security = 0;
  int16_t code_q = 0;  // offsets 377, 381, 379, 383
  int16_t code_r = 0;
  int16_t code_s = 0;
  int16_t code_t = 0;
  int16_t minutes_used = 0;
  // Minutes used + minutes left: 32-bit, since the sum of two 16-bit fields
  // may not fit 16 bits; minutes left is written back clamped to 16 bits.
  int32_t time_total = 0;
  int16_t page_count = 0;   // of this run: stored count + 1
  int16_t download_limit = 0;
  uint8_t wants_chat = 255;
  bool ansi = false;               // attribute bit 3
  bool full_screen_editor = false; // attribute bits 6 and 3

  int minutes_left() const { return time_total - minutes_used; }
  // "Name from City", or the name alone when the host gave no city.
  std::string name_and_city() const {
    if (city.find_first_not_of(' ') == std::string::npos) return full_name;
    return full_name + " from " + city;
  }
};

}  // namespace yakka
