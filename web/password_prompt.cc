/*
 * Reads one password line, asking twice when standard input is a terminal, and checks its length
 * in bytes. Prompts go to standard error, so standard output stays free of them.
 */
#include "web/password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "web/accounts.h"

namespace yakka {

namespace {

std::optional<std::string> ReadLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  // Drops the carriage return of input with Windows line ends, which would otherwise become part
  // of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> PromptHidden(const char* prompt) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  termios saved{};
  bool hidden = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hidden) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::optional<std::string> line = ReadLine();
  // Put back even when the read failed, or the terminal would stay without echo.
  if (hidden) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::fputs("\n", stderr);
  return line;
}

}  // namespace

std::optional<std::string> ReadNewPassword(std::string* error) {
  std::optional<std::string> password;
  if (isatty(STDIN_FILENO)) {
    password = PromptHidden("New password: ");
    std::optional<std::string> again = PromptHidden("The same again: ");
    if (password && again && *password != *again) {
      *error = "The two passwords differ";
      return std::nullopt;
    }
  } else {
    password = ReadLine();
  }
  if (!password) {
    *error = "No password given";
    return std::nullopt;
  }
  if (password->size() < kShortestPassword) {
    *error = "A password needs at least 8 characters";
    return std::nullopt;
  }
  return password;
}

}  // namespace yakka
