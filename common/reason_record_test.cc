/*
 * Checks the reason record's byte layout, the cutting of long lines, and decoding of whole,
 * damaged, empty and shortened records. Records for the decoder are mostly built by hand with
 * Record, so an encoder and decoder that were wrong in the same way would still be noticed. A last
 * round trip ties the two together.
 */
#include "common/reason_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace yakka {
namespace {

TEST(ReasonRecordTest, RecordBytesAreLengthThenBlankFilledText) {
  std::string record = EncodeReasonRecord("ab", "");
  ASSERT_EQ(record.size(), 162u);
  EXPECT_EQ(record[0], 2);
  EXPECT_EQ(record.substr(1, 2), "ab");
  EXPECT_EQ(record.substr(3, 78), std::string(78, ' '));
  // An empty second line still has its length byte, and its field is all blanks.
  EXPECT_EQ(record[81], 0);
  EXPECT_EQ(record.substr(82), std::string(80, ' '));
}

TEST(ReasonRecordTest, LongLinesAreCutAtEighty) {
  // One character too many and far too many must both be cut, and neither line may spill into the
  // other's field.
  std::string record = EncodeReasonRecord(std::string(81, 'x'), std::string(200, 'y'));
  EXPECT_EQ(static_cast<uint8_t>(record[0]), 80);
  EXPECT_EQ(record.substr(1, 80), std::string(80, 'x'));
  EXPECT_EQ(static_cast<uint8_t>(record[81]), 80);
  EXPECT_EQ(record.substr(82), std::string(80, 'y'));
}

// A record as the door writes it: length byte, text, blank fill, twice.
std::string Record(const std::string& first, const std::string& second) {
  // Both texts must be at most 80 characters, or the unsigned subtraction for the fill wraps
  // round.
  std::string bytes;
  for (const std::string* text : {&first, &second}) {
    bytes += static_cast<char>(text->size());
    bytes += *text;
    bytes += std::string(80 - text->size(), ' ');
  }
  return bytes;
}

std::string Pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST(ReasonRecordTest, DecodesBothLines) {
  ReasonLines lines = DecodeReasonRecord(
      Record(" On 05-Mar-1991 at 21:14, Joe Caller from Perth yelled...", " Reason for chat: hi"));
  EXPECT_EQ(lines.first, Pad(" On 05-Mar-1991 at 21:14, Joe Caller from Perth yelled..."));
  EXPECT_EQ(lines.second, Pad(" Reason for chat: hi"));
}

TEST(ReasonRecordTest, FirstLineOfExactlyEightyCharacters) {
  // A different last character shows that position 80 is kept and that the second line's length
  // byte is not taken as text.
  std::string full(80, 'A');
  full[79] = 'Z';
  ReasonLines lines = DecodeReasonRecord(Record(full, "B"));
  EXPECT_EQ(lines.first, full);
  EXPECT_EQ(lines.second, Pad("B"));
}

TEST(ReasonRecordTest, LengthByteIsHonouredNotTheFill) {
  std::string bytes = Record("abc", "de");
  // Offset 4 is the first fill byte after abc, where offset 0 holds the length.
  bytes[1 + 3] = 'X';  // garbage beyond the length is not shown
  bytes[0] = static_cast<char>(255);  // a damaged length shows the whole field
  ReasonLines lines = DecodeReasonRecord(bytes);
  // The length of 255 is limited to 80, so the X in the fill now shows, followed by the 76 blanks
  // left in the field.
  EXPECT_EQ(lines.first, std::string("abcX") + std::string(76, ' '));
  EXPECT_EQ(lines.second, Pad("de"));
}

TEST(ReasonRecordTest, EmptyGivesNoReason) {
  ReasonLines lines = DecodeReasonRecord("");
  EXPECT_EQ(lines.first, Pad(" No reason for chat found..."));
  EXPECT_EQ(lines.second, std::string(80, ' '));
}

TEST(ReasonRecordTest, EveryCutShortRecordGivesTwoFullLines) {
  std::string bytes = Record(std::string(80, 'a'), std::string(80, 'b')) + "trailing bytes";
  // Starts at 1 because empty input takes the separate no-reason path, and runs past 162 so that
  // trailing bytes are covered too.
  for (size_t length = 1; length <= bytes.size(); ++length) {
    ReasonLines lines = DecodeReasonRecord(std::string_view(bytes).substr(0, length));
    ASSERT_EQ(lines.first.size(), 80u) << length;
    ASSERT_EQ(lines.second.size(), 80u) << length;
    // One byte goes to the length, so a record of 5 bytes holds 4 characters of the first line.
    size_t first_chars = std::min<size_t>(length - 1, 80);
    EXPECT_EQ(lines.first, std::string(first_chars, 'a') + std::string(80 - first_chars, ' ')) << length;
    // The second text begins at offset 82, so 83 bytes give one b. At 82 bytes its length byte is
    // present but no text follows, and the line is blank.
    size_t second_chars = length > 82 ? std::min<size_t>(length - 82, 80) : 0;
    EXPECT_EQ(lines.second, std::string(second_chars, 'b') + std::string(80 - second_chars, ' '))
        << length;
  }
}

TEST(ReasonRecordTest, WhatIsEncodedDecodesToTheSameLines) {
  struct Case {
    std::string first, second;
  };
  const Case cases[] = {
      {"", ""},
      {" On 05-Mar-1991 at 21:14, Joe Caller from Perth yelled...", " Reason for chat: hi"},
      {std::string(80, 'a'), std::string(79, 'b')},
      {std::string(120, 'c'), std::string(81, 'd')},  // cut at 80
      {"\xff\x01\x7f bytes", "  blanks kept  "},
  };
  for (const Case& c : cases) {
    ReasonLines lines = DecodeReasonRecord(EncodeReasonRecord(c.first, c.second));
    // The expected line is the input cut to 80 and then padded; the cut also keeps Pad's
    // subtraction from wrapping.
    EXPECT_EQ(lines.first, Pad(c.first.substr(0, 80))) << c.first;
    EXPECT_EQ(lines.second, Pad(c.second.substr(0, 80))) << c.second;
  }
}

}  // namespace
}  // namespace yakka
