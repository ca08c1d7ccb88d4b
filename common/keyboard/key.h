// A key as the PC's keyboard read gives it: an ordinary character (1-255,
// code page 437) or an extended key, character 0 with the BIOS scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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
// Alt-Space: the BIOS gives it as a blank with scan 57; here it is an
// extended key like the other Alt keys, so it is never typed text.
constexpr uint8_t kAltSpace = 57;
constexpr uint8_t kAltBackspace = 14;
constexpr uint8_t kAltEnter = 28;
constexpr uint8_t kAltTab = 165;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
// Shift-, Ctrl- and Alt-F1..F10 each run on from their F1.
constexpr uint8_t kShiftF1 = 84;
constexpr uint8_t kCtrlF1 = 94;
constexpr uint8_t kAltF1 = 104;
constexpr uint8_t kShiftF11 = 135;  // then Shift-F12, Ctrl-F11, Ctrl-F12, Alt-F11, Alt-F12
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
constexpr uint8_t kCtrlUp = 141;
constexpr uint8_t kCtrlDown = 145;
constexpr uint8_t kAltUp = 152;
constexpr uint8_t kAltLeft = 155;
constexpr uint8_t kAltRight = 157;
constexpr uint8_t kAltDown = 160;
// The PC gives Shift with a grey arrow as the plain arrow; a terminal tells
// them apart, and these codes (unused by the BIOS) keep them apart here.
constexpr uint8_t kShiftUp = 200;
constexpr uint8_t kShiftDown = 201;
constexpr uint8_t kShiftLeft = 202;
constexpr uint8_t kShiftRight = 203;
}  // namespace scan

// Codes of the ordinary keys the programs name.
namespace keys {
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kSpace = 32;
// What most terminals send for their Backspace key.
constexpr uint8_t kDelete = 127;

// Both codes a Backspace key sends erase the character before the cursor.
constexpr bool Erases(uint8_t code) { return code == kBackspace || code == kDelete; }
}  // namespace keys

// The scan code of Alt + letter (a-z or A-Z), 0 for any other character.
constexpr uint8_t AltScanCode(char letter) {
  // The PC keyboard's letter rows, each starting at its first key's scan code.
  struct Row {
    std::string_view keys;
    uint8_t first;
  };
  constexpr Row kRows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper < 'A' || upper > 'Z') return 0;
  for (const Row& row : kRows) {
    const size_t at = row.keys.find(upper);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.first + at);
  }
  return 0;
}
// The scan code of Alt + any key that gives a printable ASCII character
// (letters, digits, punctuation, Space), as the PC keyboard's key under it:
// Alt-! is Alt-1. 0 for anything else.
uint8_t AltKeyScanCode(char c);

}  // namespace yakka
