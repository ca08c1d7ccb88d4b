// Fakes for tests of the terminal and the steps built on it: a line whose
// caller is scripted and a poll() that passes time on a FakeClock instead
// of sleeping, with the shared fakes of tests/support.
#pragma once

#include <poll.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/door_state.h"
#include "door/line/line.h"
#include "door/output/terminal.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/temp_dir.h"

namespace yakka::test {

class FakeLine : public Line {
 public:
  std::string sent;
  std::deque<uint8_t> incoming;
  bool carrier_present = true;

  void type(const std::string& text) {
    for (char c : text) incoming.push_back(static_cast<uint8_t>(c));
  }
  void send(std::string_view bytes) override { sent += bytes; }
  uint8_t received() override {
    if (incoming.empty()) return 0;
    uint8_t c = incoming.front();
    incoming.pop_front();
    return c;
  }
  bool has_received() override { return !incoming.empty(); }
  std::string_view waiting() override {
    waiting_.assign(incoming.begin(), incoming.end());
    return waiting_;
  }
  void take(size_t count) override {
    incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(std::min(count, incoming.size())));
  }
  bool carrier() override { return carrier_present; }
  void set_dtr(bool) override {}
  int poll_fd() const override { return -1; }
  void release() override {}

 private:
  std::string waiting_;
};

// Each poll() moves the clock on by its time-out, or up to the next
// scripted event, which then runs (a key typed, the carrier dropped).
class FakePoller {
 public:
  explicit FakePoller(FakeClock& clock) : clock_(clock) {}

  void at(int64_t ms, std::function<void()> event) { events_.emplace(ms, std::move(event)); }
  const std::vector<int>& timeouts() const { return timeouts_; }

  int operator()(pollfd*, nfds_t, int timeout_ms) {
    timeouts_.push_back(timeout_ms);
    if (timeouts_.size() > 100000) throw std::runtime_error("the wait never ends");
    const int64_t wake = clock_.monotonic_ms() + timeout_ms;
    if (!events_.empty() && events_.begin()->first <= wake) {
      auto event = events_.begin();
      clock_.advance_ms(std::max<int64_t>(0, event->first - clock_.monotonic_ms()));
      std::function<void()> run = std::move(event->second);
      events_.erase(event);
      run();
      return 0;
    }
    clock_.advance_ms(timeout_ms);
    return 0;
  }

 private:
  FakeClock& clock_;
  std::multimap<int64_t, std::function<void()>> events_;
  std::vector<int> timeouts_;
};

// A scratch directory for files of the host BBS, removed afterwards.
using ScratchDir = TempDir;

// A Terminal on a headless console with a scripted caller, a FakeClock
// and a poll() that passes time on it: the bytes the caller receives are
// line_.sent, the sysop's screen is console_.screen(). A fixture that adds
// services (locks, speaker) sets them and calls ResetTerminal().
template <typename LineType = FakeLine>
class TerminalFixture : public ::testing::Test {
 protected:
  TerminalFixture() : files_(PathResolver(Environment{})), poller_(clock_) {
    services_.console = &console_;
    services_.clock = &clock_;
    services_.files = &files_;
    services_.line = &line_;
    ResetTerminal();
  }

  void ResetTerminal() {
    terminal_ = std::make_unique<Terminal>(state_, services_);
    terminal_->set_poll_function(
        [this](pollfd* fds, nfds_t n, int timeout) { return poller_(fds, n, timeout); });
  }
  std::string Row(int row) { return console_.screen().row_text(row); }

  ScratchDir dir_;
  DoorState state_;
  FakeConsole console_;
  FakeClock clock_;
  Files files_;
  LineType line_;
  FakePoller poller_;
  DoorServices services_;
  std::unique_ptr<Terminal> terminal_;
};

}  // namespace yakka::test
