#include "door/output/display_file.h"

#include <vector>

#include "door/output/terminal.h"

namespace yakka {

std::string DisplayFileName(const DoorState& state, std::string_view base_name) {
  std::string name = state.bbs.display_directory;
  name += base_name;
  name += state.run.ansi ? ".ANS" : ".ASC";
  return name;
}

bool ShowDisplayFile(Terminal& terminal, std::string_view base_name) {
  const Files& files = *terminal.services().files;
  const std::string name = DisplayFileName(terminal.state(), base_name);
  if (!files.exists(name)) return false;
  const std::vector<std::string> lines = files.read_lines(name);
  uint8_t last_key = 0;
  for (const std::string& line : lines) {
    if (last_key == 'S' || last_key == 's') break;
    terminal.send_line(line);
    // Any other key is read and dropped, so typing ahead never pauses it.
    last_key = terminal.key_now();
  }
  return true;
}

}  // namespace yakka
