#include "messages/message_list.h"

#include <algorithm>
#include <cstdio>

#include "common/screen/cp437.h"

namespace yakka {

namespace {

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
  if (text.size() < width) out.append(width - text.size(), ' ');
  return out;
}

const char* State(const BaseMessage& m) {
  if (!m.damage.empty()) return "damaged";
  return m.received() ? "received" : "new";
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool Mentions(const MessageHeader& h, const std::string& upper_search) {
  for (const std::string* field : {&h.from, &h.to, &h.subject}) {
    if (UpperAscii(Cp437ToUtf8(*field)).find(upper_search) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::vector<const BaseMessage*> SelectMessages(const MessageBaseContents& contents, const MessageFilter& filter) {
  const std::string to = Normalised(filter.to);
  const std::string search = UpperAscii(filter.search);
  std::vector<const BaseMessage*> out;
  for (const BaseMessage& m : contents.messages) {
    if (m.deleted()) continue;
    if (filter.board != 0 && m.header.board != filter.board) continue;
    if (filter.only_new && m.received()) continue;
    if (!to.empty() && Normalised(m.header.to) != to) continue;
    if (!search.empty() && !Mentions(m.header, search)) continue;
    out.push_back(&m);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const BaseMessage* a, const BaseMessage* b) { return a->header.number < b->header.number; });
  return out;
}

std::string FormatMessageList(const std::vector<const BaseMessage*>& messages) {
  std::string out = "    # Board Date     Time  From                 To                   Subject\n";
  for (const BaseMessage* m : messages) {
    char lead[32];
    snprintf(lead, sizeof lead, "%5d %5d ", m->header.number, m->header.board);
    out += lead;
    out += Column(m->header.date, 8) + " " + Column(m->header.time, 5) + " ";
    out += Column(m->header.from, 20) + " " + Column(m->header.to, 20) + " ";
    out += Cp437ToUtf8(m->header.subject);
    out += std::string(" [") + State(*m) + "]\n";
  }
  if (messages.empty()) out += "(no messages)\n";
  return out;
}

}  // namespace yakka
