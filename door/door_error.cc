/*
 * Only the number goes into the text, not the error's own detail.
 */
#include "door/door_error.h"

namespace yakka {

std::string ErrorHandlerMessage(int number) {
  return "Error " + std::to_string(number) + " has occurred, returning to system...";
}

}  // namespace yakka
