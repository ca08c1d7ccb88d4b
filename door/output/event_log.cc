#include "door/output/event_log.h"

#include <string>

#include "door/output/text.h"

namespace yakka {

void WriteLogLine(const Files& files, const std::string& log_file, const Clock& clock,
                  std::string_view text) {
  // The stamp is the moment of writing, not when the event began. One
  // append per line, under Files' lock, keeps lines of other nodes whole.
  std::string line = "+ " + FormatTime(clock.now()) + "  ";
  // A value with a line end in it (a caller's name, an answer) must not
  // start a line of its own that reads like another event.
  std::string one_line(text);
  for (char& c : one_line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  line += Trim(one_line);  // blanks around the event never reach the log
  line += "\r\n";
  files.append(log_file, line);
}

}  // namespace yakka
