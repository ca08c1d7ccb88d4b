// A chat on a headless console with a scripted caller: the bytes the caller
// receives are line().sent, the sysop's screen is the cell buffer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "door/output/ansi_sequences.h"
#include "door/chat/chat_session.h"
#include "door/output/terminal.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka::test {

// Notes when DTR goes down, and whether the watch was still on then.
class DtrLine : public FakeLine {
 public:
  std::function<void()> on_dtr_lowered;
  int dtr_lowered = 0;
  void set_dtr(bool raise) override {
    if (raise) return;
    ++dtr_lowered;
    if (on_dtr_lowered) on_dtr_lowered();
  }
};

class ChatTest : public TerminalFixture<DtrLine> {
 protected:
  ChatTest() : session_(state_) {
    state_.caller.full_name = "Joe Caller";
    state_.caller.first_name = "Joe";
    state_.caller.city = "Springfield";
    state_.caller.minutes_used = 10;
    state_.caller.time_total = 60;
    state_.bbs.sysop_name = "Sam Sysop";
    state_.bbs.sysop_first_name = "Sam";
    state_.run.baud = 2400;
    state_.run.ansi = true;
    state_.run.system_directory = dir_.path() + "/";
    state_.settings.log_file = dir_.file("YAKKA.LOG");
    state_.bbs.display_directory = dir_.path() + "/";
    LocalTime now;
    now.year = 1992;
    now.month = 1;
    now.day = 6;
    now.weekday = 2;
    now.hour = 9;
    now.minute = 5;
    now.second = 7;
    clock_.set_local(now);
  }

  // What the caller has received since the last call.
  std::string TakeSent() {
    std::string sent = line_.sent;
    line_.sent.clear();
    return sent;
  }
  std::string Colour(ColourPair pair) const { return ColourSequence(true, pair.fg, pair.bg); }
  std::string Sysop() const { return Colour(state_.settings.sysop_text); }
  std::string User() const { return Colour(state_.settings.user_text); }
  std::string System() const { return Colour(state_.settings.system_text); }
  static std::string At(int row, int col) { return CursorSequence(col, row); }

  ChatSession session_;
};

}  // namespace yakka::test
