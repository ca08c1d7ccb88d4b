// The browsers on the console WebSocket, apart from the socket: what each
// is sent and in which order (control messages, the door list, who else
// is on its node, a handed-over program's output, the screen), what its
// page's commands do, and what a door's frames mean for it (bells at a
// bearable rate, a reset terminal for a handed-over program, a redraw
// when the door takes its screen back or the blink turns). The server
// only moves bytes between these and the library.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "web/door_link.h"
#include "web/message_assembler.h"
#include "web/read_budget.h"
#include "web/request_log.h"
#include "web/screen_ansi.h"

namespace yakka {

// What a session asks of the connection it lives on.
class BrowserLink {
 public:
  virtual ~BrowserLink() = default;
  // The browser is to be offered the next message when it can take one.
  virtual void want_write() = 0;
  // The browser is too far behind to be kept: its connection ends.
  virtual void drop() = 0;
  // Polls the attached door's descriptor `fd` for this session; false
  // when it cannot be polled.
  virtual bool watch_door(int fd) = 0;
  // Stops polling the door (its descriptor closes).
  virtual void unwatch_door() = 0;
};

// One message for the browser's socket.
struct BrowserFrame {
  enum Kind { kText, kBinary, kClose } kind = kText;
  std::string bytes;
  int close_code = 0;
  // Something else is waiting: offer the next message after this one.
  bool more_due = false;
};

// Who the upgrade let in.
struct BrowserLogin {
  std::string user;  // empty: no session, closed at once
  std::string token;
  std::string peer;
  bool read_only = false;  // the account may only watch
};

struct BrowserSession {
  std::unique_ptr<BrowserLink> link;
  BrowserLogin login;
  std::deque<std::string> queue;
  bool list_due = true;
  // The message base's state is to be sent (it changed, or the page is new).
  bool messages_due = false;
  // The names of the other pages on the node are to be sent: made when
  // the socket can take them, so a burst of attaches sends one list.
  bool viewers_due = false;
  int node = 0;
  bool watching = false;  // keys from this browser are dropped here and by the door
  std::unique_ptr<AttachedDoor> door;
  ScreenPicture shown;
  bool whole_screen_due = false;
  uint64_t shown_generation = 0;
  bool shown_blink_off = false;
  MessageAssembler incoming;
  std::string program_output;  // a handed-over program's bytes, still to send
  int64_t last_bell_ms = INT64_MIN / 2;  // so the first bell is always told
  int close_code = 0;  // set: the socket is closed with it when writable
  ReadBudget budget;
  bool held_back = false;  // not read from until its budget fills again
  bool told_held_back = false;
};

class BrowserSessions {
 public:
  // Control messages waiting for one browser; screens are never queued
  // (the latest one is drawn when the browser can take it), so a browser
  // that stops reading holds only this much.
  static constexpr size_t kMaxQueuedMessages = 64;
  static constexpr size_t kMaxProgramOutput = 256 * 1024;
  static constexpr size_t kOutputFrameBytes = 32 * 1024;
  // Bells a browser is told of at most, one per this long: a door's bell
  // is the caller's to ring, and a caller can ring it thousands of times.
  static constexpr int64_t kBellEveryMs = 250;

  BrowserSessions(DoorDirectory& doors, const Clock& clock, const RequestLog& log)
      : doors_(doors), clock_(clock), log_(log) {}

  // `key` names the connection for the calls that follow.
  BrowserSession& open(const void* key, std::unique_ptr<BrowserLink> link, BrowserLogin login);
  // The connection has gone: its door is let go, the others on its node told.
  void close(const void* key);
  BrowserSession* find(const void* key);
  void for_each(const std::function<void(const void* key, BrowserSession&)>& visit);

  void on_page_message(BrowserSession& b, std::string_view message);
  // The door's descriptor is readable.
  void on_door_readable(BrowserSession& b);
  // The door's descriptor hung up.
  void on_door_closed(BrowserSession& b);
  // What to write now that the browser can take a message; nullopt when
  // there is nothing.
  std::optional<BrowserFrame> next_frame(BrowserSession& b);

  // The doors' list read again; browsers are sent it when what the doors
  // said changed (their time in the door counts on in the page itself).
  void refresh_list();
  // The message base's state for the pages ("m" + JSON); sent to every
  // browser when it differs from the last, and to each new one.
  void tell_messages(std::string message);
  // Half a blink period has passed.
  void toggle_blink();
  // Ends the consoles opened in these sessions, telling their pages to log
  // in again.
  void end_consoles_of(const std::vector<std::string>& tokens);

  void log_browser(const BrowserSession& b, const std::string& text) const;

 private:
  void queue(BrowserSession& b, std::string message);
  void attach(BrowserSession& b, int node, bool watch);
  void detach(BrowserSession& b, const std::string& reason);
  void tell_node_viewers(int node);
  std::string node_viewers_message(const BrowserSession& b) const;
  bool screen_due(const BrowserSession& b) const;
  bool more_due(const BrowserSession& b) const;
  std::string screen_message(BrowserSession& b);

  DoorDirectory& doors_;
  const Clock& clock_;
  const RequestLog& log_;
  std::map<const void*, std::unique_ptr<BrowserSession>> sessions_;
  std::string list_message_ = "n[]";
  std::vector<DoorSummary> list_said_;  // the list without the doors' times
  std::string messages_message_;
  bool blink_off_ = false;
};

}  // namespace yakka
