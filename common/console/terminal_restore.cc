#include "common/console/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace yakka {
namespace {

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_ignore_terminal_hang_ups = 0;

// Read by the crash handler, so written only with the handlers blocked.
int g_tty_fd = -1;
bool g_have_termios = false;
termios g_termios;
char g_restore[1024];
size_t g_restore_len = 0;

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnStop(int sig, siginfo_t* info, void*) {
  // The kernel's own SIGHUP (the terminal hung up) comes as SI_KERNEL.
  if (sig == SIGHUP && g_ignore_terminal_hang_ups && info != nullptr && info->si_code == SI_KERNEL) return;
  if (g_stop == 0) g_stop_signal = sig;
  g_stop = 1;
}
void OnResize(int) { g_resized = 1; }

void WriteAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    len -= static_cast<size_t>(n);
  }
}

// Only async-signal-safe calls from here on.
void OnCrash(int sig) {
  int saved_errno = errno;
  if (g_restore_len > 0) WriteAll(STDOUT_FILENO, g_restore, g_restore_len);
  if (g_have_termios && g_tty_fd >= 0) tcsetattr(g_tty_fd, TCSANOW, &g_termios);
  errno = saved_errno;
  // SA_RESETHAND has put back the default action; SA_NODEFER lets it act now.
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Blocks the crash signals while the restore data changes.
class CrashSignalsBlocked {
 public:
  CrashSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCrashSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~CrashSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

void InstallSignalHandlers(int tty_fd, const termios* saved, std::string_view restore) {
  {
    CrashSignalsBlocked blocked;
    g_tty_fd = tty_fd;
    g_have_termios = saved != nullptr;
    if (saved) g_termios = *saved;
    g_restore_len = std::min(restore.size(), sizeof g_restore);
    std::memcpy(g_restore, restore.data(), g_restore_len);
  }
  // SA_RESTART keeps file I/O going; poll() still returns EINTR, so a
  // waiting loop sees the flag at once.
  for (int sig : kStopSignals) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnStop;
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  for (int sig : kCrashSignals) Install(sig, OnCrash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGPIPE, SIG_IGN, 0);
  // Past the file-size limit a write then fails with EFBIG, which ends the
  // program through its own error path, instead of killing it mid-screen.
  Install(SIGXFSZ, SIG_IGN, 0);
}

void ClearCrashRestore() {
  CrashSignalsBlocked blocked;
  g_restore_len = 0;
  g_have_termios = false;
}

void IgnoreTerminalHangUps() { g_ignore_terminal_hang_ups = 1; }

bool StopRequested() { return g_stop != 0; }
int StopSignal() { return g_stop_signal; }
void RequestStop() { g_stop = 1; }

bool TakeResize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace yakka
