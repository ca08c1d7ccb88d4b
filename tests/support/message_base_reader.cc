/*
 * Loads the five files whole, then walks the headers and checks each against the text blocks and
 * the two index records at the same position. Faults are collected instead of thrown, so a damaged
 * base still yields its readable messages.
 */
#include "tests/support/message_base_reader.h"

#include <fstream>
#include <sstream>

#include "tests/support/little_endian.h"

namespace yakka::test {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A length byte and up to `capacity` characters.
std::string Text(const std::string& b, size_t at, size_t capacity) {
  size_t n = static_cast<unsigned char>(b[at]);
  // A damaged length byte is cut to the field's capacity, so it cannot pull in the next field.
  if (n > capacity) n = capacity;
  return b.substr(at + 1, n);
}

}  // namespace

MessageBase ReadMessageBase(const std::string& directory) {
  const std::string info = ReadFile(directory + "MSGINFO.BBS");
  const std::string txt = ReadFile(directory + "MSGTXT.BBS");
  const std::string hdr = ReadFile(directory + "MSGHDR.BBS");
  const std::string idx = ReadFile(directory + "MSGIDX.BBS");
  const std::string to_idx = ReadFile(directory + "MSGTOIDX.BBS");
  MessageBase base;
  // With a shorter file both numbers stay 0, and each header with a positive number is then
  // reported as past the highest.
  if (info.size() >= 6) {
    base.highest = Le16At(info, 2);
    base.count = Le16At(info, 4);
  }
  int live = 0;
  const auto fault = [&base](size_t record, const std::string& what) {
    base.faults.push_back("header " + std::to_string(record + 1) + ": " + what);
  };
  // Takes whole records only: 400 bytes give two headers, and the 26 bytes left over are ignored.
  for (size_t r = 0; (r + 1) * 187 <= hdr.size(); ++r) {
    const std::string h = hdr.substr(r * 187, 187);
    BaseMessage m;
    m.number = Le16At(h, 0);
    m.board = static_cast<unsigned char>(h[26]);
    m.attribute = static_cast<unsigned char>(h[24]);
    const bool deleted = (m.attribute & 1) != 0;
    const bool received = (m.attribute & 16) != 0;
    m.to = Text(h, 42, 35);
    m.from = Text(h, 78, 35);
    m.subject = Text(h, 114, 72);
    const int first = Le16At(h, 8);
    const int blocks = Le16At(h, 10);
    // The sign tests come first, so the cast sees a positive sum. Blocks 3 and 4 need 5 * 256 =
    // 1280 bytes of text.
    if (first < 0 || blocks < 1 || static_cast<size_t>(first + blocks) * 256 > txt.size()) {
      fault(r, "text blocks " + std::to_string(first) + "+" + std::to_string(blocks) + " past MSGTXT.BBS");
    } else {
      for (int b = first; b < first + blocks; ++b) m.text += Text(txt, static_cast<size_t>(b) * 256, 255);
    }
    // Three bytes per message: its number, or -1 once deleted, then the board, which must match
    // even for a deleted one.
    if ((r + 1) * 3 > idx.size()) {
      fault(r, "no MSGIDX.BBS record");
    } else if (Le16At(idx, r * 3) != (deleted ? -1 : m.number) || static_cast<unsigned char>(idx[r * 3 + 2]) != m.board) {
      fault(r, "MSGIDX.BBS record does not match");
    }
    // Deleted is tested before received, so a message with both bits set must read "* Deleted *".
    if ((r + 1) * 36 > to_idx.size()) {
      fault(r, "no MSGTOIDX.BBS record");
    } else if (Text(to_idx, r * 36, 35) != (deleted ? "* Deleted *" : received ? "* Received *" : m.to)) {
      fault(r, "MSGTOIDX.BBS record does not match");
    }
    if (!deleted) ++live;
    // Compares with the header just before, deleted or not: in 5, 3, 4 only the 3 is a fault.
    if (!base.messages.empty() && m.number <= base.messages.back().number) {
      fault(r, "number " + std::to_string(m.number) + " not above " + std::to_string(base.messages.back().number));
    }
    if (m.number > base.highest) fault(r, "number " + std::to_string(m.number) + " past the highest");
    base.messages.push_back(m);
  }
  if (base.count != live) {
    base.faults.push_back("MSGINFO.BBS counts " + std::to_string(base.count) + " messages, the headers hold " +
                          std::to_string(live));
  }
  return base;
}

}  // namespace yakka::test
