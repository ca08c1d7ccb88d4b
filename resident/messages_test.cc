/*
 * Checks how PC text attributes become terminal colour sequences and how MessageWriter uses them
 * when colour is on or off.
 */
#include "resident/messages.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(MessagesTest, AttributesAsSgr) {
  EXPECT_EQ(AnsiForAttribute(14), "\x1b[0;1;33;40m");  // yellow on black
  EXPECT_EQ(AnsiForAttribute(11), "\x1b[0;1;36;40m");  // light cyan on black
  EXPECT_EQ(AnsiForAttribute(31), "\x1b[0;1;37;44m");  // white on blue
  // 0x84 has the top bit set, which gives blink (5). The low colour 4 is red on the PC but 31 in
  // SGR, as the two number colours in different bit order.
  EXPECT_EQ(AnsiForAttribute(0x84), "\x1b[0;5;31;40m");
  EXPECT_EQ(AnsiForAttribute(15, true), "\x1b[0;1m");
  EXPECT_EQ(AnsiForAttribute(7, true), "\x1b[0m");
  EXPECT_EQ(AnsiForAttribute(112, true), "\x1b[0;7m");
}

TEST(MessagesTest, PlainWithoutATerminal) {
  char* data = nullptr;
  size_t size = 0;
  // The stream owns the buffer until it is closed: data and size are final only after fclose, and
  // the test then frees the buffer.
  std::FILE* out = open_memstream(&data, &size);
  MessageWriter plain(out, false, false);
  plain.set_colour(14);
  plain.line(kVersionLine);
  plain.line("");
  MessageWriter coloured(out, true, false);
  coloured.set_colour(11);
  coloured.line(kInstalledText);
  coloured.line("");
  std::fclose(out);
  EXPECT_EQ(std::string(data, size),
            "YAKKATSR V3.10 (05/23/91)\n\n\x1b[0;1;36;40mYAKKATSR Installed...\x1b[0m\n\n");
  std::free(data);
}

}  // namespace
}  // namespace yakka
