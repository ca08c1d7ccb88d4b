// A console with typed keys queued in advance. It counts presents and
// beeps and records each hand-over of the terminal ("suspend", "resume").
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/console.h"
#include "common/keyboard/key.h"

namespace yakka::test {

class FakeConsole : public Console {
 public:
  std::deque<Key> keys;
  std::vector<std::string> events;
  int beeps = 0;
  int presents = 0;
  bool stop = false;
  bool mono = false;
  bool screen_shown = true;  // false: as without a terminal

  void type(const std::string& text) {
    for (char c : text) keys.push_back(Key::Char(static_cast<uint8_t>(c)));
  }
  void present() override { ++presents; }
  std::optional<Key> read_key() override {
    if (keys.empty()) return std::nullopt;
    Key key = keys.front();
    keys.pop_front();
    return key;
  }
  int input_fd() const override { return -1; }
  int key_timeout_ms() const override { return keys.empty() ? -1 : 0; }
  bool monochrome() const override { return mono; }
  void beep() override { ++beeps; }
  void suspend() override { events.push_back("suspend"); }
  void resume() override { events.push_back("resume"); }
  void close(std::string_view) override {}
  bool stop_requested() const override { return stop; }
  int tty_fd() const override { return -1; }
  bool shows_screen() const override { return screen_shown; }
};

}  // namespace yakka::test
