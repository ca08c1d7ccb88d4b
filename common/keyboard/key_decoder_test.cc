#include "common/keyboard/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace yakka {
namespace {

constexpr Key C(uint8_t ch) { return Key::Char(ch); }
constexpr Key X(uint8_t scan) { return Key::Extended(scan); }

// Everything the bytes give, the Escape delay included.
std::vector<Key> Decode(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes, 1000);
  std::vector<Key> keys;
  while (auto key = d.next(1000 + KeyDecoder::kEscapeDelayMs)) keys.push_back(*key);
  return keys;
}

TEST(KeyDecoder, WhatTerminalsSend) {
  struct Case {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"aZ~ ", {C('a'), C('Z'), C('~'), C(' ')}},
      {"\r\t\x01\x1a", {C(13), C(9), C(1), C(26)}},
      {"\x7f\x08", {C(8), C(8)}},
      {"\x1b", {C(27)}},
      {"\x1bp\x1bQ\x1bm", {X(25), X(16), X(50)}},         // Alt-letters
      {"\x1b\x01\x1b\x1b", {C(27), C(1), C(27), C(27)}},  // Escape then the other key
      // Alt with the other keys of the PC keyboard: extended keys, never
      // Escape and a character.
      {"\x1b" "1\x1b" "0\x1b-\x1b=\x1b!", {X(120), X(129), X(130), X(131), X(120)}},
      {"\x1b \x1b\r\x1b\x7f\x1b\x08\x1b\t", {X(57), X(28), X(14), X(14), X(165)}},
      {"\x1b,\x1b.\x1b/\x1b;\x1b'\x1b`\x1b\\\x1b]", {X(51), X(52), X(53), X(39), X(40), X(41), X(43), X(27)}},
      {"\x1b[", {X(26)}},  // nothing followed: Alt-[
      {"\x1b\x1b[A\x1b\x1bOP\x1b\x1b[23~", {X(scan::kAltUp), X(104), X(139)}},  // Alt as a prefix
      {"\x1b[23~\x1b[24~\x1b[23;2~\x1b[24;5~\x1b[24;3~", {X(133), X(134), X(135), X(138), X(140)}},
      {"\x1b[1;2P\x1b[15;5~\x1b[21;3~\x1bO2Q\x1b[25~\x1b[34~\x1b[11$\x1b[12^",
       {X(84), X(98), X(113), X(85), X(86), X(93), X(84), X(95)}},
      {"\x1b[1;2A\x1b[1;5A\x1b[1;3A\x1b[1;7A\x1b[1;6A\x1b[a\x1bOa",
       {X(200), X(141), X(152), X(152), X(141), X(200), X(141)}},
      {"\x1b[1;5B\x1b[1;3B\x1b[1;5D\x1b[1;5C\x1b[1;2D", {X(145), X(160), X(115), X(116), X(202)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {X(72), X(80), X(77), X(75)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {X(72), X(80), X(77), X(75)}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {X(71), X(79), X(71), X(79)}},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~", {X(71), X(71), X(79), X(79)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {X(82), X(83), X(73), X(81)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {X(59), X(60), X(61), X(62)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {X(59), X(60), X(61), X(62), X(63)}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {X(59), X(60), X(61), X(62), X(63)}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {X(64), X(65), X(66), X(67), X(68)}},
      {"\x1b[1;5H\x1b[1;5F", {X(119), X(117)}},
      {"\x1b[7^\x1b[8^\x1bO5H", {X(119), X(117), X(119)}},  // rxvt, old xterm
      {"\x1b[1;2H\x1b[1;3F\x1b[5;5~", {X(71), X(79), X(73)}},
      {"\x1b[Z", {X(15)}},
      {"\x1bOM\x1bOp\x1bOy\x1bOk", {C(13), C('0'), C('9'), C('+')}},  // application keypad
      {"\x1b[23~\x1b[?1;2c\x1b[<0;3;4M\x1b[I\x1bOx1b[ Ax", {X(133), C('8'), C('1'), C('b'), C('['), C(' '), C('A'), C('x')}},
      {"\x1b[99~z", {C('z')}},  // unknown, dropped whole
      {"\xc3\xa9\xe2\x95\x94\xc3\x87", {C(0x82), C(0xC9), C(0x80)}},
      {"\xf0\x9f\x98\x80!", {C('!')}},          // no CP437 glyph
      {"\xe2\x98\xba!", {C('!')}},              // the glyph of Ctrl-A is not Ctrl-A
      {"\xff\xc3(\xed\xa0\x80\xc0\xaf.", {C('('), C('.')}},  // invalid UTF-8
      {"\xc3", {}},                             // cut off for good
      {"\x1b[1;5", {}},
      {std::string("\x00" "a", 2), {C('a')}},  // NUL has no PC key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheDelay) {
  KeyDecoder d;
  EXPECT_EQ(d.pending_timeout_ms(0), -1);
  d.feed("\x1b", 100);
  EXPECT_EQ(d.next(110), std::nullopt);
  EXPECT_EQ(d.pending_timeout_ms(110), 15);
  EXPECT_EQ(d.next(125), C(27));
  EXPECT_EQ(d.pending_timeout_ms(125), -1);
}

TEST(KeyDecoder, SequenceSplitWithinTheDelayIsOneKey) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  d.feed("[", 10);
  d.feed("1;5", 20);
  EXPECT_EQ(d.next(30), std::nullopt);
  d.feed("H", 40);
  EXPECT_EQ(d.next(40), X(scan::kCtrlHome));
  d.feed("\xc3", 50);
  EXPECT_EQ(d.next(60), std::nullopt);
  d.feed("\xa9", 70);
  EXPECT_EQ(d.next(70), C(0x82));
}

TEST(KeyDecoder, EscapeThenALateLetterIsNotAlt) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  d.feed("a", 200);  // typed long after, before anyone asked for the Escape
  EXPECT_EQ(d.next(200), C(27));
  EXPECT_EQ(d.next(200), C('a'));
  EXPECT_EQ(d.pending_timeout_ms(200), -1);
}

TEST(KeyDecoder, OverlongSequenceIsDroppedToItsEnd) {
  KeyDecoder d;
  d.feed("\x1b[" + std::string(1000, '1'), 0);
  d.feed(std::string(1000, ';') + "~q", 1);
  EXPECT_EQ(d.next(100), C('q'));
  EXPECT_EQ(d.next(100), std::nullopt);
}

// Whether a terminal's read() gives the bytes in one piece or one by one
// must not change the keys, also for sequences past the length limit.
TEST(KeyDecoder, OverlongSequenceIsTheSameAtOnceAndByteByByte) {
  const std::string cases[] = {
      "\x1b[" + std::string(40, '1') + "Aq",            // would read as Up at once
      "\x1b[1" + std::string(33, '&') + ";5Hq",         // parameter after intermediates
      "\x1bO" + std::string(40, '5') + "Pq",            // SS3 form
      "\x1b[" + std::string(29, '1') + "Aq",            // just short of the limit: a key
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    std::vector<Key> bytewise;
    KeyDecoder d;
    for (char c : bytes) {
      d.feed(std::string_view(&c, 1), 0);
      while (auto key = d.next(0)) bytewise.push_back(*key);
    }
    while (auto key = d.next(KeyDecoder::kEscapeDelayMs)) bytewise.push_back(*key);
    EXPECT_EQ(Decode(bytes), bytewise);
    EXPECT_EQ(bytewise.back(), C('q'));
  }
  EXPECT_EQ(Decode("\x1b[" + std::string(40, '1') + "Aq"), std::vector<Key>{C('q')});
  EXPECT_EQ(Decode("\x1b[" + std::string(29, '1') + "Aq"), (std::vector<Key>{X(72), C('q')}));
}

TEST(KeyDecoder, AltScanCodesFollowTheKeyboardRows) {
  EXPECT_EQ(AltScanCode('q'), 16);
  EXPECT_EQ(AltScanCode('P'), 25);
  EXPECT_EQ(AltScanCode('a'), 30);
  EXPECT_EQ(AltScanCode('L'), 38);
  EXPECT_EQ(AltScanCode('z'), 44);
  EXPECT_EQ(AltScanCode('M'), 50);
  EXPECT_EQ(AltScanCode('1'), 0);
  EXPECT_EQ(AltScanCode('['), 0);
}

}  // namespace
}  // namespace yakka

namespace yakka {
namespace {

// An answer the terminal still owes is taken out, whole or in pieces up to
// half a second apart; keys around it stay keys, and once it has come, or
// its time is over, the same bytes are keys again (here Alt-F3).
TEST(KeyDecoderCursorReport, OwedAnswerIsNoKey) {
  const auto keys = [](KeyDecoder& d, int64_t now) {
    std::string got;
    while (std::optional<Key> k = d.next(now)) {
      got += k->extended() ? "<" + std::to_string(k->scan) + ">" : std::string(1, static_cast<char>(k->ch));
    }
    return got;
  };
  const std::string alt_f3 = "<" + std::to_string(scan::kAltF1 + 2) + ">";
  KeyDecoder d;
  d.expect_cursor_report(0);
  d.feed("a\x1b[5", 10);
  EXPECT_EQ(keys(d, 300), "a");  // the rest may still come
  d.feed(";10Rb", 400);
  EXPECT_EQ(keys(d, 400), "b");
  d.feed("\x1b[5;10R", 500);
  EXPECT_EQ(keys(d, 500), alt_f3);

  d.expect_cursor_report(1000);
  d.feed("\x1b[A", 1010);
  EXPECT_EQ(keys(d, 1010), "<" + std::to_string(scan::kUp) + ">");
  d.feed("\x1b[5;10R", 1000 + KeyDecoder::kLateReportMs + 1);
  EXPECT_EQ(keys(d, 1000 + KeyDecoder::kLateReportMs + 1), alt_f3);
}

}  // namespace
}  // namespace yakka
