/*
 * Turns the message base and the page history into JSON by joining strings, with no JSON library.
 * Each message row is built by HeaderFields, so a message has the same keys in a list, a page, a
 * state answer and on its own. Page and state answers take their counts from the whole base
 * through CountsOf, whatever selection of messages they are given. Nothing is kept between calls:
 * results depend on the arguments alone.
 */
#include "web/messages_json.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "messages/message_lines.h"
#include "web/browser_messages.h"

namespace yakka {

namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

// Gives the fields without braces, so MessageJson can add its lines to the same object before
// closing it.
std::string HeaderFields(const BaseMessage& m) {
  const MessageHeader& h = m.header;
  return "\"number\":" + std::to_string(h.number) + ",\"board\":" + std::to_string(h.board) +
         ",\"date\":" + JsonString(h.date) + ",\"time\":" + JsonString(h.time) + ",\"from\":" + JsonString(h.from) +
         ",\"to\":" + JsonString(h.to) + ",\"subject\":" + JsonString(h.subject) + ",\"received\":" +
         Bool(m.received()) + ",\"damaged\":" + Bool(!m.damage.empty());
}

template <typename T>
std::string Array(const T& values) {
  std::string out = "[";
  for (const auto& v : values) {
    // The opening bracket makes the size 1, so a longer string means a value is already there: 3,
    // 0, 7 gives [3,0,7] and no values give [].
    if (out.size() > 1) out += ',';
    out += std::to_string(v);
  }
  return out + "]";
}

// What the list says of the base as a whole: how many are new, the
// highest number, how many live.
struct BaseCounts {
  int fresh = 0;
  int highest = 0;
  int total = 0;
};

BaseCounts CountsOf(const MessageBaseContents& contents) {
  BaseCounts c;
  for (const BaseMessage& m : contents.messages) {
    // A deleted message counts for nothing, not even the highest number: live 3 and 5 with a
    // deleted 9 give total 2 and highest 5.
    if (m.deleted()) continue;
    ++c.total;
    if (!m.received()) ++c.fresh;
    c.highest = std::max<int>(c.highest, m.header.number);
  }
  return c;
}

std::string Problems(const MessageBaseContents& contents) {
  std::string problems;
  for (const std::string& p : contents.problems) problems += (problems.empty() ? "" : ",") + JsonString(p);
  return problems;
}

std::string CountFields(const BaseCounts& c) {
  return "\"new\":" + std::to_string(c.fresh) + ",\"highest\":" + std::to_string(c.highest) +
         ",\"total\":" + std::to_string(c.total);
}

}  // namespace

// Matching counts all of selected, even what before and limit keep off this page. With messages 1
// to 5 selected, limit 2 and before 4, the walk passes over 5 and 4, writes 3 and 2, and finds 1
// left, so more is true and matching is 5.
std::string MessagePageJson(const MessageBaseContents& contents, const std::vector<const BaseMessage*>& selected,
                            int limit, int before) {
  std::string rows;
  int shown = 0;
  bool more = false;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    const BaseMessage& m = **it;
    // Comes ahead of the limit test, so a message too new for this page cannot set more.
    if (before > 0 && m.header.number >= before) continue;
    // Tested with a further message in hand, so a page that is exactly full with nothing older
    // leaves more false.
    if (shown == limit) {
      more = true;
      break;
    }
    rows += std::string(rows.empty() ? "" : ",") + "{" + HeaderFields(m) + "}";
    ++shown;
  }
  return "{" + CountFields(CountsOf(contents)) + ",\"matching\":" + std::to_string(selected.size()) +
         ",\"messages\":[" + rows + "],\"more\":" + Bool(more) + ",\"problems\":[" + Problems(contents) + "]}";
}

std::string MessageStateJson(const MessageBaseContents& contents, const std::vector<const BaseMessage*>& added) {
  std::string rows;
  for (const BaseMessage* m : added) rows += std::string(rows.empty() ? "" : ",") + "{" + HeaderFields(*m) + "}";
  return "{" + CountFields(CountsOf(contents)) + ",\"added\":[" + rows + "]}";
}

std::string MessageListJson(const MessageBaseContents& contents) {
  std::vector<const BaseMessage*> live;
  for (const BaseMessage& m : contents.messages)
    if (!m.deleted()) live.push_back(&m);
  // Stable, so messages that share a number keep the base's order.
  std::stable_sort(live.begin(), live.end(),
                   [](const BaseMessage* a, const BaseMessage* b) { return a->header.number < b->header.number; });
  int fresh = 0, highest = 0;
  std::string list;
  for (const BaseMessage* m : live) {
    if (!m->received()) ++fresh;
    highest = std::max<int>(highest, m->header.number);
    if (!list.empty()) list += ',';
    list += "{" + HeaderFields(*m) + "}";
  }
  std::string problems;
  for (const std::string& p : contents.problems) problems += (problems.empty() ? "" : ",") + JsonString(p);
  return "{\"new\":" + std::to_string(fresh) + ",\"highest\":" + std::to_string(highest) + ",\"messages\":[" + list +
         "],\"problems\":[" + problems + "]}";
}

std::string MessageJson(const BaseMessage& message, const std::string& text) {
  std::string lines;
  // An empty text line still adds its quotes, so lines is empty only before the first one and the
  // comma test holds.
  for (const std::string& line : MessageLines(text, 0)) lines += (lines.empty() ? "" : ",") + JsonString(line);
  return "{" + HeaderFields(message) + ",\"lines\":[" + lines + "]}";
}

std::string ErrorJson(const std::string& text) { return "{\"error\":" + JsonString(text) + "}"; }

std::string HistoryJson(const PageSummary& s, const std::string& log_name) {
  // The seconds go out in full; for the minutes they are capped first, as a larger 64-bit total
  // would not fit the cast to int.
  std::string out = "{\"log\":" + JsonString(log_name) + ",\"pages\":" + std::to_string(s.pages) +
                    ",\"messages\":" + std::to_string(s.messages) + ",\"chats\":" + std::to_string(s.chats) +
                    ",\"chat_seconds\":" + std::to_string(s.chat_seconds) +
                    ",\"chat_minutes\":" + std::to_string(ChatMinutes(static_cast<int>(std::min<int64_t>(s.chat_seconds, INT32_MAX - 30)))) +
                    ",\"approximate\":" + std::to_string(s.approximate) + ",\"lines\":" + std::to_string(s.lines) +
                    ",\"bad_lines\":" + std::to_string(s.bad_lines);
  // PageOutcomeName of each value from 0 up, so position o in this array is the name of outcome o.
  out += ",\"outcome_names\":[";
  for (int o = 0; o < kPageOutcomes; ++o)
    out += std::string(o ? "," : "") + "\"" + PageOutcomeName(static_cast<PageOutcome>(o)) + "\"";
  out += "],\"outcomes\":" + Array(s.outcomes);
  out += ",\"days\":[";
  for (size_t i = 0; i < s.days.size(); ++i)
    out += std::string(i ? "," : "") + "{\"date\":\"" + s.days[i].date + "\",\"outcomes\":" + Array(s.days[i].outcomes) + "}";
  out += "],\"by_hour\":" + Array(s.by_hour) + ",\"by_weekday\":" + Array(s.by_weekday);
  out += ",\"hours\":{\"start\":" + Array(s.hours.start) + ",\"end\":" + Array(s.hours.end) + "}";
  out += ",\"chat_bounds\":" + Array(kChatLengthBounds) + ",\"chat_lengths\":" + Array(s.chat_lengths);
  out += ",\"recent\":[";
  for (size_t i = 0; i < s.recent.size(); ++i) {
    const RecentPage& p = s.recent[i];
    out += std::string(i ? "," : "") + "{\"date\":\"" + p.date + "\",\"time\":\"" + p.time + "\",\"node\":" +
           std::to_string(p.node) + ",\"caller\":" + JsonUtf8String(p.caller) + ",\"reason\":" +
           JsonUtf8String(p.reason) + ",\"outcome\":\"" + PageOutcomeName(p.outcome) + "\",\"message\":" +
           Bool(p.message) + ",\"chat_seconds\":" + std::to_string(p.chat_seconds) +
           ",\"chat_minutes\":" + std::to_string(ChatMinutes(p.chat_seconds)) + ",\"answered_by\":" +
           JsonUtf8String(p.answered_by) + ",\"approximate\":" + Bool(p.approximate) + "}";
  }
  return out + "]}";
}

}  // namespace yakka
