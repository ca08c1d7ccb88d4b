// When the terminal draws its screen while the caller's text streams in:
// no more than once per redraw interval while input keeps coming, and
// within a millisecond of its end, so the end of a burst is never held
// back for the next redraw.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "door/output/terminal.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

// A line whose descriptor the scripted poll() reports readable.
class StreamLine : public test::FakeLine {
 public:
  static constexpr int kFd = 99;
  int poll_fd() const override { return kFd; }
};

// Records what each present showed, and when.
class RecordingConsole : public test::FakeConsole {
 public:
  explicit RecordingConsole(const test::FakeClock& clock) : clock_(clock) {}
  struct Shown {
    int64_t ms;
    std::string row;
  };
  std::vector<Shown> shown;
  void present() override {
    FakeConsole::present();
    shown.push_back({clock_.monotonic_ms(), screen().row_text(1)});
  }

 private:
  const test::FakeClock& clock_;
};

class TerminalPresentTest : public test::TerminalFixture<StreamLine> {
 protected:
  TerminalPresentTest() {
    services_.console = &recorder_;
    Reset();
  }

  void Reset() {
    ResetTerminal();
    // Pieces of the caller's text arrive while the door works on the last
    // one, `gap_ms` apart: each poll finds the next one there, until they
    // are all taken, at `ended_ms_`.
    terminal_->set_poll_function([this](pollfd* fds, nfds_t n, int timeout) {
      if (!pieces_.empty()) {
        clock_.advance_ms(gap_ms_);
        line_.type(pieces_.front());
        pieces_.pop_front();
        if (pieces_.empty()) ended_ms_ = clock_.monotonic_ms();
        for (nfds_t i = 0; i < n; ++i) fds[i].revents = fds[i].fd == StreamLine::kFd ? POLLIN : 0;
        return 1;
      }
      return poller_(fds, n, timeout);
    });
  }

  RecordingConsole recorder_{clock_};
  std::deque<std::string> pieces_;
  int64_t gap_ms_ = 0;
  int64_t ended_ms_ = 0;
};

TEST_F(TerminalPresentTest, AStreamIsDrawnAtTheRedrawPaceAndItsEndAtOnce) {
  struct Case {
    int pieces;
    int64_t gap_ms;
    int most_presents;  // until the stream has been drawn whole
  };
  // Pieces back to back; pieces spread over 120 ms, each after a wait long
  // enough to be drawn on its own.
  for (const Case c : {Case{20, 0, 4}, Case{12, 10, 15}}) {
    SCOPED_TRACE(testing::Message() << c.pieces << " pieces " << c.gap_ms << " ms apart");
    recorder_.shown.clear();
    recorder_.screen().fill(1, 1, kScreenRows, kScreenCols, ' ', 0x07);
    recorder_.screen().set_cursor(1, 1);
    Reset();
    std::string typed;
    for (int i = 0; i < c.pieces; ++i) {
      const std::string piece(3, static_cast<char>((c.gap_ms ? 'A' : 'a') + i));
      pieces_.push_back(piece);
      typed += piece;
    }
    gap_ms_ = c.gap_ms;
    poller_.at(clock_.monotonic_ms() + 500, [&] { line_.type("\r"); });
    std::string line;
    EXPECT_EQ(terminal_->read_line(line, 79), typed);

    const auto& shown = recorder_.shown;
    const auto whole = std::find_if(shown.begin(), shown.end(),
                                    [&](const auto& s) { return s.row.substr(0, typed.size()) == typed; });
    ASSERT_NE(whole, shown.end()) << "the stream was never drawn whole";
    EXPECT_LE(whole->ms, ended_ms_ + 1) << "the end of the stream waited for the next redraw";
    EXPECT_LE(whole - shown.begin() + 1, c.most_presents) << "the screen was redrawn per piece";
    for (auto it = shown.begin(); it != whole; ++it)
      EXPECT_LE(std::next(it)->ms - it->ms, 30 + c.gap_ms) << "the screen stood still during the stream";
  }
}

}  // namespace
}  // namespace yakka
