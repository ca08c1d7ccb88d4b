// A key as the PC's keyboard read gives it: an ordinary character (1-255,
// code page 437) or an extended key, character 0 with the BIOS scan code.
#pragma once

#include <cstdint>

namespace yakka {

struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;

  bool extended() const { return ch == 0; }
  bool operator==(const Key&) const = default;

  static constexpr Key Char(uint8_t c) { return Key{c, 0}; }
  static constexpr Key Extended(uint8_t scan_code) { return Key{0, scan_code}; }
};

// BIOS scan codes of the extended keys the programs use.
namespace scan {
constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kCtrlHome = 119;
constexpr uint8_t kAltSpace = 57;  // not a BIOS extended key; used only by the resident viewer
}  // namespace scan

// The scan code of Alt + letter (a-z or A-Z), 0 for any other character.
uint8_t AltScanCode(char letter);

}  // namespace yakka
