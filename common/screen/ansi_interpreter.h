// The PC's ANSI driver: console output with escape sequences carried out on
// a CellBuffer. It understands what BBS text and ANSI art use (SGR colours,
// cursor position and moves, save and restore, clear screen, clear to end of
// line) and swallows every other sequence, so bytes that came from a caller
// never reach the sysop's terminal raw.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/screen/cell_buffer.h"

namespace yakka {

// The grammar of the PC's ANSI driver without its screen: what each byte
// does to the sequence under way. The interpreter carries the actions out;
// the chat uses it to tell the caller's sequences the screen acts on from
// the rest.
class AnsiParser {
 public:
  // Public only so the transition tables in the .cc file can name them.
  enum class State : uint8_t {
    kGround,
    kEscape,
    kEscapeIntermediate,
    kCsiEntry,
    kCsiParam,
    kCsiIntermediate,
    kCsiIgnore,
    kString,  // OSC, DCS, APC, PM, SOS: swallowed up to BEL, ST or a bound
    kStringEscape,
  };
  enum class Action : uint8_t {
    kNone,
    kPrint,
    kExecute,
    kClear,
    kParam,
    kPrivate,
    kIntermediate,
    kCsiDispatch,
    kEscDispatch,
    kReenterEscape,  // ESC inside a string that is not ST starts a new escape
    kStringByte,     // counted against the bound of a string
  };
  struct Transition {
    uint8_t first;
    uint8_t last;
    Action action;
    State next;
  };

  // At most two actions for one byte: a string given up, or left by an ESC,
  // is followed by what the byte does outside it.
  struct Steps {
    std::array<Action, 2> actions{};
    int count = 0;
  };
  Steps step(uint8_t ch);
  State state() const { return state_; }
  // True for the bytes the ground state draws as characters: all but the
  // controls the PC carries out and ESC.
  static bool Prints(uint8_t ch);
  // Gives up a sequence or string left open.
  void reset();

  // A string never ended (by mistake or on purpose) hides at most this
  // much; a line end gives it up too.
  static constexpr int kMaxStringBytes = 256;

 private:
  State state_ = State::kGround;
  int string_bytes_ = 0;
};

// True for the final bytes of the CSI sequences the driver carries out
// (without private or intermediate bytes): colours, cursor moves, save and
// restore, clears.
bool CsiIsCarriedOut(uint8_t final_byte);

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(CellBuffer& screen);

  // Carries out the bytes at the buffer's cursor in the current attribute.
  // A sequence split across calls is continued by the next call.
  void write(std::string_view bytes);

  // For writers that tell their own text from sequences themselves:
  // whether the next byte written would be drawn (no sequence is under
  // way) ...
  bool in_text() const { return parser_.state() == AnsiParser::State::kGround; }
  // ... characters drawn as write() draws them there (every byte a glyph:
  // no controls in `text`), wrapping at column 80 and scrolling at the
  // last row ...
  void print(std::string_view text) { print_run(text); }
  // ... and the bytes from the first one on carried out until no sequence
  // is under way again: a control, a sequence, or as much of one as
  // `bytes` holds. Gives how many it took: 1 at least, unless `bytes` is
  // empty.
  size_t write_sequence(std::string_view bytes);

  uint8_t attr() const;
  void set_attr(uint8_t attr);

  // Called for each BEL (code 7) written.
  void on_bell(std::function<void()> bell) { bell_ = std::move(bell); }

  // The lowest row the text may reach: cursor moves stop there, line feeds
  // scroll above it, clears leave the rows below alone. A cursor below it
  // moves up onto it.
  void set_last_row(int row);
  int last_row() const { return last_row_; }
  // Gives up a sequence or string left open, so what comes next is drawn.
  void end_sequence();

 private:
  using Action = AnsiParser::Action;

  void step(uint8_t ch);
  void perform(Action action, uint8_t ch);
  void put_char(uint8_t ch);
  // Characters drawn in the ground state, as put_char() one by one would.
  void print_run(std::string_view run);
  void move_to(int row, int col);
  void execute(uint8_t ch);
  void line_feed();
  void add_param_byte(uint8_t ch);
  int param(int index, int missing) const;
  void csi_dispatch(uint8_t final_byte);
  void select_graphic_rendition();
  void erase_display(int mode);
  void erase_line(int mode);

  // Bounded: later parameters are dropped, values saturate.
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;

  CellBuffer& screen_;
  AnsiParser parser_;
  std::array<int, kMaxParams> params_{};  // -1 = not given
  int param_index_ = 0;
  bool have_params_ = false;
  bool private_ = false;
  bool intermediate_ = false;
  int last_row_ = kScreenRows;

  // The current attribute as SGR builds it up; reverse swaps when drawn.
  int fg_ = 7;
  int bg_ = 0;
  bool bright_ = false;
  bool blink_ = false;
  bool reverse_ = false;

  int saved_row_ = 1;
  int saved_col_ = 1;
  std::function<void()> bell_;
};

}  // namespace yakka
