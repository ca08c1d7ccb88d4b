/*
 * Checks how the caller's code table is found from cursor reports. The parser and the decision on
 * the columns are tested alone, then the whole probe runs on a line whose far end, peer_, plays
 * the terminal. Answers are mostly written before the probe asks, and what it sent is read back
 * afterwards. The later tests follow the line that ApplyCharset() returns, for reports that come
 * after the wait.
 */
#include <gtest/gtest.h>

#include "door/line/charset_probe.h"
#include "door/line/line_fd.h"
#include "door/line/line_test_peer.h"

namespace yakka {
namespace {

using linetest::Peer;

std::vector<int> Columns(const std::string& bytes) {
  CursorReports reports;
  for (char b : bytes) reports.feed(static_cast<uint8_t>(b));
  return reports.columns();
}

TEST(CursorReports, PicksReportsOutOfOtherBytes) {
  // The column is the number after the semicolon, so the row 5 does not show in the result.
  EXPECT_EQ(Columns("\x1b[5;1R\x1b[5;2R"), (std::vector<int>{1, 2}));
  // The stray Escape before the second report is followed by another one, which has to start a
  // report afresh for the 3 to be found.
  EXPECT_EQ(Columns("ab\x1b[12;40Rc\x1b\x1b[1;3R"), (std::vector<int>{40, 3}));
  // Not reports: no row, no column, a key sequence, numbers too long.
  EXPECT_EQ(Columns("\x1b[;1R\x1b[5;R\x1b[A\x1b[1;2H\x1b[123456;1R"), std::vector<int>{});
}

TEST(CharsetFromColumns, OneColumnIsUtf8) {
  // Columns 1 and 2 are one apart, which means UTF-8; 1 and 3 are two apart, which means CP437.
  // With fewer than two reports there is no distance to go by, and CP437 is the answer.
  EXPECT_EQ(CharsetFromColumns({1, 2}), Charset::kUtf8);
  EXPECT_EQ(CharsetFromColumns({1, 3}), Charset::kCp437);
  EXPECT_EQ(CharsetFromColumns({1}), Charset::kCp437);
  EXPECT_EQ(CharsetFromColumns({}), Charset::kCp437);
}

class ProbeTest : public ::testing::Test {
 protected:
  // Destroying a line leaves the descriptor open, so a test can open it again for its next case.
  std::unique_ptr<Line> Open() { return OpenFdLine(std::to_string(peer_.door_fd())); }
  // What the probe sent: the question, then the wipe.
  void ExpectAskedAndWiped() {
    const std::string expected = std::string(kProbeQuestion) + std::string(kProbeWipe);
    EXPECT_EQ(peer_.read_for(expected.size()), expected);
  }
  Peer peer_ = Peer::Sockets();
};

TEST_F(ProbeTest, AnswersDecideAndNothingOfThemIsLeftAsTyping) {
  const struct {
    const char* name;
    std::string answers;
    Charset charset;
  } cases[] = {
      {"utf8 terminal", "\x1b[24;1R\x1b[24;2R", Charset::kUtf8},
      {"cp437 terminal", "\x1b[24;1R\x1b[24;3R", Charset::kCp437},
      {"typing around the answers", "x\x1b[3;1Ry\x1b[3;2Rz", Charset::kUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto line = Open();
    peer_.write_all(c.answers);
    EXPECT_EQ(ProbeCharset(*line, 2000).charset, c.charset);
    ExpectAskedAndWiped();
    // In the third case x, y and z are gone too: what is typed while the probe waits is dropped
    // with the reports.
    EXPECT_FALSE(line->has_received());
  }
}

TEST_F(ProbeTest, SilenceOrAHalfAnswerIsCp437WithNoStrayByte) {
  auto line = Open();
  const ProbeResult silence = ProbeCharset(*line, 50);
  EXPECT_EQ(silence.charset, Charset::kCp437);
  EXPECT_EQ(silence.missing_reports, 2);
  ExpectAskedAndWiped();
  // An answer cut by the deadline: its rest is waited for and taken too.
  peer_.write_all("\x1b[24;1R\x1b[24");
  // One whole report gives a single column, which is not enough for UTF-8.
  EXPECT_EQ(ProbeCharset(*line, 50).charset, Charset::kCp437);
  EXPECT_FALSE(line->has_received());
}

TEST_F(ProbeTest, AnswersComingLateAreNotTyping) {
  // Nothing answers within the 20 ms, so the line returned still has two reports to take out.
  auto line = ApplyCharset(Charset::kAuto, Open(), /*ansi=*/true, 20);
  ExpectAskedAndWiped();
  std::string got;
  auto take = [&] {
    // Ends once 20 ms bring nothing new; the bound of 100 rounds keeps a descriptor that stays
    // readable from hanging the test.
    for (int i = 0; i < 100; ++i) {
      while (line->has_received()) got += static_cast<char>(line->received());
      if (!linetest::PollsWithin(line->poll_fd(), 20)) break;
    }
  };
  // A lone Escape typed meanwhile comes through at once.
  peer_.write_all("\x1b");
  take();
  EXPECT_EQ(got, "\x1b");
  // Both reports after the wait, around typing.
  got.clear();
  peer_.write_all("a\x1b[24;1R");
  peer_.write_all("b\x1b[24;3Rc");
  take();
  EXPECT_EQ(got, "abc");
  // With both in, a sequence like a report is the caller's.
  got.clear();
  // This would count as a report in column 2 if one were still missing.
  peer_.write_all("\x1b[1;2R");
  take();
  EXPECT_EQ(got, "\x1b[1;2R");
}

TEST_F(ProbeTest, AutoAsksOnlyAnAnsiCaller) {
  auto plain = ApplyCharset(Charset::kAuto, Open(), /*ansi=*/false, 50);
  EXPECT_EQ(dynamic_cast<Utf8Line*>(plain.get()), nullptr);
  // Nothing may be sent to a caller without ANSI, so this read has to run out empty.
  EXPECT_EQ(peer_.read_for(1, std::chrono::milliseconds(100)), "");

  peer_.write_all("\x1b[1;1R\x1b[1;2R");
  auto ansi = ApplyCharset(Charset::kAuto, Open(), /*ansi=*/true, 2000);
  EXPECT_NE(dynamic_cast<Utf8Line*>(ansi.get()), nullptr);
  ExpectAskedAndWiped();

  // A named charset is applied even to a caller without ANSI.
  auto fixed = ApplyCharset(Charset::kUtf8, Open(), /*ansi=*/false);
  EXPECT_NE(dynamic_cast<Utf8Line*>(fixed.get()), nullptr);
}

}  // namespace
}  // namespace yakka
