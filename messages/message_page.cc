/*
 * Lays out one message as labelled header lines, a rule and the body. The text is wrapped before
 * it is converted, since the width counts bytes and a byte is one column only in code page 437.
 */
#include "messages/message_page.h"

#include "common/screen/cp437.h"
#include "messages/message_lines.h"

namespace yakka {

std::string FormatMessagePage(const BaseMessage& message, const std::string& text, size_t width) {
  const MessageHeader& h = message.header;
  std::string out;
  out += "Message : " + std::to_string(h.number) + " on board " + std::to_string(h.board) +
         (message.received() ? " (received)" : " (new)") + "\n";
  out += "Date    : " + Cp437ToUtf8(h.date) + " " + Cp437ToUtf8(h.time) + "\n";
  out += "From    : " + Cp437ToUtf8(h.from) + "\n";
  out += "To      : " + Cp437ToUtf8(h.to) + ((h.attribute & kPrivateAttribute) ? " (Private)" : "") + "\n";
  out += "Subject : " + Cp437ToUtf8(h.subject) + "\n";
  // A width of 60 gives a rule of 60; 0 (not wrapped) and anything above 79 give 79.
  out += std::string(width > 0 && width < 79 ? width : 79, '-') + "\n";
  for (const std::string& line : MessageLines(text, width)) out += Cp437ToUtf8(line) + "\n";
  return out;
}

}  // namespace yakka
