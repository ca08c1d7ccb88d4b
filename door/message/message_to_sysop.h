// The caller's message to the sysop: header and subject, the door's line
// editor or the host BBS's full-screen editor, then the message base.
#pragma once

#include <string>

#include "door/output/terminal.h"

namespace yakka {

struct MessageRequest {
  std::string message_file = "MSGTMP";
  std::string message_directory;  // BbsConfig's message-base directory
  std::string from;               // the caller's full name
  std::string to;                 // the sysop's full name
  std::string subject;            // proposed: the reason for chat, may be empty
  int board = 1;                  // DoorSettings' message board
  std::string closing_line;       // "--- YAKKA " + version
};

// The request every outcome that offers a message makes.
MessageRequest MessageRequestFor(const DoorState& state);

// Lets the caller write and save (or abandon) the message. A message the
// caller saves is in the message base when this returns; when the base
// does not take it, its text is kept in a file of its own (unsent_message.h)
// and the store's error goes on to the error handler.
void LeaveMessageToSysop(Terminal& terminal, const MessageRequest& request);

}  // namespace yakka
