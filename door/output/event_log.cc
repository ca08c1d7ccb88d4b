#include "door/output/event_log.h"

#include <string>

#include "door/output/text.h"

namespace yakka {

void WriteLogLine(const Files& files, const std::string& log_file, const Clock& clock,
                  std::string_view text) {
  // The stamp is the moment of writing, not when the event began. One
  // append per line, under Files' lock, keeps lines of other nodes whole.
  std::string line = "+ " + FormatTime(clock.now()) + "  ";
  line += Trim(text);  // blanks around the event never reach the log
  line += "\r\n";
  files.append(log_file, line);
}

}  // namespace yakka
