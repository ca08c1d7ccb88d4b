#include "door/chat/file_view.h"

#include <cstdint>
#include <string>

#include "door/run_values.h"
#include "door/chat/split_screen.h"
#include "door/output/node_status.h"
#include "door/output/text_lines.h"

namespace yakka {
namespace {

bool IsMoreAnswer(uint8_t key) { return key == 'Y' || key == 'y' || key == 'N' || key == 'n' || key == '\r'; }

// More (Y/n) until an answer comes; true when the sysop or the caller wants
// more. The ten characters of the prompt are wiped either way.
bool WantsMore(Terminal& terminal) {
  terminal.send(terminal.colour(12, 0) + "More (" + terminal.colour(14, 0) + "Y" + terminal.colour(12, 0) +
                "/" + terminal.colour(14, 0) + "n" + terminal.colour(12, 0) + ")");
  uint8_t answer;
  do answer = terminal.wait_key();
  while (!IsMoreAnswer(answer));
  terminal.send(std::string(10, '\b') + std::string(10, ' ') + std::string(10, '\b') + terminal.colour(15, 0));
  return answer != 'N' && answer != 'n';
}

void ShowPages(Terminal& terminal, const std::string& name) {
  terminal.send(terminal.colour(12, 0) + "\f" + "Viewing: " + terminal.colour(14, 0) + name +
                terminal.colour(15, 0) + kLineEnd);
  TextLines lines(*terminal.services().files, name);
  // Counts from 1 so the first page, which carries the "Viewing: " line,
  // holds one line less.
  int counter = kPageLines - kFirstPageLines;
  uint8_t stop_key = 0;
  std::string line;
  bool more = lines.next(line);
  while (more && stop_key != 'S' && stop_key != 's') {
    terminal.send_line(line);
    more = lines.next(line);
    // No prompt after the last line: there is nothing more to ask for.
    if (++counter >= kPageLines && more) {
      counter = 0;
      if (!WantsMore(terminal)) return;
    }
    // Any other key is read and dropped, so typing ahead never stops it.
    stop_key = terminal.key_now();
  }
}

}  // namespace

ChatStep ViewFile(Terminal& terminal, ChatSession& session) {
  const DoorState& state = terminal.state();
  ReportStage(terminal, console_protocol::Stage::kFileView);
  CloseLine(terminal, session);
  session.line.clear();
  if (session.split_screen()) ClearSplitScreen(terminal, session);
  SendSystemLine(terminal, "One moment, " + state.bbs.sysop_first_name + " wants to show you something...");

  terminal.local_write(terminal.colour(10, 0) + state.bbs.sysop_first_name + ", give name of file to view: ");
  const std::string name = terminal.read_local_line(kViewNameLength);
  // A name that is no file shows nothing of its own: the finish line says it.
  if (!name.empty() && terminal.services().files->exists(name)) ShowPages(terminal, name);

  terminal.send(std::string(kLineEnd) + terminal.colour(7, 0) + terminal.colour(12, 0) +
                "Finished viewing, press a key to continue..." + terminal.colour(7, 0) + kLineEnd);
  terminal.draw_status_bar();
  // An extended local key gives 0 and does not count.
  while (terminal.wait_key() == 0) {
  }
  ReportStage(terminal, console_protocol::Stage::kChat);
  if (session.split_screen()) SetUpSplitScreen(terminal, session);
  return ChatStep::kGoOn;
}

}  // namespace yakka
