#include "web/browser_session.h"

#include <algorithm>

#include "common/screen/cp437.h"
#include "web/browser_messages.h"
#include "web/http_routes.h"
#include "web/screen_scroll.h"

namespace yakka {

namespace {

// What a program the door hands the console to starts on and leaves: a
// terminal reset to its defaults.
constexpr const char* kTerminalReset = "\x1b" "c";

}  // namespace

BrowserSession& BrowserSessions::open(const void* key, std::unique_ptr<BrowserLink> link, BrowserLogin login) {
  auto b = std::make_unique<BrowserSession>();
  b->link = std::move(link);
  // Said first, so the page offers no keys before it has a screen.
  if (login.read_only) b->queue.push_back("r");
  if (login.user.empty()) b->close_code = kSessionEndedCloseCode;
  b->messages_due = !messages_message_.empty();
  b->login = std::move(login);
  BrowserSession& kept = *b;
  sessions_[key] = std::move(b);
  return kept;
}

void BrowserSessions::close(const void* key) {
  auto it = sessions_.find(key);
  if (it == sessions_.end()) return;
  BrowserSession& b = *it->second;
  b.link->unwatch_door();
  if (!b.login.user.empty()) log_browser(b, "closed the console page");
  const int node = b.door ? b.node : 0;
  sessions_.erase(it);
  tell_node_viewers(node);
}

BrowserSession* BrowserSessions::find(const void* key) {
  auto it = sessions_.find(key);
  return it == sessions_.end() ? nullptr : it->second.get();
}

void BrowserSessions::for_each(const std::function<void(const void* key, BrowserSession&)>& visit) {
  for (auto& [key, b] : sessions_) visit(key, *b);
}

void BrowserSessions::log_browser(const BrowserSession& b, const std::string& text) const {
  log_.write("Web " + LogValue(b.login.peer, 60) + " user " + LogValue(b.login.user) + " " + text);
}

void BrowserSessions::queue(BrowserSession& b, std::string message) {
  if (b.queue.size() >= kMaxQueuedMessages) {
    // A browser this far behind on control messages is gone in all but
    // name: it is dropped rather than buffered for.
    b.link->drop();
    return;
  }
  b.queue.push_back(std::move(message));
  b.link->want_write();
}

void BrowserSessions::on_page_message(BrowserSession& b, std::string_view message) {
  std::optional<PageCommand> command = ParsePageCommand(message);
  if (!command) return;  // nothing the page sends; ignored
  switch (command->kind) {
    case PageCommand::kAttach:
    case PageCommand::kWatch:
      attach(b, command->node, b.login.read_only || command->kind == PageCommand::kWatch);
      break;
    case PageCommand::kKeys:
      // Whatever a page sends, a watching browser never types.
      if (b.watching) break;
      if (b.door && !b.door->send_keys(command->keys)) detach(b, b.door->ended_reason());
      break;
    case PageCommand::kDetach:
      if (b.door) {
        log_browser(b, "detached from node " + std::to_string(b.node));
        detach(b, "Detached");
      }
      break;
  }
}

void BrowserSessions::attach(BrowserSession& b, int node, bool watch) {
  if (b.door) detach(b, "Detached");
  std::string error;
  std::unique_ptr<AttachedDoor> door = doors_.attach(node, b.login.user, watch, &error);
  if (!door) {
    // The reason, which names files, is for the log; the page is told
    // only that there is no door to attach to.
    log_browser(b, "cannot attach to node " + std::to_string(node) + ": " + LogValue(error));
    queue(b, "dNode " + std::to_string(node) + " is not running");
    return;
  }
  if (!b.link->watch_door(door->fd())) {
    log_browser(b, "cannot watch node " + std::to_string(node));
    queue(b, "dCannot watch that node");
    return;
  }
  log_browser(b, (watch ? "watching node " : "attached to node ") + std::to_string(node));
  b.door = std::move(door);
  b.node = node;
  b.watching = watch;
  b.whole_screen_due = true;
  queue(b, (watch ? "w" : "a") + std::to_string(node));
  tell_node_viewers(node);
}

void BrowserSessions::detach(BrowserSession& b, const std::string& reason) {
  const int node = b.node;
  b.program_output.clear();
  b.link->unwatch_door();
  if (!b.door) return;
  b.door.reset();
  b.node = 0;
  b.watching = false;
  queue(b, "d" + Cp437ToUtf8(reason));
  tell_node_viewers(node);
}

// Every page on `node` is to be told who else is there.
void BrowserSessions::tell_node_viewers(int node) {
  if (node == 0) return;
  for (auto& [key, b] : sessions_) {
    if (b->node != node || !b->door) continue;
    b->viewers_due = true;
    b->link->want_write();
  }
}

// The others on `b`'s node, each with its way of being there.
std::string BrowserSessions::node_viewers_message(const BrowserSession& b) const {
  std::vector<NodeViewer> others;
  for (const auto& [key, other] : sessions_) {
    if (other.get() != &b && other->node == b.node && other->door) {
      others.push_back({other->login.user, other->watching});
    }
  }
  return NodeViewersMessage(others);
}

void BrowserSessions::on_door_readable(BrowserSession& b) {
  if (!b.door) return;
  if (!b.door->read_ready()) {
    const std::string reason = b.door->ended_reason();
    log_browser(b, "node " + std::to_string(b.node) + " ended: " + LogValue(reason));
    detach(b, reason);
    return;
  }
  const int64_t now = clock_.monotonic_ms();
  if (b.door->take_bell() && now - b.last_bell_ms >= kBellEveryMs) {
    b.last_bell_ms = now;
    queue(b, "b");
  }
  if (b.door->take_hand_over()) b.program_output += kTerminalReset;
  std::string output = b.door->take_output();
  if (!output.empty() && b.program_output.size() < kMaxProgramOutput) b.program_output += output;
  if (b.door->take_redraw()) b.whole_screen_due = true;
  if (!b.program_output.empty() || screen_due(b)) b.link->want_write();
}

void BrowserSessions::on_door_closed(BrowserSession& b) {
  if (!b.door) return;
  // The door's last frames (its farewell) may still be unread when the
  // loop sees the hang-up first.
  std::string why;
  if (!b.door->read_ready()) why = b.door->ended_reason();
  detach(b, why.empty() ? "The door has ended" : why);
}

// During a hand-over the browser's terminal is the program's alone.
bool BrowserSessions::screen_due(const BrowserSession& b) const {
  if (!b.door || b.door->handed_over()) return false;
  if (b.whole_screen_due || b.door->screen_generation() != b.shown_generation) return true;
  return b.shown_blink_off != blink_off_ && HasBlinkingCells(b.shown.cells);
}

bool BrowserSessions::more_due(const BrowserSession& b) const {
  return !b.queue.empty() || (b.viewers_due && b.door) || b.list_due || b.messages_due ||
         !b.program_output.empty() || screen_due(b);
}

std::string BrowserSessions::screen_message(BrowserSession& b) {
  ScreenPicture now_shown{b.door->screen(), blink_off_};
  std::string out;
  if (b.whole_screen_due) {
    // From a reset terminal: a program may have left it in any state.
    out = kTerminalReset + DrawWholeScreen(now_shown);
  } else if (std::optional<ScreenScroll> scroll = b.door->screen_generation() == b.shown_generation
                                                      ? std::nullopt
                                                      : FindScroll(b.shown.cells, now_shown.cells)) {
    // The lines that left a chat window go to the page's scrollback.
    out = PushRowsToScrollback(b.shown, scroll->top, scroll->lines) + DrawWholeScreen(now_shown);
  } else {
    out = DrawChanges(b.shown, now_shown);
  }
  b.whole_screen_due = false;
  b.shown = now_shown;
  b.shown_generation = b.door->screen_generation();
  b.shown_blink_off = blink_off_;
  return out.empty() ? std::string() : "s" + out;
}

// One message a call: control messages in order, then who else is on the
// node, then the list, then the message base's state, then a handed-over
// program's output, then the screen as it is now.
std::optional<BrowserFrame> BrowserSessions::next_frame(BrowserSession& b) {
  if (b.close_code != 0) return BrowserFrame{BrowserFrame::kClose, "session ended", b.close_code, false};
  if (b.queue.empty() && !b.list_due && !b.messages_due && !b.program_output.empty()) {
    // Raw program bytes may cut a UTF-8 sequence: a binary frame, which
    // the page's terminal joins up itself.
    const size_t n = std::min(b.program_output.size(), kOutputFrameBytes);
    BrowserFrame part{BrowserFrame::kBinary, b.program_output.substr(0, n), 0, true};
    b.program_output.erase(0, n);
    return part;
  }
  std::string message;
  if (!b.queue.empty()) {
    message = std::move(b.queue.front());
    b.queue.pop_front();
  } else if (b.viewers_due && b.door) {
    message = node_viewers_message(b);
    b.viewers_due = false;
  } else if (b.list_due) {
    // Read again as it goes, so the doors' times are those of now.
    refresh_list();
    message = list_message_;
    b.list_due = false;
  } else if (b.messages_due) {
    message = messages_message_;
    b.messages_due = false;
  } else if (screen_due(b)) {
    message = screen_message(b);
  }
  if (message.empty()) return std::nullopt;
  return BrowserFrame{BrowserFrame::kText, std::move(message), 0, more_due(b)};
}

void BrowserSessions::refresh_list() {
  const std::vector<DoorSummary> doors = doors_.list();
  list_message_ = DoorListMessage(doors);
  std::vector<DoorSummary> said = doors;
  for (DoorSummary& d : said) d.seconds_in_door = 0;
  if (said == list_said_) return;
  list_said_ = std::move(said);
  for (auto& [key, b] : sessions_) {
    b->list_due = true;
    b->link->want_write();
  }
}

void BrowserSessions::tell_messages(std::string message) {
  if (message.empty() || message == messages_message_) return;
  messages_message_ = std::move(message);
  for (auto& [key, b] : sessions_) {
    if (b->close_code != 0) continue;
    b->messages_due = true;
    b->link->want_write();
  }
}

void BrowserSessions::toggle_blink() {
  blink_off_ = !blink_off_;
  for (auto& [key, b] : sessions_) {
    if (screen_due(*b)) b->link->want_write();
  }
}

void BrowserSessions::end_consoles_of(const std::vector<std::string>& tokens) {
  for (auto& [key, b] : sessions_) {
    if (std::find(tokens.begin(), tokens.end(), b->login.token) == tokens.end()) continue;
    if (b->close_code != 0) continue;
    b->close_code = kSessionEndedCloseCode;
    b->link->want_write();
  }
}

}  // namespace yakka
