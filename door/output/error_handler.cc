/*
 * Turns exceptions into error numbers and prints the door's closing messages on the local console.
 * Both printing functions beep, write the text and call present last.
 */
#include "door/output/error_handler.h"

#include <new>
#include <stdexcept>

#include "common/files/file_error.h"
#include "door/door_error.h"
#include "door/output/local_writer.h"
#include "door/run_values.h"

namespace yakka {

// FileError goes first because it carries its own number. An exception matching none of the tests
// gets the argument error number.
int ErrorNumberFor(const std::exception& error) {
  if (const auto* file = dynamic_cast<const FileError*>(&error)) return file->number();
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return error_number::kOutOfMemory;
  if (dynamic_cast<const std::length_error*>(&error) != nullptr) return 14;  // out of text space
  return error_number::kArgumentOutOfRange;
}

std::string ShowRunTimeError(Console& console, int number) {
  std::string message = ErrorHandlerMessage(number);
  console.beep();
  LocalWrite(console, message + kLineEnd);
  console.present();
  return message;
}

void ShowEndMessage(Console& console, std::string_view message) {
  console.beep();
  // Skipped at column 1, where it would leave a blank line.
  if (console.screen().cursor_col() != 1) LocalWrite(console, kLineEnd);
  LocalWrite(console, std::string(message) + kLineEnd);
  console.present();
}

}  // namespace yakka
