// The console without a terminal: the buffer is kept for whatever reads it,
// nothing is drawn and no key ever comes. Signals still end the program in
// order.
#include "common/console/headless_console.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/screen/cp437.h"
#include "common/console/terminal_restore.h"

namespace yakka {
namespace {

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(bool off_terminal) : off_terminal_(off_terminal) {
    InstallSignalHandlers(-1, nullptr, "");
    if (off_terminal_) null_fd_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  }
  ~HeadlessConsole() override {
    if (null_fd_ >= 0) ::close(null_fd_);
  }

  void present() override {}
  std::optional<Key> read_key() override { return std::nullopt; }
  int input_fd() const override { return -1; }
  int key_timeout_ms() const override { return -1; }
  bool monochrome() const override { return false; }
  void beep() override {}
  void suspend() override {}
  void resume() override {}
  // Standard output may be the caller's connection; the message that ended
  // the program goes to standard error.
  void close(std::string_view farewell) override {
    if (closed_) return;
    closed_ = true;
    if (off_terminal_) return;
    std::string out = Cp437MessageToUtf8(farewell);
    ssize_t ignored = ::write(STDERR_FILENO, out.data(), out.size());
    (void)ignored;
  }
  bool stop_requested() const override { return StopRequested(); }
  int tty_fd() const override { return -1; }
  bool shows_screen() const override { return false; }
  int program_terminal() const override { return null_fd_; }

 private:
  bool off_terminal_;
  int null_fd_ = -1;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Console> OpenHeadlessConsole() { return std::make_unique<HeadlessConsole>(false); }
std::unique_ptr<Console> OpenConsoleOffTerminal() { return std::make_unique<HeadlessConsole>(true); }

}  // namespace yakka
