#include "door/output/display_file.h"

#include "door/output/control_codes.h"
#include "door/output/terminal.h"
#include "door/output/text_lines.h"

namespace yakka {

std::string DisplayFileName(const DoorState& state, std::string_view base_name) {
  std::string name = state.bbs.display_directory;
  name += base_name;
  name += state.run.ansi ? ".ANS" : ".ASC";
  return name;
}

void SendFileLines(Terminal& terminal, const std::string& name, bool local_echo,
                   const std::function<bool()>& after_line) {
  // A piece at a time, so a file of any size costs a few KB of memory.
  TextLines lines(*terminal.services().files, name);
  Terminal::Batch batch(terminal);
  std::string piece;
  std::string carried;  // a code character cut off from its letter
  bool whole = true;
  bool line_start = true;
  while (lines.next(piece, &whole)) {
    piece.insert(0, carried);
    carried.clear();
    if (!whole) {
      // An overlong line goes in parts; a code is never split between two.
      if (!piece.empty() && (piece.back() == kCallerCode || piece.back() == kSystemCode)) {
        carried = piece.back();
        piece.pop_back();
      }
      terminal.send(piece, local_echo);
      line_start = false;
      continue;
    }
    terminal.send_line(piece, local_echo);
    line_start = true;
    if (after_line && !after_line()) return;
  }
  // The file ended inside an overlong line: it still gets its line end.
  if (!line_start) terminal.send_line(carried, local_echo);
}

bool ShowDisplayFile(Terminal& terminal, std::string_view base_name) {
  const Files& files = *terminal.services().files;
  const std::string name = DisplayFileName(terminal.state(), base_name);
  if (!files.exists(name)) return false;
  // The key seen after each line, before the next: S or s stops the file,
  // any other key is read and dropped, so typing ahead never pauses it.
  SendFileLines(terminal, name, true, [&] {
    const uint8_t key = terminal.key_now();
    return key != 'S' && key != 's';
  });
  return true;
}

}  // namespace yakka
