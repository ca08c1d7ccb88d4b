/*
 * Turns the protocol's messages into bytes and back for both ends of the socket. On the way out an
 * encoder builds a payload with the Put functions and EncodeFrame sets the header before it; on
 * the way in FrameReader cuts the stream into frames and a decoder reads each payload, refusing
 * values out of range. ScreenSender and ScreenReceiver do the same for the screen and rely on
 * order: a whole screen comes first and each update builds on the frame before it, so none may be
 * skipped or swapped.
 */
#include "common/sharing/console_protocol.h"

#include "common/screen/screen_diff.h"

namespace yakka::console_protocol {
namespace {

constexpr size_t kStateBytes = 4;  // cursor row, cursor column, cursor shape, lock bits

void PutU8(std::string& out, unsigned value) { out += static_cast<char>(value & 0xFF); }
// Low byte first: 0x1234 goes out as 0x34, 0x12. PutU8 masks off the higher bits.
void PutU16(std::string& out, unsigned value) {
  PutU8(out, value);
  PutU8(out, value >> 8);
}
void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}
void PutText8(std::string& out, std::string_view text) {
  // The length has to fit its one byte. An uncut text of 300 bytes would announce 44, and the
  // reader would take the other 256 for the next fields.
  if (text.size() > 255) text = text.substr(0, 255);
  PutU8(out, static_cast<unsigned>(text.size()));
  out += text;
}

// Reads a payload front to back; any read past its end marks it bad, so a
// decoder checks once at the end.
class Cursor {
 public:
  explicit Cursor(std::string_view data) : data_(data) {}
  uint8_t u8() {
    // A read past the end gives 0 and leaves pos_ where it is, so the decoder can read on and test
    // the mark later.
    if (pos_ >= data_.size()) {
      bad_ = true;
      return 0;
    }
    return static_cast<uint8_t>(data_[pos_++]);
  }
  uint16_t u16() {
    // Read in a statement of its own, because C++ does not fix the order of two calls within one
    // such expression.
    unsigned low = u8();
    return static_cast<uint16_t>(low | (unsigned{u8()} << 8));
  }
  uint32_t u32() {
    uint32_t low = u16();
    return low | (uint32_t{u16()} << 16);
  }
  std::string text8() {
    size_t n = u8();
    // pos_ never passes the end, so the subtraction cannot wrap around.
    if (bad_ || data_.size() - pos_ < n) {
      bad_ = true;
      return "";
    }
    std::string out(data_.substr(pos_, n));
    pos_ += n;
    return out;
  }
  std::string_view take(size_t n) {
    if (bad_ || data_.size() - pos_ < n) {
      bad_ = true;
      return {};
    }
    // A view into the payload, not a copy: it is good only as long as the payload is.
    std::string_view out = data_.substr(pos_, n);
    pos_ += n;
    return out;
  }
  bool at_end() const { return pos_ == data_.size(); }
  // All was read, nothing was missing, nothing is left over.
  bool whole() const { return !bad_ && at_end(); }
  bool bad() const { return bad_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  bool bad_ = false;
};

// Num and insert lit give 2 | 8 = 10. LocksFromBits is the inverse, so a new light needs a bit in
// both, and a higher limit in ReadState.
unsigned LockBits(const LockStates& locks) {
  return (locks.scroll ? 1u : 0u) | (locks.num ? 2u : 0u) | (locks.caps ? 4u : 0u) |
         (locks.insert ? 8u : 0u);
}

LockStates LocksFromBits(unsigned bits) {
  LockStates locks;
  locks.scroll = bits & 1;
  locks.num = bits & 2;
  locks.caps = bits & 4;
  locks.insert = bits & 8;
  return locks;
}

ScreenState StateOf(const CellBuffer& screen, LockStates locks) {
  ScreenState state;
  state.cursor_row = static_cast<uint8_t>(screen.cursor_row());
  state.cursor_col = static_cast<uint8_t>(screen.cursor_col());
  state.cursor_shape = screen.cursor_shape();
  state.locks = locks;
  return state;
}

void PutState(std::string& out, const ScreenState& state) {
  PutU8(out, state.cursor_row);
  PutU8(out, state.cursor_col);
  PutU8(out, static_cast<unsigned>(state.cursor_shape));
  PutU8(out, LockBits(state.locks));
}

std::optional<ScreenState> ReadState(Cursor& in) {
  ScreenState state;
  state.cursor_row = in.u8();
  state.cursor_col = in.u8();
  uint8_t shape = in.u8();
  uint8_t locks = in.u8();
  // Rows and columns count from 1, so 0 is refused. The shape is tested while still a number and
  // cast only afterwards; a lock value above 15 has bits no light uses.
  if (in.bad() || state.cursor_row < 1 || state.cursor_row > kScreenRows ||
      state.cursor_col < 1 || state.cursor_col > kScreenCols || shape > 2 || locks > 15)
    return std::nullopt;
  state.cursor_shape = static_cast<CursorShape>(shape);
  state.locks = LocksFromBits(locks);
  return state;
}

}  // namespace

bool IsDoorFrame(uint8_t type) {
  // A range test: a new door frame type has to lie between these two, or the bounds must move with
  // it. The same goes for the console's types below.
  return type >= static_cast<uint8_t>(FrameType::kDoorHello) &&
         type <= static_cast<uint8_t>(FrameType::kBye);
}

bool IsConsoleFrame(uint8_t type) {
  return type >= static_cast<uint8_t>(FrameType::kConsoleHello) &&
         type <= static_cast<uint8_t>(FrameType::kDetach);
}

std::string EncodeFrame(FrameType type, std::string_view payload) {
  // The reader gives up the stream at a length over the limit, so a longer payload is cut here and
  // the header states the cut length.
  if (payload.size() > kMaxPayload) payload = payload.substr(0, kMaxPayload);
  std::string out;
  out.reserve(kHeaderBytes + payload.size());
  PutU8(out, static_cast<unsigned>(type));
  PutU16(out, static_cast<unsigned>(payload.size()));
  out += payload;
  return out;
}

void FrameReader::feed(std::string_view bytes) {
  // After a bad header nothing tells where the next frame starts, so later bytes are ignored.
  if (broken_) return;
  // Drop what was consumed before growing, so the buffer stays one frame.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_ += bytes;
}

std::optional<Frame> FrameReader::next() {
  if (broken_ || buffer_.size() - start_ < kHeaderBytes) return std::nullopt;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(buffer_[start_ + i]); };
  uint8_t type = byte(0);
  // Length bytes 0x10, 0x02 make 0x0210, or 528.
  size_t length = byte(1) | (size_t{byte(2)} << 8);
  bool known = side_ == Side::kDoorReads ? IsConsoleFrame(type) : IsDoorFrame(type);
  // Judged by the header alone, without waiting for the payload. `broken_` is never reset, so the
  // reader is of no further use.
  if (!known || length > kMaxPayload) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return std::nullopt;
  }
  // The header stays in the buffer with the part that came; the next call reads it again.
  if (buffer_.size() - start_ < kHeaderBytes + length) return std::nullopt;
  Frame frame{static_cast<FrameType>(type), buffer_.substr(start_ + kHeaderBytes, length)};
  // Only the start moves, so several frames from one feed are taken without shifting the buffer
  // each time. The caller should call next() until it returns nothing.
  start_ += kHeaderBytes + length;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return frame;
}

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::kChecks: return "checks";
    case Stage::kReason: return "reason";
    case Stage::kYell: return "yell";
    case Stage::kChat: return "chat";
    case Stage::kMessage: return "message";
    case Stage::kFileView: return "file view";
  }
  return "?";
}

std::string EncodeDoorHello(const DoorHello& hello) {
  std::string out;
  PutU8(out, hello.version);
  PutU16(out, hello.node);
  PutU32(out, hello.pid);
  PutText8(out, hello.program);
  return out;
}

std::optional<DoorHello> DecodeDoorHello(std::string_view payload) {
  Cursor in(payload);
  DoorHello hello;
  hello.version = in.u8();
  hello.node = in.u16();
  hello.pid = in.u32();
  hello.program = in.text8();
  // A later version may add fields at the end; only version 1 must be whole.
  if (in.bad() || (hello.version == kVersion && !in.at_end())) return std::nullopt;
  return hello;
}

std::string EncodeConsoleHello(const ConsoleHello& hello) {
  std::string out;
  PutU8(out, hello.version);
  PutU8(out, static_cast<unsigned>(hello.mode));
  PutU16(out, hello.cols);
  PutU16(out, hello.rows);
  // The account follows the terminal's name, an empty one when it has none.
  if (!hello.term.empty() || !hello.account.empty()) PutText8(out, hello.term);
  // With no terminal name and the account "ops" the payload ends 0, 3, 'o', 'p', 's'. The empty
  // first text keeps the account from being read as a terminal name.
  if (!hello.account.empty()) PutText8(out, hello.account);
  return out;
}

bool IsTerminalName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '+';
    if (!plain) return false;
  }
  return true;
}

// An empty name fails too, through IsTerminalName.
bool IsAccountName(std::string_view name) { return name.size() <= 32 && IsTerminalName(name); }

std::optional<ConsoleHello> DecodeConsoleHello(std::string_view payload) {
  Cursor in(payload);
  ConsoleHello hello;
  hello.version = in.u8();
  uint8_t mode = in.u8();
  hello.cols = in.u16();
  hello.rows = in.u16();
  // The terminal's name is optional: a console that has none ends here.
  if (hello.version == kVersion && !in.bad() && !in.at_end()) {
    hello.term = in.text8();
    // An empty name only where an account follows.
    if (!in.bad() && !in.at_end()) {
      hello.account = in.text8();
      // A text cut short comes back empty, so it is refused here as well.
      if (!IsAccountName(hello.account)) return std::nullopt;
      if (!hello.term.empty() && !IsTerminalName(hello.term)) return std::nullopt;
    } else if (!IsTerminalName(hello.term)) {
      // Standing alone, an empty name is refused: the encoder leaves the text out when there is
      // neither name nor account.
      return std::nullopt;
    }
  }
  if (in.bad() || (hello.version == kVersion && !in.at_end()) || mode > 2) return std::nullopt;
  hello.mode = static_cast<Mode>(mode);
  return hello;
}

std::string EncodeStatus(const NodeStatus& status) {
  std::string out;
  PutU16(out, status.node);
  PutU8(out, static_cast<unsigned>(status.stage));
  PutU8(out, status.yelling ? 1 : 0);
  PutU32(out, status.seconds_in_door);
  PutText8(out, status.caller);
  PutText8(out, status.city);
  PutText8(out, status.reason);
  return out;
}

std::optional<NodeStatus> DecodeStatus(std::string_view payload) {
  Cursor in(payload);
  NodeStatus status;
  status.node = in.u16();
  uint8_t stage = in.u8();
  uint8_t flags = in.u8();
  status.seconds_in_door = in.u32();
  status.caller = in.text8();
  status.city = in.text8();
  status.reason = in.text8();
  // A status carries no version number, so unlike in the hellos extra bytes at the end are always
  // refused. The stage is compared with the last enumerator, which must stay the highest.
  if (!in.whole() || stage > static_cast<uint8_t>(Stage::kFileView) || flags > 1)
    return std::nullopt;
  status.stage = static_cast<Stage>(stage);
  status.yelling = flags & 1;
  return status;
}

std::string EncodeKeys(const std::vector<Key>& keys) {
  std::string out;
  for (Key key : keys) {
    PutU8(out, key.ch);
    PutU8(out, key.scan);
  }
  return out;
}

std::optional<std::vector<Key>> DecodeKeys(std::string_view payload) {
  // An even length keeps payload[i + 1] in range. An empty payload is valid and gives an empty
  // list.
  if (payload.size() % 2 != 0) return std::nullopt;
  std::vector<Key> keys;
  for (size_t i = 0; i < payload.size(); i += 2) {
    Key key{static_cast<uint8_t>(payload[i]), static_cast<uint8_t>(payload[i + 1])};
    // An extended key without a scan code is no key at all.
    if (key.ch == 0 && key.scan == 0) return std::nullopt;
    keys.push_back(key);
  }
  return keys;
}

std::string EncodeWindowSize(WindowSize size) {
  std::string out;
  PutU16(out, size.cols);
  PutU16(out, size.rows);
  return out;
}

std::optional<WindowSize> DecodeWindowSize(std::string_view payload) {
  Cursor in(payload);
  WindowSize size;
  size.cols = in.u16();
  size.rows = in.u16();
  if (!in.whole() || size.cols == 0 || size.rows == 0) return std::nullopt;
  return size;
}

std::string ScreenSender::frame_for(const CellBuffer& screen, LockStates locks) {
  ScreenState state = StateOf(screen, locks);
  // An equal generation is taken to mean equal cells, which saves comparing them.
  if (valid_ && screen.generation() == sent_.generation() && state == sent_state_) return "";
  std::string payload;
  PutState(payload, state);
  if (!valid_) {
    payload.reserve(kStateBytes + 2 * kScreenCells);
    for (int row = 1; row <= kScreenRows; ++row) {
      const Cell* cells = screen.row_cells(row);
      for (int col = 1; col <= kScreenCols; ++col) {
        PutU8(payload, cells[col - 1].ch);
        PutU8(payload, cells[col - 1].attr);
      }
    }
    valid_ = true;
    // From here on the console is assumed to have this screen. If the returned frame is not
    // delivered, forget() must be called, or later updates build on cells the console never got.
    sent_ = screen;
    sent_state_ = state;
    return EncodeFrame(FrameType::kScreen, payload);
  }
  bool any = false;
  ScreenDiff diff(sent_, screen);
  while (std::optional<CellRun> run = diff.next()) {
    // Each run is row, first column and number of cells, then two bytes a cell: columns 10 to 12
    // of row 5 become 5, 10, 3 and six bytes.
    PutU8(payload, static_cast<unsigned>(run->row));
    PutU8(payload, static_cast<unsigned>(run->first));
    PutU8(payload, static_cast<unsigned>(run->last - run->first + 1));
    const Cell* cells = screen.row_cells(run->row);
    for (int col = run->first; col <= run->last; ++col) {
      PutU8(payload, cells[col - 1].ch);
      PutU8(payload, cells[col - 1].attr);
    }
    any = true;
  }
  // Copied even when no cell differs, so that the new generation is remembered and the next call
  // can stop at the test at the top.
  sent_ = screen;
  // When only the cursor or the lights changed, the update holds the state and no runs.
  if (!any && state == sent_state_) return "";
  sent_state_ = state;
  return EncodeFrame(FrameType::kUpdate, payload);
}

bool ScreenReceiver::apply(const Frame& frame, CellBuffer& screen) {
  if (frame.type != FrameType::kScreen && frame.type != FrameType::kUpdate) return false;
  Cursor in(frame.payload);
  std::optional<ScreenState> state = ReadState(in);
  if (!state) return false;
  if (frame.type == FrameType::kScreen) {
    std::string_view cells = in.take(2 * kScreenCells);
    // take() returns an empty view when bytes are missing, so this test must come before `cells`
    // is indexed.
    if (!in.whole()) return false;
    // Cells come row by row: with 80 columns, cell 85 lands in row 2, column 6.
    for (int i = 0; i < kScreenCells; ++i)
      screen.set(i / kScreenCols + 1, i % kScreenCols + 1,
                 Cell{static_cast<uint8_t>(cells[static_cast<size_t>(2 * i)]),
                      static_cast<uint8_t>(cells[static_cast<size_t>(2 * i + 1)])});
    have_screen_ = true;
  } else {
    if (!have_screen_) return false;
    while (!in.at_end()) {
      // Separate declarators are evaluated from left to right, so the three bytes are read in the
      // order they were sent.
      int row = in.u8(), col = in.u8(), count = in.u8();
      // The run must end within its row: with 80 columns, two cells from column 79 fit and three
      // do not.
      if (in.bad() || row < 1 || row > kScreenRows || col < 1 || count < 1 ||
          col + count - 1 > kScreenCols)
        return false;
      std::string_view cells = in.take(static_cast<size_t>(2 * count));
      if (in.bad()) return false;
      for (int i = 0; i < count; ++i)
        screen.set(row, col + i,
                   Cell{static_cast<uint8_t>(cells[static_cast<size_t>(2 * i)]),
                        static_cast<uint8_t>(cells[static_cast<size_t>(2 * i + 1)])});
    }
  }
  // Taken over only once all cells are in place, so a damaged payload leaves the state and the
  // cursor as they were, even where earlier runs are already on the buffer.
  state_ = *state;
  screen.set_cursor(state_.cursor_row, state_.cursor_col);
  screen.set_cursor_shape(state_.cursor_shape);
  return true;
}

}  // namespace yakka::console_protocol
