#include "resident/messages.h"

namespace yakka {

std::string AnsiForAttribute(uint8_t attribute, bool monochrome) {
  static constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  std::string sgr = "\x1b[0";
  if (attribute & 0x08) sgr += ";1";
  if (attribute & 0x80) sgr += ";5";
  if (monochrome) {
    if ((attribute & 0x70) > ((attribute & 0x07) << 4)) sgr += ";7";  // dark on light
    return sgr + "m";
  }
  sgr += ";3";
  sgr += kAnsiDigit[attribute & 7];
  sgr += ";4";
  sgr += kAnsiDigit[(attribute >> 4) & 7];
  sgr += "m";
  return sgr;
}

void MessageWriter::line(std::string_view text) {
  if (ansi_ && !text.empty()) {
    // Reset before the line end so a scrolling terminal does not paint the
    // new line in the message's background, and the shell gets its colours
    // back afterwards.
    std::fprintf(out_, "%s%.*s\x1b[0m\n", AnsiForAttribute(attribute_, monochrome_).c_str(),
                 static_cast<int>(text.size()), text.data());
  } else {
    std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  std::fflush(out_);
}

}  // namespace yakka
