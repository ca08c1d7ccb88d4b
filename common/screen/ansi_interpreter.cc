/*
 * Drives the parser from range tables, one per state, flattened on first use into a look-up by
 * state and byte. A byte goes through AnsiParser::step(), which moves the state and gives back
 * actions, and perform() applies these to the CellBuffer; plain text in the ground state goes from
 * write() straight to print_run(). Parameter actions fill members that a later dispatch reads, so
 * the clear at ESC and at [ has to come before them. Parser state, parameters, colours and saved
 * cursor all outlive a call. Rows and columns count from 1.
 */
#include "common/screen/ansi_interpreter.h"

#include <algorithm>
#include <array>
#include <span>

#include "common/screen/colour_order.h"

namespace yakka {
namespace {

using State = AnsiParser::State;
using Action = AnsiParser::Action;
using Transition = AnsiParser::Transition;

// Inside a sequence the C0 controls still act (CR, LF, BS, TAB, BEL; the
// rest do nothing), CAN and SUB cancel it, and ESC starts a new one.
#define YAKKA_SEQUENCE_C0(self)                              \
  {0x00, 0x17, Action::kExecute, self},                      \
      {0x18, 0x18, Action::kNone, State::kGround},           \
      {0x19, 0x19, Action::kExecute, self},                  \
      {0x1A, 0x1A, Action::kNone, State::kGround},           \
      {0x1B, 0x1B, Action::kClear, State::kEscape},          \
      {0x1C, 0x1F, Action::kExecute, self}

// The PC draws every byte as a glyph except the few controls its TTY output
// carries out.
constexpr Transition kGround[] = {
    {0x00, 0x06, Action::kPrint, State::kGround},
    {0x07, 0x0A, Action::kExecute, State::kGround},  // BEL BS TAB LF
    {0x0B, 0x0C, Action::kPrint, State::kGround},
    {0x0D, 0x0D, Action::kExecute, State::kGround},  // CR
    {0x0E, 0x1A, Action::kPrint, State::kGround},
    {0x1B, 0x1B, Action::kClear, State::kEscape},
    {0x1C, 0xFF, Action::kPrint, State::kGround},
};

// A byte above 0x7E cannot belong to a sequence: the sequence is given up
// and the byte drawn, so garbage never eats the text after it.
constexpr Transition kEscape[] = {
    YAKKA_SEQUENCE_C0(State::kEscape),
    {0x20, 0x2F, Action::kNone, State::kEscapeIntermediate},
    {0x37, 0x38, Action::kEscDispatch, State::kGround},  // ESC 7, ESC 8
    {0x50, 0x50, Action::kNone, State::kString},         // DCS
    {0x58, 0x58, Action::kNone, State::kString},         // SOS
    {0x5B, 0x5B, Action::kClear, State::kCsiEntry},
    {0x5D, 0x5D, Action::kNone, State::kString},  // OSC
    {0x5E, 0x5F, Action::kNone, State::kString},  // PM, APC
    {0x30, 0x7E, Action::kNone, State::kGround},
    {0x7F, 0x7F, Action::kNone, State::kEscape},
    {0x80, 0xFF, Action::kPrint, State::kGround},
};

// The final byte is swallowed without a dispatch: ESC ( B draws nothing, not even the B.
constexpr Transition kEscapeIntermediate[] = {
    YAKKA_SEQUENCE_C0(State::kEscapeIntermediate),
    {0x20, 0x2F, Action::kNone, State::kEscapeIntermediate},
    {0x30, 0x7E, Action::kNone, State::kGround},
    {0x7F, 0x7F, Action::kNone, State::kEscapeIntermediate},
    {0x80, 0xFF, Action::kPrint, State::kGround},
};

// A marker from 0x3C to 0x3F counts as private only here, straight after the [, which is why this
// state is apart from kCsiParam. A control in between keeps the state, so the marker may still
// follow it.
constexpr Transition kCsiEntry[] = {
    YAKKA_SEQUENCE_C0(State::kCsiEntry),
    {0x20, 0x2F, Action::kIntermediate, State::kCsiIntermediate},
    {0x30, 0x3B, Action::kParam, State::kCsiParam},
    {0x3C, 0x3F, Action::kPrivate, State::kCsiParam},
    {0x40, 0x7E, Action::kCsiDispatch, State::kGround},
    {0x7F, 0x7F, Action::kNone, State::kCsiEntry},
    {0x80, 0xFF, Action::kPrint, State::kGround},
};

// A private marker after a parameter is malformed, so ESC [ 1 ? m is swallowed whole and changes
// no colour.
constexpr Transition kCsiParam[] = {
    YAKKA_SEQUENCE_C0(State::kCsiParam),
    {0x20, 0x2F, Action::kIntermediate, State::kCsiIntermediate},
    {0x30, 0x3B, Action::kParam, State::kCsiParam},
    {0x3C, 0x3F, Action::kNone, State::kCsiIgnore},
    {0x40, 0x7E, Action::kCsiDispatch, State::kGround},
    {0x7F, 0x7F, Action::kNone, State::kCsiParam},
    {0x80, 0xFF, Action::kPrint, State::kGround},
};

// Parameters may not follow an intermediate byte; one that does sends the rest of the sequence to
// kCsiIgnore.
constexpr Transition kCsiIntermediate[] = {
    YAKKA_SEQUENCE_C0(State::kCsiIntermediate),
    {0x20, 0x2F, Action::kIntermediate, State::kCsiIntermediate},
    {0x30, 0x3F, Action::kNone, State::kCsiIgnore},
    {0x40, 0x7E, Action::kCsiDispatch, State::kGround},
    {0x7F, 0x7F, Action::kNone, State::kCsiIntermediate},
    {0x80, 0xFF, Action::kPrint, State::kGround},
};

// Waits for the final byte and drops it, so the tail of a malformed sequence is not drawn as text.
constexpr Transition kCsiIgnore[] = {
    YAKKA_SEQUENCE_C0(State::kCsiIgnore),
    {0x20, 0x3F, Action::kNone, State::kCsiIgnore},
    {0x40, 0x7E, Action::kNone, State::kGround},
    {0x7F, 0x7F, Action::kNone, State::kCsiIgnore},
    {0x80, 0xFF, Action::kPrint, State::kGround},
};

// String contents are never kept, so an endless string costs nothing; and
// it hides nothing for long: a line end or the length bound ends it.
constexpr Transition kString[] = {
    {0x07, 0x07, Action::kNone, State::kGround},
    {0x0A, 0x0A, Action::kExecute, State::kGround},
    {0x0D, 0x0D, Action::kExecute, State::kGround},
    {0x18, 0x18, Action::kNone, State::kGround},
    {0x1A, 0x1A, Action::kNone, State::kGround},
    {0x1B, 0x1B, Action::kNone, State::kStringEscape},
    {0x00, 0xFF, Action::kStringByte, State::kString},
};

constexpr Transition kStringEscape[] = {
    {0x5C, 0x5C, Action::kNone, State::kGround},  // ST
    {0x1B, 0x1B, Action::kNone, State::kStringEscape},
    {0x00, 0xFF, Action::kReenterEscape, State::kEscape},
};

#undef YAKKA_SEQUENCE_C0

std::span<const Transition> TableFor(State state) {
  switch (state) {
    case State::kGround: return kGround;
    case State::kEscape: return kEscape;
    case State::kEscapeIntermediate: return kEscapeIntermediate;
    case State::kCsiEntry: return kCsiEntry;
    case State::kCsiParam: return kCsiParam;
    case State::kCsiIntermediate: return kCsiIntermediate;
    case State::kCsiIgnore: return kCsiIgnore;
    case State::kString: return kString;
    case State::kStringEscape: return kStringEscape;
  }
  return kGround;
}


// The tables flattened to one entry per state and byte, built once, so a
// step costs one look-up however long the tables grow.
constexpr int kStates = static_cast<int>(State::kStringEscape) + 1;
using FlatTable = std::array<std::array<Transition, 256>, kStates>;

// A state's enum value is its subscript here, so kStringEscape must stay the last enumerator or
// kStates comes out too small.
FlatTable BuildFlatTable() {
  FlatTable flat{};
  for (int s = 0; s < kStates; ++s) {
    for (int b = 0; b < 256; ++b) {
      // A byte no row names leaves the state as it is.
      Transition found{static_cast<uint8_t>(b), static_cast<uint8_t>(b), Action::kNone,
                       static_cast<State>(s)};
      // The first matching row wins, which lets a narrow row stand before a broad one: in kEscape,
      // 0x5B finds its own row before 0x30 to 0x7E would swallow it.
      for (const Transition& t : TableFor(static_cast<State>(s))) {
        if (b >= t.first && b <= t.last) {
          found = t;
          break;
        }
      }
      flat[static_cast<size_t>(s)][static_cast<size_t>(b)] = found;
    }
  }
  return flat;
}

// Built on the first call, and read without change after that.
const FlatTable& Flat() {
  static const FlatTable table = BuildFlatTable();
  return table;
}
}  // namespace

// The recursion is one level deep: both special cases first move to kEscape or kGround, and
// neither of those tables holds kReenterEscape or kStringByte.
AnsiParser::Steps AnsiParser::step(uint8_t ch) {
  const Transition& t = Flat()[static_cast<size_t>(state_)][ch];
  if (t.action == Action::kReenterEscape) {
    // Cleared for the new escape, then the byte as the escape takes it.
    state_ = State::kEscape;
    string_bytes_ = 0;
    // The inner call gives one action and sets the state, leaving the second slot free. After an
    // open string, ESC 7 gives kClear and then kEscDispatch.
    Steps steps = step(ch);
    steps.actions[1] = steps.actions[0];
    steps.actions[0] = Action::kClear;
    steps.count = 2;
    return steps;
  }
  // The first 256 bytes are swallowed and the 257th is taken as the ground state takes it.
  if (t.action == Action::kStringByte && ++string_bytes_ > kMaxStringBytes) {
    // Given up: this byte and the ones after it are text again.
    state_ = State::kGround;
    return step(ch);
  }
  // Restarts the count at an ESC, so a string has its full bound whatever the one before it used.
  if (t.action == Action::kClear) string_bytes_ = 0;
  state_ = t.next;
  Steps steps;
  steps.actions[0] = t.action;
  steps.count = 1;
  return steps;
}

bool AnsiParser::Prints(uint8_t ch) {
  return Flat()[static_cast<size_t>(State::kGround)][ch].action == Action::kPrint;
}

void AnsiParser::reset() {
  state_ = State::kGround;
  string_bytes_ = 0;
}

// A letter added to or taken from csi_dispatch() has to change here too, or this answer no longer
// matches what the screen does. Byte 0 gives false, since the view leaves out the literal's
// terminator.
bool CsiIsCarriedOut(uint8_t final_byte) {
  constexpr std::string_view kFinals = "mHfABCDsuJK";  // as csi_dispatch() below
  return kFinals.find(static_cast<char>(final_byte)) != std::string_view::npos;
}

// The array is declared as zeros, and 0 is a value a sequence can give, so the slots are set to
// the mark for "not given".
AnsiInterpreter::AnsiInterpreter(CellBuffer& screen) : screen_(screen) { params_.fill(-1); }

void AnsiInterpreter::write(std::string_view bytes) {
  const std::array<Transition, 256>& ground = Flat()[static_cast<size_t>(State::kGround)];
  size_t i = 0;
  while (i < bytes.size()) {
    // Restricted to the ground state because the same bytes mean something else in a sequence: the
    // 31 of ESC [ 31 m would be drawn.
    if (parser_.state() == State::kGround) {
      // Text between sequences goes onto the screen a row piece at a time.
      size_t end = i;
      while (end < bytes.size() && ground[static_cast<uint8_t>(bytes[end])].action == Action::kPrint) ++end;
      // An empty run means a control or ESC is next; it falls through to step(), so the loop still
      // moves on.
      if (end > i) {
        print_run(bytes.substr(i, end - i));
        i = end;
        continue;
      }
    }
    step(static_cast<uint8_t>(bytes[i++]));
  }
}

// The state is tested after the byte is taken. ESC [ 1 m followed by Hi gives 4, CR LF gives 1,
// and a cut-off ESC [ 1 gives 3 with the sequence still open for the next call.
size_t AnsiInterpreter::write_sequence(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    step(static_cast<uint8_t>(bytes[i++]));
    if (in_text()) break;
  }
  return i;
}

void AnsiInterpreter::print_run(std::string_view run) {
  const uint8_t attribute = attr();
  while (!run.empty()) {
    const int row = screen_.cursor_row();
    const int col = screen_.cursor_col();
    if (row > last_row_) {
      // Below the last row the first character moves the cursor up first.
      put_char(static_cast<uint8_t>(run.front()));
      run.remove_prefix(1);
      continue;
    }
    // The cursor's own column counts: at column 78 there is room for 3, so a run of 5 puts 3 here
    // and 2 on the next line.
    const size_t room = static_cast<size_t>(kScreenCols - col + 1);
    const size_t n = std::min(room, run.size());
    screen_.put_text(row, col, run.substr(0, n), attribute);
    run.remove_prefix(n);
    // A run that ends exactly at column 80 has n equal to room and wraps at once, as put_char()
    // does.
    if (n < room) {
      move_to(row, col + static_cast<int>(n));
    } else {
      // Column 1 comes first because line_feed() keeps the column.
      move_to(row, 1);
      line_feed();
    }
  }
}

void AnsiInterpreter::step(uint8_t ch) {
  const AnsiParser::Steps steps = parser_.step(ch);
  for (int i = 0; i < steps.count; ++i) perform(steps.actions[static_cast<size_t>(i)], ch);
}

void AnsiInterpreter::perform(Action action, uint8_t ch) {
  switch (action) {
    case Action::kNone: break;
    case Action::kPrint: put_char(ch); break;
    case Action::kExecute: execute(ch); break;
    case Action::kClear:
      // The values stay after a dispatch and are wiped here at the next ESC or [, so nothing of an
      // earlier sequence leaks into a new one.
      params_.fill(-1);
      param_index_ = 0;
      have_params_ = false;
      private_ = false;
      intermediate_ = false;
      break;
    case Action::kParam: add_param_byte(ch); break;
    case Action::kPrivate: private_ = true; break;
    case Action::kIntermediate: intermediate_ = true; break;
    case Action::kCsiDispatch: csi_dispatch(ch); break;
    case Action::kEscDispatch:
      // The tables send just 7 and 8 here. The saved place is shared with CSI s and u, so either
      // pair can restore what the other saved; colours are not part of it.
      if (ch == '7') {
        saved_row_ = screen_.cursor_row();
        saved_col_ = screen_.cursor_col();
      } else {
        move_to(saved_row_, saved_col_);
      }
      break;
    case Action::kReenterEscape:
    case Action::kStringByte: break;  // the parser's own
  }
}

// A saved cursor below the new limit is left as it is, since move_to() caps the row when it is
// restored.
void AnsiInterpreter::set_last_row(int row) {
  last_row_ = std::clamp(row, 1, kScreenRows);
  if (screen_.cursor_row() > last_row_) screen_.set_cursor(last_row_, screen_.cursor_col());
}

// Both halves are needed: the parser holds the state and this class the parameters. Cursor and
// colours stay.
void AnsiInterpreter::end_sequence() {
  perform(Action::kClear, 0);
  parser_.reset();
}

// Caps the row at last_row_ and leaves the other edges to set_cursor(), which clamps to the
// screen. Callers can therefore pass row - n or col + n unchecked.
void AnsiInterpreter::move_to(int row, int col) { screen_.set_cursor(std::min(row, last_row_), col); }

// Reverse swaps the two colours but not the bright bit, which stays with whatever is in front:
// colour 7 on 1, bright and reversed, gives 0x79.
uint8_t AnsiInterpreter::attr() const {
  int fg = reverse_ ? bg_ : fg_;
  int bg = reverse_ ? fg_ : bg_;
  return static_cast<uint8_t>((bg << 4) | fg | (bright_ ? 0x08 : 0) | (blink_ ? 0x80 : 0));
}

// Splits 0x9E into foreground 6, background 1, bright and blink. Reverse has to go off, or attr()
// would swap the colours and not give the same byte back.
void AnsiInterpreter::set_attr(uint8_t attr) {
  fg_ = attr & 7;
  bg_ = (attr >> 4) & 7;
  bright_ = (attr & 0x08) != 0;
  blink_ = (attr & 0x80) != 0;
  reverse_ = false;
}

void AnsiInterpreter::put_char(uint8_t ch) {
  int row = screen_.cursor_row();
  int col = screen_.cursor_col();
  screen_.set(row, col, Cell{ch, attr()});
  // The PC moves on to the next line as soon as column 80 is written.
  if (col < kScreenCols) {
    move_to(row, col + 1);
  } else {
    move_to(row, 1);
    line_feed();
  }
}

void AnsiInterpreter::execute(uint8_t ch) {
  int row = screen_.cursor_row();
  int col = screen_.cursor_col();
  switch (ch) {
    case 7:
      if (bell_) bell_();
      break;
    // Moves without erasing, and stays put at column 1.
    case 8: move_to(row, col - 1); break;
    // Tab stops are at 9, 17 and so on: columns 1 to 8 go to 9. From column 73 on the result is
    // 81, which is clamped to 80. No blanks are drawn.
    case 9: move_to(row, ((col - 1) / 8 + 1) * 8 + 1); break;
    case 10: line_feed(); break;
    case 13: move_to(row, 1); break;
    default: break;
  }
}

// The column is kept, so a bare LF goes straight down.
void AnsiInterpreter::line_feed() {
  int row = screen_.cursor_row();
  if (row < last_row_) {
    move_to(row + 1, screen_.cursor_col());
  } else {
    // The freed row takes the current attribute, so a set background colour fills it.
    screen_.scroll_up(1, 1, last_row_, kScreenCols, 1, attr());
    move_to(last_row_, screen_.cursor_col());
  }
}

void AnsiInterpreter::add_param_byte(uint8_t ch) {
  have_params_ = true;
  if (ch == ';' || ch == ':') {
    // The index may reach kMaxParams, one past the last slot, and digits are then dropped rather
    // than added to the last parameter.
    if (param_index_ < kMaxParams) ++param_index_;
    return;
  }
  if (param_index_ >= kMaxParams) return;
  int& value = params_[static_cast<size_t>(param_index_)];
  // Capped at each digit, so the sum before the cap is at most 99999 and a long number cannot
  // overflow. For 31 the slot goes from -1 to 3 to 31.
  value = std::min((value < 0 ? 0 : value) * 10 + (ch - '0'), kMaxParamValue);
}

// An empty place counts as missing, but a 0 that was sent is returned as 0: in ESC [ ; 5 H the
// first is missing and the second is 5.
int AnsiInterpreter::param(int index, int missing) const {
  int count = have_params_ ? std::min(param_index_ + 1, kMaxParams) : 0;
  if (index < 0 || index >= count) return missing;
  const int value = params_[static_cast<size_t>(index)];
  return value < 0 ? missing : value;
}

void AnsiInterpreter::csi_dispatch(uint8_t final_byte) {
  // A variant is dropped whole rather than taken for the plain form: ESC [ ? 2 J clears nothing.
  if (private_ || intermediate_) return;
  int row = screen_.cursor_row();
  int col = screen_.cursor_col();
  // Counts of 0 mean 1, as terminals take them.
  int n = std::max(param(0, 1), 1);
  switch (final_byte) {
    case 'm': select_graphic_rendition(); break;
    case 'H':
    case 'f': move_to(std::max(param(0, 1), 1), std::max(param(1, 1), 1)); break;
    case 'A': move_to(row - n, col); break;
    case 'B': move_to(row + n, col); break;
    case 'C': move_to(row, col + n); break;
    case 'D': move_to(row, col - n); break;
    case 's':
      saved_row_ = row;
      saved_col_ = col;
      break;
    case 'u': move_to(saved_row_, saved_col_); break;
    // Reads the parameter afresh, because 0 is a mode of its own here and n has turned it into 1.
    case 'J': erase_display(param(0, 0)); break;
    case 'K': erase_line(param(0, 0)); break;
    default: break;
  }
}

void AnsiInterpreter::select_graphic_rendition() {
  // ESC [ m without parameters counts as one, which param() gives as 0, a reset.
  int count = have_params_ ? std::min(param_index_ + 1, kMaxParams) : 1;
  for (int i = 0; i < count; ++i) {
    int p = param(i, 0);
    if (p == 0) {
      fg_ = 7;
      bg_ = 0;
      bright_ = blink_ = reverse_ = false;
    } else if (p == 1) {
      bright_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 22) {
      bright_ = false;
    } else if (p == 25) {
      blink_ = false;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p >= 30 && p <= 37) {
      // SGR numbers red 1 and blue 4, the PC attribute the other way round.
      fg_ = SwapColourOrder(p - 30);
    } else if (p >= 40 && p <= 47) {
      bg_ = SwapColourOrder(p - 40);
    } else if (p == 39) {
      fg_ = 7;
    } else if (p == 49) {
      bg_ = 0;
    } else if (p == 38 || p == 48) {
      // Extended colours the PC cannot show: skip their arguments so the
      // numbers in them are not taken for attributes.
      int kind = param(i + 1, -1);
      // Lands on the last argument, and the loop's own step passes it. In 38;5;1;34 the 5 and 1
      // would otherwise set blink and bright; now just 34 is applied.
      i += kind == 5 ? 2 : kind == 2 ? 4 : 0;
    }
  }
}

void AnsiInterpreter::erase_display(int mode) {
  int row = screen_.cursor_row();
  int col = screen_.cursor_col();
  uint8_t a = attr();
  if (mode == 2) {
    screen_.fill(1, 1, last_row_, kScreenCols, ' ', a);
    // Of the three modes, this one alone moves the cursor.
    screen_.set_cursor(1, 1);
  } else if (mode == 0) {
    // The cursor's own cell is cleared, here and in mode 1.
    screen_.fill(row, col, row, kScreenCols, ' ', a);
    if (row < last_row_) screen_.fill(row + 1, 1, last_row_, kScreenCols, ' ', a);
  } else if (mode == 1) {
    // With the cursor on row 1 this rectangle ends at row 0, and fill() drops it as empty.
    screen_.fill(1, 1, row - 1, kScreenCols, ' ', a);
    screen_.fill(row, 1, row, col, ' ', a);
  }
}

// The cursor stays where it is, and an unknown mode changes nothing.
void AnsiInterpreter::erase_line(int mode) {
  int row = screen_.cursor_row();
  int col = screen_.cursor_col();
  uint8_t a = attr();
  if (mode == 0) screen_.fill(row, col, row, kScreenCols, ' ', a);
  else if (mode == 1) screen_.fill(row, 1, row, col, ' ', a);
  else if (mode == 2) screen_.fill(row, 1, row, kScreenCols, ' ', a);
}

}  // namespace yakka
