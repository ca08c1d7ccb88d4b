// A console's side of one conversation with a door, apart from the socket:
// fed the door's frames and the time, it says what happened as events and
// holds the frames the console is to send. yakkacon and yakkaweb both speak
// to doors through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/sharing/console_protocol.h"

namespace yakka {

struct ConsoleEvent {
  enum class Kind {
    kGreeted,   // the door said hello in this console's version
    kStatus,    // the node's status, in `status`
    kScreen,    // screen() changed
    kBell,
    kHandOver,  // the console's terminal belongs to another program now
    kOutput,    // that program's output, raw bytes in `text`
    kTakeBack,  // the program ended; the whole screen follows
    kEnded,     // nothing more comes: end() and end_message() say why
  };
  Kind kind = Kind::kEnded;
  std::string text;
  console_protocol::NodeStatus status;
};

enum class SessionEnd {
  kNone,
  kBye,           // the door ended or refused, maybe saying why
  kWrongVersion,  // the door speaks another version of the protocol
  kNoAnswer,      // no hello in time, or one that cannot be read
  kDamaged,       // a screen or update that cannot be carried out
  kClosed,        // the connection ended without a word
};

class ConsoleSession {
 public:
  // How long a door may take to greet.
  static constexpr int64_t kHelloTimeoutMs = 3000;

  // Queues `hello` to be sent first; the hello's time starts at `now_ms`.
  ConsoleSession(const console_protocol::ConsoleHello& hello, int64_t now_ms);

  // Carries out one frame from the door. Nothing is taken once ended.
  std::vector<ConsoleEvent> take(const console_protocol::Frame& frame);
  // The time now: a door that has not greeted in time has not answered.
  std::vector<ConsoleEvent> tick(int64_t now_ms);
  // The connection ended (or broke the framing).
  std::vector<ConsoleEvent> closed();

  // What the console says; each queues frames for take_outgoing().
  void send_keys(const std::vector<Key>& keys);
  void send_input(std::string_view bytes);
  // Tells the door the console's terminal size when it differs from what
  // the door was last told; after a hand-over begins it is always told.
  void resize(console_protocol::WindowSize size);
  void detach();
  // Encoded frames, oldest first, each whole.
  std::vector<std::string> take_outgoing();

  bool greeted() const { return greeted_; }
  const console_protocol::DoorHello& door() const { return door_; }
  bool ended() const { return end_ != SessionEnd::kNone; }
  SessionEnd end() const { return end_; }
  // Why, in UTF-8 for the sysop: the door's Bye without its trailing line
  // ends (empty when it said nothing), or what went wrong.
  const std::string& end_message() const { return end_message_; }
  // The Bye as the door sent it, code page 437.
  const std::string& bye_payload() const { return bye_payload_; }

  const CellBuffer& screen() const { return screen_; }
  const console_protocol::ScreenState& screen_state() const { return receiver_.state(); }
  bool have_screen() const { return receiver_.have_screen(); }
  // Bumped with every screen or update carried out.
  uint64_t screen_generation() const { return generation_; }
  bool handed_over() const { return handed_over_; }

 private:
  std::vector<ConsoleEvent> finish(SessionEnd end, std::string message);
  void queue(console_protocol::FrameType type, std::string_view payload);

  int64_t hello_deadline_ms_;
  bool greeted_ = false;
  console_protocol::DoorHello door_;
  SessionEnd end_ = SessionEnd::kNone;
  std::string end_message_;
  std::string bye_payload_;
  console_protocol::ScreenReceiver receiver_;
  CellBuffer screen_;
  uint64_t generation_ = 0;
  bool handed_over_ = false;
  bool size_told_ = true;
  console_protocol::WindowSize size_;
  std::vector<std::string> outgoing_;
};

// What a console says of a door in another version (the one wording).
std::string VersionMismatchMessage(int door_version);

}  // namespace yakka
