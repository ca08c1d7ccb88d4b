// Run-wide values of one run of the door, fixed at start-up except where a
// later step changes them (paging-off, the chat switches, the time).
#pragma once

#include <cstdint>
#include <string>

#include "common/host/text.h"
#include "common/version.h"

namespace yakka {

struct RunValues {
  std::string system_directory;  // ends with a separator, or empty
  bool forced = false;           // /F: the sysop breaks in
  bool paging_off = false;       // Scroll Lock at start, or PAGESTAT.RA
  bool local_mode = false;       // baud rate 0
  std::string no_local_console;  // why the door's terminal is not its local console, for the log; empty when it is
  bool sysop_unreachable = false;   // no local screen and no console socket: nobody can answer a yell
  bool ansi = false;             // from the caller record, toggled by the sysop
  bool colour_display = true;
  int page_status = 1;           // PAGESTAT.RA: 2 paging off, 3 no page limit
  int today = 1;                 // 1 = Sunday .. 7 = Saturday
  int port = 1;                  // 1 = COM1
  int32_t baud = 0;
  std::string last_minute;       // two digits, for the watch
  // Set by the page checks, read by the information window and the message.
  bool vip = false;
  std::string reason;            // the reason for chat, empty when not asked
  std::string page_alert;        // YAKKA_PAGE_ALERT: the sysop's command run as a yell starts
  std::string message_alert;     // YAKKA_MESSAGE_ALERT: run once a message is stored
};

}  // namespace yakka
