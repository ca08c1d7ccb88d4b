// caller-terminal: a caller's ANSI terminal on a pty, for trying the door
// with a caller. It makes a pty pair, tells the slave's path (and writes it
// to PATH-FILE when given, for YAKKA_COM1), and copies bytes both ways
// between this terminal and the door until the door hangs up or Ctrl-]
// is pressed. The door speaks CP437, this terminal UTF-8: glyphs are
// translated each way; ANSI sequences pass untouched, a form feed clears
// the screen as a BBS terminal does, and Backspace sends BS (8).
// With --utf8 it is a plain UTF-8 terminal instead, as a caller's xterm or
// PuTTY is: bytes pass both ways as they are (a form feed is whatever this
// terminal makes of it), only Backspace still sends BS.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screen/cp437.h"

namespace {

constexpr unsigned char kQuitKey = 0x1d;  // Ctrl-]

volatile sig_atomic_t g_stop = 0;
termios g_saved{};
bool g_raw = false;

void RestoreTerminal() {
  if (g_raw) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
  g_raw = false;
}

void OnStop(int) { g_stop = 1; }

void OnCrash(int sig) {
  if (g_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, OnCrash);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 1000) == 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The door's CP437 for a UTF-8 terminal.
std::string FromDoor(const char* data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    auto ch = static_cast<unsigned char>(data[i]);
    if (ch == '\f')
      out += "\x1b[H\x1b[2J";
    else if (ch < 0x80)
      out.push_back(static_cast<char>(ch));
    else
      out += yakka::Cp437ToUtf8(std::string(1, static_cast<char>(ch)));
  }
  return out;
}

// UTF-8 typed at this terminal, decoded across reads, as CP437 for the
// door; characters CP437 has no glyph for are dropped.
class Utf8ToCp437 {
 public:
  void feed(unsigned char b, std::string& out) {
    if (need_ > 0 && (b & 0xc0) == 0x80) {
      cp_ = (cp_ << 6) | (b & 0x3f);
      if (--need_ == 0) emit(out);
      return;
    }
    need_ = 0;  // a broken sequence is given up
    if (b < 0x80) {
      out.push_back(b == 0x7f ? '\b' : static_cast<char>(b));
    } else if ((b & 0xe0) == 0xc0) {
      cp_ = b & 0x1f;
      need_ = 1;
    } else if ((b & 0xf0) == 0xe0) {
      cp_ = b & 0x0f;
      need_ = 2;
    } else if ((b & 0xf8) == 0xf0) {
      cp_ = b & 0x07;
      need_ = 3;
    }
  }

 private:
  void emit(std::string& out) {
    uint8_t ch = yakka::UnicodeToCp437(cp_);
    if (ch != 0) out.push_back(static_cast<char>(ch));
  }
  char32_t cp_ = 0;
  int need_ = 0;
};

bool WritePathFile(const std::string& file, const std::string& path) {
  std::string tmp = file + ".tmp";
  FILE* f = fopen(tmp.c_str(), "w");
  if (!f) return false;
  bool ok = fprintf(f, "%s\n", path.c_str()) > 0;
  ok = fclose(f) == 0 && ok;
  // Renamed into place so a script waiting for the file never reads half.
  return ok && rename(tmp.c_str(), file.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool utf8 = false;
  if (argc >= 2 && strcmp(argv[1], "--utf8") == 0) {
    utf8 = true;
    --argc;
    ++argv;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, "usage: caller-terminal [--utf8] [PATH-FILE]\n"
                    "  Makes a pty for the door's YAKKA_COMn and is the caller's terminal on it.\n"
                    "  --utf8: a UTF-8 terminal, for a door with YAKKA_CHARSET=utf8 or auto.\n"
                    "  Ctrl-] hangs up and leaves.\n");
    return 2;
  }
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    perror("caller-terminal: openpty");
    return 1;
  }
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);

  printf("Caller's line: %s\r\nWaiting for the door. Ctrl-] hangs up and leaves.\r\n", name);
  fflush(stdout);
  if (argc == 2 && !WritePathFile(argv[1], name)) {
    fprintf(stderr, "caller-terminal: cannot write %s: %s\n", argv[1], strerror(errno));
    return 1;
  }

  InstallSignals();
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_saved) == 0) {
    termios raw = g_saved;
    cfmakeraw(&raw);
    g_raw = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }

  // Our copy of the slave keeps the pty up until the door has opened it;
  // once the door speaks it goes, so that the door's close shows here.
  bool connected = false;
  bool stdin_open = true;
  const char* farewell = "the door hung up";
  Utf8ToCp437 typed;
  while (!g_stop) {
    pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, static_cast<short>(stdin_open ? POLLIN : 0), 0}};
    int r = poll(fds, 2, 500);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        if (!connected) {
          connected = true;
          close(slave);
          slave = -1;
        }
        std::string shown = utf8 ? std::string(buf, static_cast<size_t>(n)) : FromDoor(buf, static_cast<size_t>(n));
        WriteAll(STDOUT_FILENO, shown.data(), shown.size());
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;  // EIO: every slave descriptor is closed
      }
    }
    if (fds[1].revents) {
      unsigned char buf[1024];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        stdin_open = false;
        continue;
      }
      std::string out;
      bool quit = false;
      for (ssize_t i = 0; i < n && !quit; ++i) {
        if (buf[i] == kQuitKey)
          quit = true;
        else if (utf8)
          out.push_back(buf[i] == 0x7f ? '\b' : static_cast<char>(buf[i]));
        else
          typed.feed(buf[i], out);
      }
      WriteAll(master, out.data(), out.size());
      if (quit) {
        farewell = "you hung up";
        break;
      }
    }
  }
  if (g_stop) farewell = "stopped";
  RestoreTerminal();
  printf("\r\n[caller-terminal: %s]\r\n", farewell);
  if (slave >= 0) close(slave);
  close(master);
  return 0;
}
