// Line input of the two-sided terminal: read a line from either keyboard,
// read a local line from the sysop's.
#include <string>

#include "door/run_values.h"
#include "door/output/terminal.h"
#include "door/output/text.h"

namespace yakka {

namespace {

constexpr std::string_view kRubOut = "\b \b";
constexpr std::string_view kBell = "\a";

// Control keys that would smuggle codes into the line are refused audibly.
bool Refused(uint8_t code) {
  return code == 1 || code == 6 || code == 7 || code == 10 || code == 11 || code == 12;
}

bool Typeable(uint8_t code) { return code >= 32 && code <= 127; }

}  // namespace

std::string Terminal::read_line(std::string& line, int max_length) {
  send(line);
  for (;;) {
    const uint8_t code = wait_key();
    if (code == '\r') break;
    if (Refused(code)) {
      send(kBell);
    } else if (code == '\b') {
      if (line.empty()) continue;
      line.pop_back();
      send(kRubOut);
    } else if (Typeable(code) && static_cast<int>(line.size()) < max_length) {
      line += static_cast<char>(code);
      send(std::string(1, static_cast<char>(code)));
    }
  }
  send(kLineEnd);
  return Trim(line);
}

std::string Terminal::read_local_line(int max_length) {
  std::string line;
  for (;;) {
    const Key key = wait_local_key();
    if (key.extended()) continue;
    const uint8_t code = key.ch;
    if (code == '\r') break;
    if (Refused(code)) {
      send(kBell);  // the caller hears it too
    } else if (code == '\b') {
      if (line.empty()) continue;
      line.pop_back();
      local_write(kRubOut);
    } else if (Typeable(code) && static_cast<int>(line.size()) < max_length) {
      line += static_cast<char>(code);
      local_write(std::string(1, static_cast<char>(code)));
    }
  }
  local_write(kLineEnd);
  return Trim(line);
}

}  // namespace yakka
