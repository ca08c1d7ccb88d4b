// The sysop's screen keeps pace with the caller's line: the door redraws it
// in coalesced frames during a burst, and the last frame follows the last
// echo closely. The real door in tmux, the caller on a pty.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "tests/support/host_files.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Lines of words as a caller pastes them, each ended by CR, `mark` last.
std::string Paste(size_t bytes, const std::string& mark) {
  static const char* const kWords[] = {"paste", "from", "the", "caller", "goes", "on", "and", "on"};
  std::string text;
  size_t col = 0;
  for (size_t i = 0; text.size() < bytes; ++i) {
    const std::string word = kWords[i % 8];
    if (col + word.size() + 1 > 60) {
      text += '\r';
      col = 0;
    }
    text += word + ' ';
    col += word.size() + 1;
  }
  return text + '\r' + mark + '\r';
}

TEST(ScreenPaceE2eTest, AfterAMegabytePasteTheScreenShowsItsTailWithin100Ms) {
  TempDir dir;
  PtyCaller caller;
  HostSystem host;
  host.config.display_directory = dir.file("ra") + "/txt";
  host.caller.attributes = 0;
  host.baud = 38400;
  host.write(dir.file("ra"), dir.file("node"));
  const std::map<std::string, std::string> env = {
      {"RA", dir.file("ra")}, {"YAKKA_COM1", caller.slave_path()}, {"YAKKA_SPEAKER", "off"}, {"YAKKA_LOCKS", ""}};
  TmuxSession door(std::string(YAKKA_BIN_DIR) + "/yakka /F", env, dir.file("node"));
  ASSERT_TRUE(caller.wait_for("breaking in for a chat...")) << caller.received();
  ASSERT_TRUE(door.wait_for("breaking in for a chat...")) << door.screen_text();

  const std::string mark = "TAILOFTHEPASTE";
  const std::string paste = Paste(1 << 20, mark);
  // The caller writes and reads at once, as a terminal does: the door's
  // echo must never stall on a full pty.
  const int fd = caller.master_fd();
  std::thread writer([&] {
    size_t done = 0;
    while (done < paste.size()) {
      const ssize_t n = ::write(fd, paste.data() + done, std::min<size_t>(4096, paste.size() - done));
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd room{fd, POLLOUT, 0};
        ::poll(&room, 1, 100);
        continue;
      }
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  });
  std::string window;  // the end of what came, enough to hold the mark
  size_t echoed = 0;
  const auto give_up = Steady::now() + 120s;
  while (window.find(mark) == std::string::npos && Steady::now() < give_up) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    echoed += static_cast<size_t>(n);
    window.append(buf, static_cast<size_t>(n));
    if (window.size() > 4 * mark.size()) window.erase(0, window.size() - 2 * mark.size());
  }
  const auto last_echo = Steady::now();
  writer.join();
  ASSERT_NE(window.find(mark), std::string::npos) << "the echo stopped after " << echoed << " bytes";
  EXPECT_GE(echoed, paste.size()) << "every character is echoed";

  // Each look at the screen counts from when it began: the screen it
  // shows is at least that recent.
  Steady::time_point looked;
  bool shown = false;
  while (!shown && Steady::now() < last_echo + 5s) {
    looked = Steady::now();
    shown = door.screen_text().find(mark) != std::string::npos;
  }
  ASSERT_TRUE(shown) << door.screen_text();
  EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(looked - last_echo).count(), 100)
      << "the sysop's screen showed the tail late";
}

}  // namespace
}  // namespace yakka::test
