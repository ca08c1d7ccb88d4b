// console-probe [FILE]: a tiny program on the real console for tests and
// for trying a terminal. It writes FILE's bytes through the ANSI
// interpreter, shows a row of CP437 glyphs and echoes every key as
// "ch/scan". Keys: q ends, b beeps, x runs $PROBE_COMMAND with the terminal
// handed over.
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/console/command_runner.h"
#include "common/console/console.h"

namespace {

void Status(yakka::Console& console, int row, const std::string& text) {
  console.screen().fill(row, 1, row, 80, ' ', 0x07);
  console.screen().put_text(row, 1, text, 0x07);
}

}  // namespace

int main(int argc, char** argv) {
  auto console = yakka::OpenConsole();
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    console->write(bytes.str());
  }
  yakka::CellBuffer& screen = console->screen();
  screen.put_text(21, 1, "glyphs \xC9\xCD\xCB\xBB \xB3\xB0\xB1\xB2\xDB \x01\x02\x03\x0D\x7F \x82", 0x1E);
  Status(*console, 22, "pid " + std::to_string(getpid()) + " mono " +
                           std::to_string(console->monochrome()) + " ready");
  std::string keys = "keys:";
  console->present();

  while (!console->stop_requested()) {
    int timeout = console->key_timeout_ms();
    pollfd p{console->input_fd(), POLLIN, 0};
    poll(&p, 1, timeout >= 0 ? timeout : 1000);
    while (auto key = console->read_key()) {
      if (*key == yakka::Key::Char('q')) {
        console->close("console-probe: bye");
        return 0;
      }
      if (*key == yakka::Key::Char('b')) console->beep();
      if (*key == yakka::Key::Char('x')) {
        const char* command = std::getenv("PROBE_COMMAND");
        int status = yakka::RunCommand(*console, command ? command : "true");
        Status(*console, 24, "command " + std::to_string(status));
      }
      keys += " " + std::to_string(key->ch) + "/" + std::to_string(key->scan);
      if (keys.size() > 80) keys.erase(5, keys.size() - 80);
      Status(*console, 23, keys);
    }
    console->present();
  }
  console->close("console-probe: stopped");
  return 0;
}
