/*
 * Builds the JSON texts for the page by hand and reads the page's commands back. Names and other
 * texts go through one string escaper, after conversion where they are in code page 437; numbers
 * and flags are written directly.
 */
#include "web/browser_messages.h"

#include <charconv>

#include "common/screen/cp437.h"

namespace yakka {

std::string JsonString(std::string_view cp437_text) { return JsonUtf8String(Cp437ToUtf8(std::string(cp437_text))); }

std::string JsonUtf8String(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : utf8) {
    // Unsigned, because a UTF-8 byte such as 0xc3 would be negative in a signed char and count as
    // a control character.
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string DoorListMessage(const std::vector<DoorSummary>& doors) {
  std::string out = "n[";
  for (size_t i = 0; i < doors.size(); ++i) {
    const DoorSummary& d = doors[i];
    if (i > 0) out += ',';
    out += "{\"node\":" + std::to_string(d.node);
    out += ",\"caller\":" + JsonString(d.caller);
    out += ",\"city\":" + JsonString(d.city);
    out += ",\"stage\":" + JsonString(d.stage);
    out += ",\"reason\":" + JsonString(d.reason);
    out += ",\"seconds\":" + std::to_string(d.seconds_in_door);
    out += std::string(",\"yelling\":") + (d.yelling ? "true" : "false") + "}";
  }
  out += "]";
  return out;
}

std::string NodeViewersMessage(const std::vector<NodeViewer>& others) {
  std::string out = "c[";
  for (size_t i = 0; i < others.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"user\":" + JsonUtf8String(others[i].user) +
           ",\"watching\":" + (others[i].watching ? "true" : "false") + "}";
  }
  return out + "]";
}

std::optional<PageCommand> ParsePageCommand(std::string_view message) {
  if (message.empty()) return std::nullopt;
  PageCommand command;
  std::string_view rest = message.substr(1);
  switch (message[0]) {
    case 'a':
    case 'w': {
      int node = 0;
      auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), node);
      // The number has to fill the rest of the message: "3x" stops early and is refused, as are
      // "0" and "65536" by the range and an empty rest by the error code.
      if (ec != std::errc() || end != rest.data() + rest.size() || node < 1 || node > 65535) {
        return std::nullopt;
      }
      command.kind = message[0] == 'w' ? PageCommand::kWatch : PageCommand::kAttach;
      command.node = node;
      return command;
    }
    case 'k':
      if (rest.empty()) return std::nullopt;
      command.kind = PageCommand::kKeys;
      command.keys = std::string(rest);
      return command;
    case 'd':
      // Detach takes no argument, so "d3" is refused rather than half understood.
      if (!rest.empty()) return std::nullopt;
      command.kind = PageCommand::kDetach;
      return command;
    default:
      return std::nullopt;
  }
}

}  // namespace yakka
