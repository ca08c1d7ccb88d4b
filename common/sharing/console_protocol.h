// The console protocol: what a running door and an attached sysop console
// (yakkacon, or a relay such as a web bridge) say to each other over the
// door's Unix socket. docs/console-protocol.md describes it byte by byte.
//
// Every frame is a header of 3 bytes - type (1 byte), payload length
// (2 bytes, little-endian) - and the payload. Door frames have types below
// 0x40, console frames 0x40 and above, so each side's reader refuses the
// other side's frames. Numbers are little-endian, texts code page 437 with a
// one-byte length (or the rest of the payload where the text ends it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen/cell_buffer.h"
#include "common/keyboard/key.h"
#include "common/keyboard/keyboard_locks.h"

namespace yakka::console_protocol {

// Bumped whenever a frame changes meaning; both hellos carry it.
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderBytes = 3;
// Big enough for an update of every cell (8079 bytes), small enough that a
// hostile peer cannot make either side hold much.
constexpr size_t kMaxPayload = 8192;

enum class FrameType : uint8_t {
  // Door to console.
  kDoorHello = 0x01,
  kScreen = 0x02,    // the whole screen
  kUpdate = 0x03,    // changed runs of cells since the last screen or update
  kBell = 0x04,
  kStatus = 0x05,    // the node's line in the list
  kHandOver = 0x06,  // the console's terminal now belongs to another program
  kOutput = 0x07,    // that program's terminal output, raw bytes
  kTakeBack = 0x08,  // the program ended; a kScreen follows
  kBye = 0x09,       // the door ends or refuses; payload: a message
  // Console to door.
  kConsoleHello = 0x40,
  kKeys = 0x41,   // decoded keys, two bytes each: character, scan code
  kInput = 0x42,  // raw terminal bytes for the handed-over program
  kResize = 0x43,
  kDetach = 0x44,
};

bool IsDoorFrame(uint8_t type);
bool IsConsoleFrame(uint8_t type);

struct Frame {
  FrameType type{};
  std::string payload;
};

std::string EncodeFrame(FrameType type, std::string_view payload);

// Cuts a byte stream into frames. A frame of the wrong direction, an unknown
// type or a length over kMaxPayload breaks the stream for good: the peer is
// not speaking this protocol, and the connection should be closed.
class FrameReader {
 public:
  enum class Side { kDoorReads, kConsoleReads };
  explicit FrameReader(Side side) : side_(side) {}

  void feed(std::string_view bytes);
  std::optional<Frame> next();
  bool broken() const { return broken_; }
  // Bytes held that are not yet a whole frame (never above one frame).
  size_t pending() const { return buffer_.size() - start_; }

 private:
  Side side_;
  std::string buffer_;
  size_t start_ = 0;
  bool broken_ = false;
};

// What a console wants from the door.
enum class Mode : uint8_t {
  kList = 0,    // the node's status only, then the status whenever it changes
  kAttach = 1,  // screen and keyboard
  kWatch = 2,   // screen only; keys and input from it are ignored
};

struct DoorHello {
  uint8_t version = kVersion;
  uint16_t node = 0;
  uint32_t pid = 0;
  std::string program;  // program name and version, for the console's title
};

struct ConsoleHello {
  uint8_t version = kVersion;
  Mode mode = Mode::kAttach;
  uint16_t cols = 80;  // the console's terminal, for a handed-over program
  uint16_t rows = 25;
  // Its TERM, for a handed-over program; empty when the console has none
  // (then not sent). Letters, digits and "-_.+" only, at most 64.
  std::string term;
  // The account a relay serves (yakkaweb's logged-in sysop); empty when
  // none (then not sent). Same characters as TERM, at most 32.
  std::string account;
};

// A TERM value a handed-over program may be given.
bool IsTerminalName(std::string_view name);
bool IsAccountName(std::string_view name);

// The cursor and the keyboard lights, sent with every screen and update.
struct ScreenState {
  uint8_t cursor_row = 1;
  uint8_t cursor_col = 1;
  CursorShape cursor_shape = CursorShape::kNormal;
  LockStates locks;
  bool operator==(const ScreenState&) const = default;
};

enum class Stage : uint8_t { kChecks = 0, kReason, kYell, kChat, kMessage, kFileView };
const char* StageName(Stage stage);

struct NodeStatus {
  uint16_t node = 0;
  Stage stage = Stage::kChecks;
  bool yelling = false;
  uint32_t seconds_in_door = 0;
  std::string caller;  // texts are cut to 255 bytes when encoded
  std::string city;
  std::string reason;
  bool operator==(const NodeStatus&) const = default;
};

struct WindowSize {
  uint16_t cols = 80;
  uint16_t rows = 25;
};

// Payload encoders; the Frame* helpers add the header.
std::string EncodeDoorHello(const DoorHello& hello);
std::string EncodeConsoleHello(const ConsoleHello& hello);
std::string EncodeStatus(const NodeStatus& status);
std::string EncodeKeys(const std::vector<Key>& keys);
std::string EncodeWindowSize(WindowSize size);

// Payload decoders: nullopt for a payload that is cut short, too long, or
// holds a value out of range.
std::optional<DoorHello> DecodeDoorHello(std::string_view payload);
std::optional<ConsoleHello> DecodeConsoleHello(std::string_view payload);
std::optional<NodeStatus> DecodeStatus(std::string_view payload);
std::optional<std::vector<Key>> DecodeKeys(std::string_view payload);
std::optional<WindowSize> DecodeWindowSize(std::string_view payload);

// The door's side of the screen: remembers what a console was last sent, so
// each frame carries only what changed. One per attached console.
class ScreenSender {
 public:
  // A whole kScreen frame when nothing was sent yet (or after forget()),
  // else a kUpdate frame of the changed runs, or "" when nothing changed.
  std::string frame_for(const CellBuffer& screen, LockStates locks);
  // The next frame is a whole screen: after a console lost frames or got
  // its screen back from a handed-over program.
  void forget() { valid_ = false; }

 private:
  CellBuffer sent_;  // a copy of the buffer last sent, generations and all
  ScreenState sent_state_;
  bool valid_ = false;
};

// The console's side: carries out kScreen and kUpdate payloads on a buffer.
// False (with the buffer possibly half updated) for a damaged payload; an
// update before any whole screen is damaged too.
class ScreenReceiver {
 public:
  bool apply(const Frame& frame, CellBuffer& screen);
  const ScreenState& state() const { return state_; }
  bool have_screen() const { return have_screen_; }

 private:
  ScreenState state_;
  bool have_screen_ = false;
};

}  // namespace yakka::console_protocol
