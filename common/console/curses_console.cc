#include "common/console/curses_console.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/clock.h"
#include "common/screen/colour_order.h"
#include "common/screen/cp437.h"
#include "common/screen/screen_diff.h"
#include "common/console/headless_console.h"
#include "common/console/terminal_restore.h"

namespace yakka {
namespace {

// curses numbers colours in ANSI order (RGB bits), the PC in BGR order.
short CursesColour(int pc_colour) { return static_cast<short>(SwapColourOrder(pc_colour)); }

// Without any locale configured the C locale would make every non-ASCII
// glyph vanish; the terminals sysops use today speak UTF-8.
void SetUpLocale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0))
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A terminfo string without its padding ("$<5>"), ready to be written raw.
std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// The pair of a (foreground, background) index; pair 0 is fixed by curses
// and serves the combination assume_default_colors() gave it, 7 on 0.
short PairFor(int index) {
  constexpr int kWhiteOnBlack = 7;
  if (index == kWhiteOnBlack) return 0;
  return static_cast<short>(index < kWhiteOnBlack ? index + 1 : index);
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void OnStopSignal(int) {}

// The terminal is raw, so SIGTSTP comes only from kill(); a stopped door
// would hold the caller's line for nothing. Set before newterm(), this also
// keeps ncurses from swapping its own SIGTSTP handler out and back in with
// two sigaction() calls around every refresh. A handler (not SIG_IGN) so
// that programs the door starts get the default action again.
void KeepStopSignalFromCurses() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStopSignal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
}

// The console that an exit() without close() must still put back.
CursesConsole* g_open_console = nullptr;

void CloseAtExit() {
  if (g_open_console) g_open_console->close("");
}

}  // namespace

std::unique_ptr<CursesConsole> CursesConsole::Open(std::string* why) {
  SetUpLocale();
  std::unique_ptr<CursesConsole> console(new CursesConsole());
  console->have_saved_modes_ = tcgetattr(STDIN_FILENO, &console->saved_modes_) == 0;
  KeepStopSignalFromCurses();
  const char* term = std::getenv("TERM");
  const std::string term_name = term ? term : "";
  console->screen_ = newterm(nullptr, stdout, stdin);
  if (console->screen_ == nullptr) {
    console->closed_ = true;
    if (why) *why = "Terminal type '" + term_name + "' is unknown";
    return nullptr;
  }
  set_term(console->screen_);
  // Without cursor addressing (TERM=dumb and the like) the screen would come
  // out as one long smear of text.
  if (Capability("cup").empty()) {
    endwin();
    delscreen(console->screen_);
    console->screen_ = nullptr;
    console->closed_ = true;
    if (console->have_saved_modes_) tcsetattr(STDIN_FILENO, TCSADRAIN, &console->saved_modes_);
    if (why) *why = "Terminal type '" + term_name + "' cannot place the cursor";
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  console->set_up_colours();

  // ncurses' own handlers leave the terminal broken; ours replace them.
  std::string restore = Capability("sgr0") + Capability("cnorm") + Capability("rmkx") +
                        Capability("rmcup");
  InstallSignalHandlers(STDIN_FILENO, console->have_saved_modes_ ? &console->saved_modes_ : nullptr,
                        restore);
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(CloseAtExit);
    exit_hook = true;
  }
  g_open_console = console.get();
  CursesConsole* self = console.get();
  console->ansi().on_bell([self] { self->beep(); });
  console->screen().set_cursor(1, 1);
  console->present();
  return console;
}

CursesConsole::~CursesConsole() { close(""); }

void CursesConsole::set_up_colours() {
  const char* no_color = std::getenv("NO_COLOR");
  colour_mode_ = ColourMode::kMonochrome;
  if ((no_color && *no_color) || !has_colors()) return;
  start_color();
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  if (COLORS >= 16 && COLOR_PAIRS >= 128) {
    colour_mode_ = ColourMode::kSixteen;
    for (int index = 0; index < 128; ++index) {
      int fg = index & 15, bg = index >> 4;
      if (PairFor(index) == 0) continue;
      init_pair(PairFor(index), static_cast<short>(CursesColour(fg) + (fg & 8)), CursesColour(bg));
    }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    colour_mode_ = ColourMode::kEight;
    for (int index = 0; index < 64; ++index) {
      if (PairFor(index) == 0) continue;
      init_pair(PairFor(index), CursesColour(index), CursesColour(index >> 3));
    }
  }
}

void CursesConsole::draw_cell(int row, int col, Cell cell) {
  row -= shown_top_;
  if (row < 1 || row > LINES || col > COLS) return;
  int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
  attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  char32_t glyph = Cp437ToUnicode(cell.ch);
  switch (colour_mode_) {
    case ColourMode::kSixteen: pair = PairFor(bg * 16 + fg); break;
    case ColourMode::kEight:
      pair = PairFor(bg * 8 + (fg & 7));
      if (fg & 8) attrs |= A_BOLD;
      break;
    case ColourMode::kMonochrome:
      // As a monochrome adapter shows colours: a lit background is reverse
      // video, a bright foreground bold, the same colour on both invisible.
      if (bg != 0 && bg >= (fg & 7)) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
      if ((fg & 7) == bg && !(fg & 8)) glyph = U' ';
      break;
  }
  wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // The bottom-right cell reports ERR because the cursor cannot move on;
  // the glyph is drawn all the same.
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void CursesConsole::take_resize() {
  winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  shown_valid_ = false;
  too_small_shown_ = false;
}

void CursesConsole::show_too_small() {
  werase(stdscr);
  attrset(A_NORMAL);
  const std::string lines[] = {
      "The sysop's screen needs a terminal of at least " + std::to_string(kMinCols) + " x " +
          std::to_string(kMinRows) + ";",
      "this one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ". Make it larger.",
  };
  for (int i = 0; i < 2; ++i) mvwaddnstr(stdscr, i, 0, lines[i].c_str(), COLS);
  curs_set(0);
  shown_visibility_ = 0;
  wrefresh(stdscr);
}

void CursesConsole::set_footer(std::string_view text) {
  if (text == footer_) return;
  footer_ = std::string(text);
  footer_shown_ = false;
}

void CursesConsole::present() {
  if (closed_ || suspended_) return;
  if (TakeResize()) take_resize();
  if (LINES < kMinRows || COLS < kMinCols) {
    // Half a screen would hide the status bar or the chat's edge: a notice
    // until the terminal grows.
    if (!too_small_shown_) show_too_small();
    too_small_shown_ = true;
    shown_valid_ = false;
    return;
  }
  too_small_shown_ = false;
  const CellBuffer& buffer = screen();
  // At 24 rows the status bar stays in view: the top row goes instead.
  bool bottom_used = false;
  for (int col = 1; col <= kScreenCols && !bottom_used; ++col)
    bottom_used = buffer.at(kScreenRows, col).ch != ' ' || (buffer.at(kScreenRows, col).attr & 0x70) != 0;
  const int top = LINES < kScreenRows && bottom_used ? kScreenRows - LINES : 0;
  if (top != shown_top_) {
    shown_top_ = top;
    shown_valid_ = false;
  }
  bool changed = false;
  if (!shown_valid_) {
    werase(stdscr);
    clearok(curscr, TRUE);
    changed = true;
    footer_shown_ = false;
  }
  if (!footer_shown_ && LINES > kScreenRows) {
    wmove(stdscr, kScreenRows, 0);
    wclrtoeol(stdscr);
    wattr_set(stdscr, A_REVERSE, 0, nullptr);
    std::string utf8 = Cp437ToUtf8(footer_.substr(0, static_cast<size_t>(COLS)));
    waddstr(stdscr, utf8.c_str());
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    changed = true;
  }
  footer_shown_ = true;
  if (!shown_valid_) {
    for (int row = 1; row <= kScreenRows; ++row) {
      const Cell* cells = buffer.row_cells(row);
      for (int col = 1; col <= kScreenCols; ++col) draw_cell(row, col, cells[col - 1]);
    }
  } else {
    ScreenDiff diff(shown_, buffer);
    while (std::optional<CellRun> run = diff.next()) {
      const Cell* cells = buffer.row_cells(run->row);
      for (int col = run->first; col <= run->last; ++col) draw_cell(run->row, col, cells[col - 1]);
      changed = true;
    }
  }
  shown_ = buffer;
  shown_valid_ = true;

  int row = buffer.cursor_row() - shown_top_, col = buffer.cursor_col();
  bool fits = row >= 1 && row <= LINES && col <= COLS;
  int visibility = !fits ? 0
                   : buffer.cursor_shape() == CursorShape::kHidden ? 0
                   : buffer.cursor_shape() == CursorShape::kBlock  ? 2
                                                                   : 1;
  if (visibility != shown_visibility_) {
    curs_set(visibility);
    shown_visibility_ = visibility;
    changed = true;
  }
  if (row != shown_row_ || col != shown_col_) {
    shown_row_ = row;
    shown_col_ = col;
    changed = true;
  }
  if (!changed) return;
  if (fits) wmove(stdscr, row - 1, col - 1);
  wrefresh(stdscr);
}

bool CursesConsole::take_input() {
  if (closed_ || suspended_) return false;
  const int64_t now = MonotonicMs();
  bool took = false;
  while (input_fd_ >= 0) {
    pollfd p{input_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
    char buf[256];
    ssize_t n = ::read(input_fd_, buf, sizeof buf);
    if (n > 0) {
      took = true;
      decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), now);
      if (static_cast<size_t>(n) < sizeof buf) break;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      break;
    } else {
      // The terminal is gone (the sysop's session hung up): nothing more
      // can be typed, and the program should end as on SIGHUP.
      input_fd_ = -1;
      RequestStop();
      took = true;
    }
  }
  return took;
}

std::optional<Key> CursesConsole::read_key() {
  if (closed_ || suspended_) return std::nullopt;
  take_input();
  return decoder_.next(MonotonicMs());
}

void CursesConsole::expect_cursor_report() { decoder_.expect_cursor_report(MonotonicMs()); }

int CursesConsole::key_timeout_ms() const {
  return static_cast<int>(decoder_.pending_timeout_ms(MonotonicMs()));
}

void CursesConsole::beep() {
  if (!closed_ && !suspended_) ::beep();
}

void CursesConsole::suspend() {
  if (closed_ || suspended_) return;
  def_prog_mode();
  curs_set(1);
  endwin();
  suspended_ = true;
}

void CursesConsole::resume() {
  if (closed_ || !suspended_) return;
  reset_prog_mode();
  suspended_ = false;
  // Keys typed for the other program are not ours; its output is gone.
  decoder_.clear();
  shown_valid_ = false;
  shown_visibility_ = -1;
  too_small_shown_ = false;
  present();
}

void CursesConsole::close(std::string_view farewell) {
  if (closed_) return;
  closed_ = true;
  if (!suspended_) {
    curs_set(1);
    endwin();
  }
  delscreen(screen_);
  screen_ = nullptr;
  if (have_saved_modes_) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes_);
  ClearCrashRestore();
  if (g_open_console == this) g_open_console = nullptr;

  // On the normal screen, so the message that ended the program stays.
  std::string out = Cp437MessageToUtf8(farewell);
  std::fflush(stdout);
  WriteAll(STDOUT_FILENO, out);
}

bool CursesConsole::stop_requested() const { return StopRequested(); }

std::unique_ptr<Console> OpenConsole() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::string why;
    if (auto console = CursesConsole::Open(&why)) return console;
    std::fprintf(stderr, "%s; the local screen stays dark.\n", why.c_str());
  }
  return OpenHeadlessConsole();
}

}  // namespace yakka
