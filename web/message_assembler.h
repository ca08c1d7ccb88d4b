// The page's WebSocket messages put together from the fragments the
// library hands over, each message bounded so a page cannot grow one
// without end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yakka {

class MessageAssembler {
 public:
  static constexpr size_t kMaxMessage = 64 * 1024;

  // Takes one fragment; `last` when it ends the message. The whole message
  // then, else nullopt. Once a message grew past the limit, broken() is
  // true and nothing more is taken.
  std::optional<std::string> add(std::string_view fragment, bool last);
  bool broken() const { return broken_; }

 private:
  std::string partial_;
  bool broken_ = false;
};

}  // namespace yakka
