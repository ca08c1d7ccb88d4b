/*
 * Collects fragments in one buffer, which the swap empties again for the next message.
 */
#include "web/message_assembler.h"

namespace yakka {

std::optional<std::string> MessageAssembler::add(std::string_view fragment, bool last) {
  if (broken_) return std::nullopt;
  // Exactly 65536 bytes still pass; one more breaks the assembler for good.
  if (partial_.size() + fragment.size() > kMaxMessage) {
    broken_ = true;
    partial_.clear();
    return std::nullopt;
  }
  partial_.append(fragment);
  if (!last) return std::nullopt;
  std::string message;
  message.swap(partial_);
  return message;
}

}  // namespace yakka
