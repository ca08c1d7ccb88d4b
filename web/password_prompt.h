// Reads a new password for --add-user: twice without echo on a terminal,
// or one line from standard input when it is not one (for scripts).
#pragma once

#include <optional>
#include <string>

namespace yakka {

// Nullopt with `error` set when no acceptable password was given.
std::optional<std::string> ReadNewPassword(std::string* error);

}  // namespace yakka
