#include "common/history/event_log.h"

#include <string>

#include "common/host/text.h"

namespace yakka {

void WriteLogLine(const Files& files, const std::string& log_file, const Clock& clock,
                  std::string_view text) {
  // The stamp is the moment of writing, not when the event began. One
  // append per line, under Files' lock, keeps lines of other nodes whole.
  std::string line = "+ " + FormatTime(clock.now()) + "  ";
  // A value with a line end in it (a caller's name, an answer) must not
  // start a line of its own that reads like another event. Other control
  // bytes would act on the terminal of a sysop who follows the log (clear
  // the screen, set its title): they are written in caret notation, ESC as
  // "^[" and DEL as "^?". Bytes from 128 on are CP437 letters and stay.
  std::string one_line;
  one_line.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\r' || c == '\n') {
      one_line += ' ';
    } else if (code < 32 || code == 127) {
      one_line += '^';
      one_line += static_cast<char>(code ^ 0x40);
    } else {
      one_line += c;
    }
  }
  line += Trim(one_line);  // blanks around the event never reach the log
  line += "\r\n";
  files.append(log_file, line);
}

}  // namespace yakka
