// The texts yakkatsr writes when started, and how they are coloured.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/version.h"

namespace yakka {

inline constexpr std::string_view kVersionLine = "YAKKATSR V" YAKKA_VERSION " (05/23/91)";
inline constexpr std::string_view kInstalledText = "YAKKATSR Installed...";
inline constexpr std::string_view kAlreadyInstalledText =
    "YAKKATSR is already installed, use /U to un-install.";
inline constexpr std::string_view kRemovedText = "YAKKATSR is now removed from memory...";
inline constexpr std::string_view kUnableToRemoveText = "Unable to un-install YAKKATSR...";
inline constexpr std::string_view kNotInstalledText =
    "YAKKATSR is not installed, try again without /U.";
inline constexpr std::string_view kPopNotInstalledText =
    "YAKKATSR is not installed, start it without --pop first.";
inline constexpr std::string_view kPopNoAnswerText = "YAKKATSR does not answer.";
inline constexpr std::string_view kNameTakenText =
    "YAKKATSR cannot be used: a process of another user holds its name.";

// PC attributes of the three groups of output, colour and monochrome.
struct OutputColours {
  uint8_t version;
  uint8_t message;
  uint8_t popup;
};
inline constexpr OutputColours kColourOutput{14, 11, 31};
inline constexpr OutputColours kMonochromeOutput{15, 7, 112};

// The SGR sequence for a PC attribute: "\x1b[0;1;33;40m" for 14. A
// monochrome terminal (NO_COLOR) gets intensity, blink and reverse only.
std::string AnsiForAttribute(uint8_t attribute, bool monochrome = false);

// Writes message lines in the current colour. Colour sequences go out only
// when `ansi` is set (standard output is a terminal), so that a pipe or a
// file reads the plain texts.
class MessageWriter {
 public:
  MessageWriter(std::FILE* out, bool ansi, bool monochrome)
      : out_(out), ansi_(ansi), monochrome_(monochrome) {}

  void set_colour(uint8_t attribute) { attribute_ = attribute; }
  // The text and a line end; an empty text gives an empty line.
  void line(std::string_view text);

 private:
  std::FILE* out_;
  bool ansi_;
  bool monochrome_;
  uint8_t attribute_ = 7;
};

}  // namespace yakka
