// yakkaweb's JSON answers for the Messages and History views:
//
//   GET  /api/messages              the list and the count of new ones
//   GET  /api/messages?limit=K[&before=N][&board=..&to=..&new=1&search=..]
//                                   a page of it, newest first: up to K
//                                   (at most 500) the filter lets through,
//                                   numbered below N
//   GET  /api/messages/N            one message, its text as lines
//   POST /api/messages/N/mark       received
//   POST /api/messages/N/delete     deleted, as yakkamsg deletes
//   GET  /api/history[?since=D&until=D]  the page history of those days
//                                   (YYYY-MM-DD; the last 28 up to today)
//
// The base, the page records and the log are found as yakkamsg finds them (RA, CONFIG.RA,
// YAKKA.CTL), again on every request, so a changed setting needs no
// restart. Every request takes the lock the door takes to store a message,
// for at most a second: the server does not wait longer than that for a
// busy base (a 503, and the page tries again).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/environment.h"
#include "common/files/files.h"
#include "common/msgbase/message_base_reader.h"
#include "messages/system_files.h"
#include "web/request_log.h"

namespace yakka {

struct ApiAnswer {
  ApiAnswer(unsigned s, std::string b, std::string type = "")
      : status(s), body(std::move(b)), content_type(std::move(type)) {}
  unsigned status = 200;
  std::string body;  // JSON, unless content_type says otherwise
  std::string content_type;
};

class ReadingApi {
 public:
  ReadingApi(const Environment& env, const Clock& clock);

  // Nullopt for a path that is none of the API's. The caller has checked
  // the session (and, for a POST, the origin).
  std::optional<ApiAnswer> answer(const std::string& method, const std::string& path, const std::string& query = "");
  // The directories whose changes may change the messages: the system
  // directory (CONFIG.RA, YAKKA.CTL say where the base is) and the
  // base's; empty when RA is not set.
  std::vector<std::string> message_directories();
  // The base's state for the pages, "m" + MessageStateJson, its added
  // rows the messages above the highest of the last call (newest last, at
  // most kAddedRows); "" when it is the same as the last or the base
  // cannot be read, `busy` set when another node holds the base's lock.
  std::string messages_event(bool* busy);
  static constexpr size_t kAddedRows = 20;

  // Where the warning goes, once a file, when the base, the log or the
  // page records may be read by any account of the machine.
  void warn_to(const RequestLog& log) { log_ = &log; }

 private:
  ApiAnswer messages(const std::string& method, const std::string& rest, const std::string& query);
  ApiAnswer message_page(const MessageBaseContents& contents, const std::string& query);
  // The messages the query's board, to, new and search let through, as an
  // mbox as yakkamsg exports it.
  ApiAnswer mbox(const std::string& query);
  ApiAnswer history(const std::string& query);
  void warn_readable(const SystemFiles& system, Needs needs);

  Environment env_;
  Files files_;
  const Clock& clock_;
  const RequestLog* log_ = nullptr;
  std::set<std::string> warned_;
  // What messages_event() said last: the highest number (-1 before the
  // first), and the whole state.
  int event_highest_ = -1;
  std::string last_event_;
};

}  // namespace yakka
