#include "door/chat/file_view.h"

#include <gtest/gtest.h>

#include <string>

#include "door/chat/chat_test_fixture.h"
#include "door/chat/split_screen.h"
#include "door/output/text_lines.h"

namespace yakka {
namespace {

constexpr const char* kMore = "More (Y/n)";
constexpr const char* kWipe = "\b\b\b\b\b\b\b\b\b\b          \b\b\b\b\b\b\b\b\b\b";
constexpr const char* kFinished = "\r\nFinished viewing, press a key to continue...\r\n";

std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// What the caller gets for lines `first` to `last`.
std::string Sent(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class FileViewTest : public test::ChatTest {
 protected:
  FileViewTest() {
    state_.run.ansi = false;  // plain text: what the caller gets reads as written
    state_.settings.split_screen = false;
  }

  // The sysop names `name`; `keys` are typed one per wait, from 1 s on.
  std::string View(const std::string& name, const std::string& keys = "k") {
    console_.type(name + "\r");
    int64_t at = 1000;
    for (char key : keys) {
      poller_.at(at, [this, key] { console_.type(std::string(1, key)); });
      at += 1000;
    }
    EXPECT_EQ(ViewFile(*terminal_, session_), ChatStep::kGoOn);
    return TakeSent();
  }
  std::string Opening() const { return "One moment, Sam wants to show you something...\r\n"; }
  std::string Viewing(const std::string& name) const { return "\fViewing: " + name + "\r\n"; }
};

TEST_F(FileViewTest, PagesOfTwentyOneThenTwentyTwoLines) {
  const struct {
    int lines;
    std::string keys;
    std::string expected_after_viewing;
  } cases[] = {
      {21, "k", Sent(1, 21)},
      {22, "\rk", Sent(1, 21) + kMore + kWipe + Sent(22, 22)},
      {22, "yk", Sent(1, 21) + kMore + kWipe + Sent(22, 22)},
      {44, "Y\rk", Sent(1, 21) + kMore + kWipe + Sent(22, 43) + kMore + kWipe + Sent(44, 44)},
      // Other keys do not answer the prompt; n stops at once.
      {30, "xn k", Sent(1, 21) + kMore + kWipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    dir_.write("view.txt", Numbered(c.lines));
    const std::string name = dir_.file("view.txt");
    EXPECT_EQ(View(name, c.keys), Opening() + Viewing(name) + c.expected_after_viewing + kFinished);
    EXPECT_TRUE(console_.keys.empty());
  }
}

TEST_F(FileViewTest, SOnEitherKeyboardStopsAfterTheCurrentLine) {
  dir_.write("view.txt", Numbered(30));
  const std::string name = dir_.file("view.txt");
  // The sysop's S waits behind the name; the caller's s in the line.
  console_.type(name + "\rS");
  poller_.at(1000, [this] { console_.type("k"); });
  ViewFile(*terminal_, session_);
  EXPECT_EQ(TakeSent(), Opening() + Viewing(name) + Sent(1, 1) + kFinished);

  line_.type("xs");
  EXPECT_EQ(View(name), Opening() + Viewing(name) + Sent(1, 2) + kFinished);
  // The next view starts with no stop key.
  EXPECT_EQ(View(name, "\rk"), Opening() + Viewing(name) + Sent(1, 21) + kMore + kWipe + Sent(22, 30) + kFinished);
}

TEST_F(FileViewTest, MissingOrEmptyNameGivesTheFinishLineAtOnce) {
  for (const std::string& name : {std::string("no such file"), std::string("   "), dir_.path()}) {
    EXPECT_EQ(View(name), Opening() + kFinished) << name;
  }
}

TEST_F(FileViewTest, CallerNeverSeesThePromptOrTheTypedName) {
  dir_.write("secret.txt", "hello\r\n");
  // A bell typed into the name rings on both sides and stays out of it.
  console_.type(dir_.file("secret") + "\a.txt\r");
  // An extended key does not end the finish line's wait.
  poller_.at(1000, [this] { console_.keys.push_back(Key::Extended(scan::kF1)); });
  poller_.at(2000, [this] { console_.type("k"); });
  ViewFile(*terminal_, session_);
  const std::string sent = TakeSent();
  EXPECT_EQ(sent, Opening() + "\a" + Viewing(dir_.file("secret.txt")) + "hello\r\n" + kFinished);
  EXPECT_EQ(sent.find("give name"), std::string::npos);
  EXPECT_TRUE(console_.keys.empty());
  // The sysop sees the question and the name (kept when no file follows).
  View("nothing");
  std::string screen;
  for (int row = 1; row <= 24; ++row) screen += Row(row) + "\n";
  EXPECT_NE(screen.find("Sam, give name of file to view: nothing"), std::string::npos) << screen;
}

TEST_F(FileViewTest, ControlCodesOfTheFileActAsInDisplayFiles) {
  state_.run.ansi = true;
  dir_.write("codes.txt", "\x0c\r\n");  // a form feed in the file clears both screens
  const std::string sent = View(dir_.file("codes.txt"));
  EXPECT_NE(sent.find("\x0c\r\n"), std::string::npos);
}

TEST_F(FileViewTest, SplitScreenIsClearedAndSetUpAgain) {
  state_.run.ansi = true;
  state_.settings.split_screen = true;
  session_.line = "half a line";
  const std::string sent = View("nothing");
  EXPECT_EQ(sent.substr(0, Colour({7, 0}).size() + 1), Colour({7, 0}) + "\f");  // no line end first
  EXPECT_EQ(Row(1).substr(0, kChatLineWidth), SplitScreenBar("Sam Sysop"));
  EXPECT_EQ(Row(13).substr(0, kChatLineWidth), SplitScreenBar("Joe Caller"));
  EXPECT_EQ(session_.line, "");
}

// Line ends as the door reads text everywhere, across the reader's chunks.
TEST(TextLinesTest, LineEndsEverywhereInTheFile) {
  test::ScratchDir dir;
  Files files{PathResolver(Environment{})};
  const std::string long_line(TextLines::kMaxLine + 5, 'x');
  // Lines of every length up to two words of eight bytes, so each kind of
  // line end falls in every place of the word the reader looks at.
  std::string short_lines;
  std::vector<std::string> short_lines_read;
  for (size_t n = 0; n < 20; ++n) {
    short_lines_read.push_back(std::string(n, static_cast<char>('a' + n)));
    short_lines += short_lines_read.back() + (n % 3 == 0 ? "\n" : n % 3 == 1 ? "\r\n" : "\r");
  }
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\x1a" "b\r\n", {"a"}},
      {"a\r\n\x1a", {"a"}},
      {std::string(TextLines::kChunk - 1, 'y') + "\r\nz", {std::string(TextLines::kChunk - 1, 'y'), "z"}},
      {long_line + "\n", {long_line.substr(0, TextLines::kMaxLine), "xxxxx"}},
      {short_lines, short_lines_read},
      {"", {}},
  };
  for (const auto& c : cases) {
    dir.write("t", c.text);
    TextLines reader(files, dir.file("t"));
    std::vector<std::string> got;
    std::string line;
    while (reader.next(line)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.text.substr(0, 20);
    EXPECT_FALSE(reader.next(line));
  }
}

}  // namespace
}  // namespace yakka
