// The door's run-time error handler is entered from anywhere in place of the
// failing step: a DoorError (or a FileError from common/) thrown up to main,
// which prints "Error N has occurred, returning to system..." and ends.
#pragma once

#include <string>

#include "common/file_error.h"

namespace yakka {

class DoorError : public FileError {
 public:
  using FileError::FileError;
};

// How the door ends other than by its normal finish; thrown up to main.
struct DoorEnd {
  std::string message;  // shown on the local screen, then after the door ended
};

std::string ErrorHandlerMessage(int number);

}  // namespace yakka
