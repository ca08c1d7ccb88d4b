// A host file the door cannot take (a record too short, a line it cannot
// read), or a number too large for its field: the door's run-time error with
// its number, as a FileError is for the file operations themselves.
#pragma once

#include "common/files/file_error.h"

namespace yakka {

class HostError : public FileError {
 public:
  using FileError::FileError;
};

}  // namespace yakka
