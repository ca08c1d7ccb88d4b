#include "console/attach.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "common/clock.h"
#include "common/console/curses_console.h"
#include "common/console/terminal_restore.h"
#include "console/door_link.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

// How long the attach notice covers part of the screen when the terminal
// has no row under it for the notice line.
constexpr int64_t kNoticeMs = 3000;

// Falls back to 80 by 25 when stdout is no terminal or reports a zero size, so the door is never
// sent a zero dimension by this code.
cp::WindowSize TerminalSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {80, 25};
  return {ws.ws_col, ws.ws_row};
}

std::string Lights(const LockStates& locks) {
  auto light = [](bool on, const char* name) { return std::string(name) + (on ? ":on " : ":off "); };
  return light(locks.scroll, "Scroll") + light(locks.num, "Num") + light(locks.caps, "Caps") +
         light(locks.insert, "Ins");
}

// The footer under the door's screen (rows 26 and more), or the notice over
// it for a few seconds on a smaller terminal.
std::string NoticeLine(int node, bool watch, const LockStates& locks) {
  std::string text = " YAKKA console, node " + std::to_string(node) + " - " + kDetachKeyName +
                     " detaches" + (watch ? " - watching, no keyboard" : "") + " - ";
  return text + Lights(locks);
}

// How the door's session ended, for the normal screen.
std::string EndText(int node, const ConsoleSession& session) {
  if (session.end() == SessionEnd::kDamaged)
    return "The door on node " + std::to_string(node) + " sent a damaged screen.";
  const std::string& text = session.end() == SessionEnd::kBye ? session.end_message() : "";
  if (text.empty()) return "The door on node " + std::to_string(node) + " has ended.";
  return "Node " + std::to_string(node) + ": " + text;
}

class Session {
 public:
  Session(DoorLink& link, CursesConsole& console, int node, bool watch)
      : link_(link), console_(console), node_(node), watch_(watch), notice_until_(MonotonicMs() + kNoticeMs) {}

  // Sets `message` on every way out, for the caller to show once the normal screen is back.
  AttachEnd run(std::string& message);

 private:
  void draw();
  bool take_events(std::string& message, AttachEnd& end);
  enum class HandOverEnd { kTakenBack, kDetached, kDoorEnded };
  HandOverEnd hand_over(std::string& message);

  DoorLink& link_;
  CursesConsole& console_;
  int node_;
  bool watch_;
  int64_t notice_until_;
  // Set by take_frames() and cleared by hand_over(), to carry the request from one to the other.
  bool handing_over_ = false;
};

void Session::draw() {
  CellBuffer& shown = console_.screen();
  shown.copy_from(link_.session().screen());
  const std::string notice = NoticeLine(node_, watch_, link_.session().screen_state().locks);
  console_.set_footer(notice);
  if (TerminalSize().rows <= kScreenRows && MonotonicMs() < notice_until_) {
    // Row 2 shows at 24 rows as well as 25.
    const std::string text = notice.substr(0, kScreenCols);
    shown.put_text(2, 1 + (kScreenCols - static_cast<int>(text.size())) / 2, text, 0x70);
  }
  console_.present();
}

// Carries out what the door sent. False when the session is over.
bool Session::take_events(std::string& message, AttachEnd& end) {
  while (std::optional<ConsoleEvent> event = link_.next()) {
    switch (event->kind) {
      case ConsoleEvent::Kind::kBell: console_.beep(); break;
      case ConsoleEvent::Kind::kHandOver: handing_over_ = true; return true;
      case ConsoleEvent::Kind::kEnded:
        message = EndText(node_, link_.session());
        end = link_.session().end() == SessionEnd::kDamaged ? AttachEnd::kFailed : AttachEnd::kDoorEnded;
        return false;
      default: break;
    }
  }
  return true;
}

// The door runs a program for this console: its output is written to the
// terminal as it comes, what is typed goes to it raw, until the door takes
// its screen back.
Session::HandOverEnd Session::hand_over(std::string& message) {
  console_.suspend();
  termios saved{};
  const bool have_modes = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (have_modes) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  link_.send(TerminalSize());
  HandOverEnd end = HandOverEnd::kTakenBack;
  bool over = false, detached = false;
  while (!over && !detached) {
    if (StopRequested()) {
      detached = true;
      break;
    }
    if (TakeResize()) link_.send(TerminalSize());
    // What has come is carried out before waiting again: frames that came
    // with the hand-over itself are already read.
    while (std::optional<ConsoleEvent> event = link_.next()) {
      if (event->kind == ConsoleEvent::Kind::kOutput) {
        std::string_view out = event->text;
        while (!out.empty()) {
          ssize_t n = ::write(STDOUT_FILENO, out.data(), out.size());
          if (n <= 0) break;
          out.remove_prefix(static_cast<size_t>(n));
        }
      } else if (event->kind == ConsoleEvent::Kind::kTakeBack) {
        over = true;
        break;
      } else if (event->kind == ConsoleEvent::Kind::kEnded) {
        message = EndText(node_, link_.session());
        end = HandOverEnd::kDoorEnded;
        over = true;
        break;
      }
    }
    if (over) break;
    pollfd fds[2] = {{link_.fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, 2, 500) < 0) continue;
    if (fds[1].revents & POLLIN) {
      char buf[1024];
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      std::string_view typed(buf, n > 0 ? static_cast<size_t>(n) : 0);
      if (size_t at = typed.find(kDetachKey); at != std::string_view::npos) {
        typed = typed.substr(0, at);
        detached = true;
      }
      if (!typed.empty()) {
        link_.session().send_input(typed);
        link_.send(TerminalSize());
      }
    }
    if (fds[0].revents) link_.read_available();
  }
  if (have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  handing_over_ = false;
  console_.resume();
  return detached ? HandOverEnd::kDetached : end;
}

AttachEnd Session::run(std::string& message) {
  bool keys_only = false;  // the last wait woke for the keyboard alone
  for (;;) {
    AttachEnd end = AttachEnd::kFailed;
    if (!take_events(message, end)) return end;
    if (handing_over_) {
      const HandOverEnd after = hand_over(message);
      if (after == HandOverEnd::kDoorEnded) return AttachEnd::kDoorEnded;
      if (after == HandOverEnd::kDetached) break;
      keys_only = false;
      continue;  // the frames that came with the screen taken back
    }
    if (console_.stop_requested()) break;

    // Keys first: what the sysop typed goes to the door before this
    // console draws anything.
    std::vector<Key> keys;
    bool detach = false;
    while (std::optional<Key> key = console_.read_key()) {
      if (*key == Key::Char(static_cast<uint8_t>(kDetachKey))) {
        detach = true;
        break;
      }
      if (!watch_) keys.push_back(*key);
    }
    link_.session().send_keys(keys);
    link_.send(TerminalSize());
    if (detach) break;
    // A wake for keys alone changed nothing to draw; the door's echo of
    // them comes as a frame.
    if (link_.session().have_screen() && !keys_only) draw();

    int timeout = 1000;
    const int key_timeout = console_.key_timeout_ms();
    if (key_timeout >= 0 && key_timeout < timeout) timeout = key_timeout;
    const int64_t notice_left = notice_until_ - MonotonicMs();
    if (notice_left > 0 && notice_left < timeout) timeout = static_cast<int>(notice_left) + 1;
    pollfd fds[2] = {{link_.fd(), POLLIN, 0}, {console_.input_fd(), POLLIN, 0}};
    const int ready = poll(fds, console_.input_fd() >= 0 ? 2 : 1, timeout);
    keys_only = ready > 0 && fds[0].revents == 0;
    if (fds[0].revents) link_.read_available();
  }
  link_.session().detach();
  link_.send(TerminalSize());
  message = "Detached from node " + std::to_string(node_) + "; the door runs on.";
  return AttachEnd::kDetached;
}

// The node's status, which the door sends first after its hello.
std::optional<cp::NodeStatus> FirstStatus(DoorLink& link) {
  for (;;) {
    std::optional<ConsoleEvent> event = link.wait_event(DoorLink::kTimeoutMs);
    if (!event || event->kind == ConsoleEvent::Kind::kEnded) return std::nullopt;
    if (event->kind == ConsoleEvent::Kind::kStatus) return event->status;
  }
}

}  // namespace

AttachEnd AttachToNode(const Environment& env, int node, bool watch, std::string& message,
                       bool only_if_yelling) {
  const RunDirectory run = FindRunDirectory(env);
  if (run.path.empty()) {
    message = "No door is running (" + run.error + ").";
    return AttachEnd::kFailed;
  }
  std::string error;
  cp::ConsoleHello hello;
  hello.mode = watch ? cp::Mode::kWatch : cp::Mode::kAttach;
  const cp::WindowSize size = TerminalSize();
  hello.cols = size.cols;
  hello.rows = size.rows;
  // What a program the door runs for this console is told it runs on.
  if (const std::optional<std::string> term = env.get("TERM"); term && cp::IsTerminalName(*term))
    hello.term = *term;
  std::unique_ptr<DoorLink> link =
      DoorLink::Open(ConsoleSocketPath(run.path, node), run.access, hello, error);
  if (!link) {
    message = "No door on node " + std::to_string(node) + ": " + error;
    return AttachEnd::kFailed;
  }
  if (only_if_yelling) {
    const std::optional<cp::NodeStatus> status = FirstStatus(*link);
    if (!status || !status->yelling) {
      link->session().detach();
      link->send(size);
      message = "Node " + std::to_string(node) + " is no longer paging.";
      return AttachEnd::kNotYelling;
    }
  }
  std::string why;
  std::unique_ptr<CursesConsole> console = CursesConsole::Open(&why);
  if (!console) {
    message = why + "; the sysop's screen cannot be shown here.";
    return AttachEnd::kFailed;
  }
  // Keys typed before the door's screen showed here (into a waiting
  // --wait, or while the door was asked) were meant for no door.
  tcflush(STDIN_FILENO, TCIFLUSH);
  Session session(*link, *console, node, watch);
  AttachEnd end = session.run(message);
  console->close("");
  return end;
}

}  // namespace yakka
