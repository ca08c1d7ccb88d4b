// The door's run-time error handler is entered from anywhere in place of the
// failing step: a DoorError (or a FileError from common/) thrown up to main,
// which prints "Error N has occurred, returning to system..." and ends.
#pragma once

#include <string>

#include "common/host/host_error.h"

namespace yakka {

// The host files' readers and the door's own steps throw the same error.
using DoorError = HostError;

// How the door ends other than by its normal finish or an error; thrown up
// to main. The thrower has already shown its message on the local screen
// (never to the caller); main keeps it readable in the sysop's terminal
// after the door has ended. An empty message is an end without words (the
// sysop's terminal asked the door to stop).
struct DoorEnd {
  std::string message;
};

// "Error " + number + " has occurred, returning to system...".
std::string ErrorHandlerMessage(int number);

}  // namespace yakka
