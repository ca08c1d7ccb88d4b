// The door's one error handler and its other endings, as main carries them
// out: the local beep and a message on the local screen only. Nothing goes
// to the caller, nothing is logged and the caller record is not written
// back, so the host BBS keeps its own record of the call.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "common/console/console.h"

namespace yakka {

// The handler's number for an exception that is not a FileError: the
// standard library's out-of-memory, text-too-long and argument errors.
int ErrorNumberFor(const std::exception& error);

// Beeps and prints ErrorHandlerMessage(number) at the cursor in the current
// local colour, as one line. Returns the message for Console::close.
std::string ShowRunTimeError(Console& console, int number);

// Beeps and prints `message` on a line of its own (the fatal start-up
// messages, "Carrier lost").
void ShowEndMessage(Console& console, std::string_view message);

}  // namespace yakka
