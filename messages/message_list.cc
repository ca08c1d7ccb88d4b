/*
 * Decides which messages a listing or an export takes, and prints the listing. Both ways share
 * MessageSelector, which prepares the filter's texts once and is then asked about each message.
 * SelectMessages works on a base already in memory and returns sorted pointers, while
 * StreamMessageList lets ForEachByNumber bring the messages and writes each row as it comes.
 */
#include "messages/message_list.h"

#include <algorithm>
#include <cstdio>

#include "common/screen/cp437.h"

namespace yakka {

namespace {

// Used on both the filter's name and the message's, so they compare alike. Only a to z change
// case; accented letters must match exactly. A name of blanks alone becomes empty, which in a
// filter means anyone.
std::string Normalised(std::string_view name) {
  size_t begin = name.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "";
  size_t end = name.find_last_not_of(' ');
  std::string out(name.substr(begin, end - begin + 1));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// `text` (CP437) in UTF-8, blanks after it up to `width` columns; a
// longer text is kept whole.
std::string Column(const std::string& text, size_t width) {
  std::string out = Cp437ToUtf8(text);
  // The blanks are counted from the CP437 text, where one byte is one column. "José" has 4 bytes
  // there but 5 in UTF-8, and counting the latter would put the next column one place off.
  if (text.size() < width) out.append(width - text.size(), ' ');
  return out;
}

const char* State(const BaseMessage& m) {
  // Damage comes first, so a damaged message shows as such even when it is marked received.
  if (!m.damage.empty()) return "damaged";
  return m.received() ? "received" : "new";
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// `upper_search` must be in upper case already. The fields are searched one by one, so a match
// cannot run from one into the next.
bool Mentions(const MessageHeader& h, const std::string& upper_search) {
  for (const std::string* field : {&h.from, &h.to, &h.subject}) {
    if (UpperAscii(Cp437ToUtf8(*field)).find(upper_search) != std::string::npos) return true;
  }
  return false;
}

constexpr const char* kHeading = "    # Board Date     Time  From                 To                   Subject\n";

std::string Row(const BaseMessage& m) {
  char lead[32];
  snprintf(lead, sizeof lead, "%5d %5d ", m.header.number, m.header.board);
  std::string out = lead;
  out += Column(m.header.date, 8) + " " + Column(m.header.time, 5) + " ";
  out += Column(m.header.from, 20) + " " + Column(m.header.to, 20) + " ";
  out += Cp437ToUtf8(m.header.subject);
  out += std::string(" [") + State(m) + "]\n";
  return out;
}

}  // namespace

MessageSelector::MessageSelector(const MessageFilter& filter) : filter_(filter) {
  filter_.to = Normalised(filter.to);
  filter_.search = UpperAscii(filter.search);
}

bool MessageSelector::passes(const BaseMessage& m) const {
  if (m.deleted()) return false;
  if (filter_.board != 0 && m.header.board != filter_.board) return false;
  if (filter_.only_new && m.received()) return false;
  if (!filter_.to.empty() && Normalised(m.header.to) != filter_.to) return false;
  if (!filter_.search.empty() && !Mentions(m.header, filter_.search)) return false;
  return true;
}

// The pointers lead into `contents`, which must outlive them and keep its messages unchanged. The
// stable sort leaves messages with equal numbers in the base's order.
std::vector<const BaseMessage*> SelectMessages(const MessageBaseContents& contents, const MessageFilter& filter) {
  const MessageSelector selector(filter);
  std::vector<const BaseMessage*> out;
  for (const BaseMessage& m : contents.messages)
    if (selector.passes(m)) out.push_back(&m);
  std::stable_sort(out.begin(), out.end(),
                   [](const BaseMessage* a, const BaseMessage* b) { return a->header.number < b->header.number; });
  return out;
}

void StreamMessageList(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                       const MessageFilter& filter, const std::function<void(std::string_view)>& write,
                       const ProblemVisit& problem) {
  const MessageSelector selector(filter);
  bool listed = false;
  ForEachByNumber(
      files, base, extent, [&](const BaseMessage& m) { return selector.passes(m); },
      [&](const BaseMessage& m) {
        // The heading after the problems, which come first.
        if (!listed) write(kHeading);
        listed = true;
        write(Row(m));
      },
      problem);
  // Nothing passed, so the heading has not been written yet.
  if (!listed) {
    write(kHeading);
    write("(no messages)\n");
  }
}

}  // namespace yakka
