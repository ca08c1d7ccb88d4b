// The messages between yakkaweb and its page over the WebSocket. Each is
// one text frame whose first character says what it is:
//
//   to the page    "n" + JSON array of doors   the list, whenever it changes
//                  "a" + node                  attached to that node
//                  "w" + node                  watching that node: keys are not sent
//                  "r"                         this account may only watch
//                  "c" + JSON array            the other pages on the node: user, watching
//                  "s" + bytes                 terminal output (ANSI, UTF-8)
//                  "b"                         the door rang the bell
//                  "d" + text                  detached, with the reason
//   from the page  "a" + node                  attach to that node
//                  "w" + node                  watch that node
//                  "k" + bytes                 keys as the terminal sends them
//                  "d"                         detach
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/door_link.h"

namespace yakka {

// A JSON string literal of a code page 437 text, in UTF-8. '<', '>' and
// '&' are escaped too, so the text stays data wherever it ends up.
std::string JsonString(std::string_view cp437_text);
// The same for a text that is UTF-8 already.
std::string JsonUtf8String(std::string_view utf8);
std::string DoorListMessage(const std::vector<DoorSummary>& doors);

// Another page attached to the same node, for the console's bar.
struct NodeViewer {
  std::string user;
  bool watching = false;
};
std::string NodeViewersMessage(const std::vector<NodeViewer>& others);

struct PageCommand {
  enum Kind { kAttach, kWatch, kKeys, kDetach } kind = kDetach;
  int node = 0;
  std::string keys;
};
// Nullopt for anything the page never sends.
std::optional<PageCommand> ParsePageCommand(std::string_view message);

}  // namespace yakka
