#include "common/keyboard/key_decoder.h"

#include <algorithm>

#include "common/keyboard/cursor_report.h"
#include "common/screen/cp437.h"

namespace yakka {
namespace {

constexpr uint8_t kEsc = 0x1B;

bool IsParamByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// The numeric parameters of a key sequence: "1;5" gives 1 and 5; -1 when
// missing. Values saturate; only the first two matter for keys.
struct KeyParams {
  int first = -1;
  int second = -1;
  bool unusual = false;  // a private marker such as '?' or '<'
};

KeyParams ParseParams(std::string_view body) {
  KeyParams p;
  int index = 0;
  for (char c : body) {
    if (c == ';') {
      ++index;
    } else if (c >= '0' && c <= '9') {
      int& v = index == 0 ? p.first : p.second;
      if (index > 1) continue;
      v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 9999);
    } else {
      p.unusual = true;
    }
  }
  return p;
}

// xterm's modifier parameter is 1 + (shift 1, alt 2, ctrl 4, meta 8);
// meta counts as Alt. The PC looks at Alt first, then Ctrl, then Shift.
enum class Modifier { kNone, kShift, kCtrl, kAlt };

Modifier ModifierOf(int parameter) {
  if (parameter < 2) return Modifier::kNone;
  const int bits = parameter - 1;
  if (bits & (2 | 8)) return Modifier::kAlt;
  if (bits & 4) return Modifier::kCtrl;
  if (bits & 1) return Modifier::kShift;
  return Modifier::kNone;
}

// The PC key of `plain` with `modifier` held: function keys and arrows have
// codes of their own, Home and End with Ctrl too; other keys stay as they
// are.
uint8_t WithModifier(uint8_t plain, Modifier modifier) {
  if (plain == 0 || modifier == Modifier::kNone) return plain;
  if (plain >= scan::kF1 && plain <= scan::kF10) {
    const uint8_t first = modifier == Modifier::kAlt    ? scan::kAltF1
                          : modifier == Modifier::kCtrl ? scan::kCtrlF1
                                                        : scan::kShiftF1;
    return static_cast<uint8_t>(first + plain - scan::kF1);
  }
  if (plain == scan::kF11 || plain == scan::kF12) {
    const int pair = modifier == Modifier::kShift ? 0 : modifier == Modifier::kCtrl ? 1 : 2;
    return static_cast<uint8_t>(scan::kShiftF11 + 2 * pair + (plain - scan::kF11));
  }
  struct Arrow {
    uint8_t plain, shift, ctrl, alt;
  };
  static constexpr Arrow kArrows[] = {
      {scan::kUp, scan::kShiftUp, scan::kCtrlUp, scan::kAltUp},
      {scan::kDown, scan::kShiftDown, scan::kCtrlDown, scan::kAltDown},
      {scan::kLeft, scan::kShiftLeft, scan::kCtrlLeft, scan::kAltLeft},
      {scan::kRight, scan::kShiftRight, scan::kCtrlRight, scan::kAltRight},
  };
  for (const Arrow& arrow : kArrows) {
    if (arrow.plain != plain) continue;
    return modifier == Modifier::kAlt ? arrow.alt : modifier == Modifier::kCtrl ? arrow.ctrl : arrow.shift;
  }
  if (modifier == Modifier::kCtrl && plain == scan::kHome) return scan::kCtrlHome;
  if (modifier == Modifier::kCtrl && plain == scan::kEnd) return scan::kCtrlEnd;
  return plain;
}

// The key of a "CSI number ~" sequence (VT220, rxvt, the Linux console).
// 0 when not a PC key. The Linux console and rxvt give Shift-F1..F10 as
// F11..F20: 23 and 24 are read as F11 and F12, 25 to 34 as Shift-F3..F10.
uint8_t TildeKey(int code) {
  switch (code) {
    case 1:
    case 7: return scan::kHome;
    case 4:
    case 8: return scan::kEnd;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(scan::kF1 + code - 11);
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(scan::kF1 + 5 + code - 17);
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    case 25: case 26: return static_cast<uint8_t>(scan::kShiftF1 + 2 + code - 25);
    case 28: case 29: return static_cast<uint8_t>(scan::kShiftF1 + 4 + code - 28);
    case 31: case 32: case 33: case 34: return static_cast<uint8_t>(scan::kShiftF1 + 6 + code - 31);
    default: return 0;
  }
}

// Keys ending in a letter, common to CSI and SS3 forms. 0 when unknown.
uint8_t LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': case 'a': return scan::kUp;
    case 'B': case 'b': return scan::kDown;
    case 'C': case 'c': return scan::kRight;
    case 'D': case 'd': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': case 'Q': case 'R': case 'S': return static_cast<uint8_t>(scan::kF1 + final_byte - 'P');
    default: return 0;
  }
}

// rxvt's lower-case arrows are Shift-arrows ("ESC [ a"), Ctrl-arrows in the
// SS3 form ("ESC O a").
bool LowerCaseArrow(uint8_t final_byte) { return final_byte >= 'a' && final_byte <= 'd'; }

// ESC with a character: the Alt key of the PC key under it, 0 when there
// is none (the Escape key and that character then).
uint8_t AltKeyAfterEscape(uint8_t c) {
  if (c == '\r') return scan::kAltEnter;
  if (c == 0x7F || c == 0x08) return scan::kAltBackspace;
  if (c == '\t') return scan::kAltTab;
  if (c < 0x80) return AltKeyScanCode(static_cast<char>(c));
  return 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  // An Escape that has waited long enough is a key of its own, whatever
  // comes now.
  if (!pending_.empty() && now_ms - last_byte_ms_ >= sequence_delay_ms()) decode(true);
  pending_.append(bytes);
  last_byte_ms_ = now_ms;
  decode(false);
}

std::optional<Key> KeyDecoder::next(int64_t now_ms) {
  if (keys_.empty() && !pending_.empty() && now_ms - last_byte_ms_ >= sequence_delay_ms())
    decode(true);
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

int64_t KeyDecoder::pending_timeout_ms(int64_t now_ms) const {
  if (!keys_.empty()) return 0;
  if (pending_.empty()) return -1;
  return std::max<int64_t>(0, last_byte_ms_ + sequence_delay_ms() - now_ms);
}

void KeyDecoder::clear() {
  pending_.clear();
  keys_.clear();
  skipping_sequence_ = false;
}

void KeyDecoder::expect_cursor_report(int64_t now_ms) { report_expected_until_ = now_ms + kLateReportMs; }

int64_t KeyDecoder::sequence_delay_ms() const {
  if (expecting_report() && MatchCursorReport(pending_).kind == CursorReportMatch::Kind::kPartial)
    return kReportGapMs;
  return kEscapeDelayMs;
}

void KeyDecoder::decode(bool flush) {
  size_t pos = 0;
  while (pos < pending_.size()) {
    std::string_view rest = std::string_view(pending_).substr(pos);
    if (skipping_sequence_) {
      size_t i = 0;
      while (i < rest.size() && (IsParamByte(At(rest, i)) || IsIntermediateByte(At(rest, i)))) ++i;
      if (i < rest.size()) {
        skipping_sequence_ = false;
        if (IsFinalByte(At(rest, i))) ++i;
      }
      pos += i;
      continue;
    }
    size_t used = decode_one(rest, flush);
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(0, pos);
}

size_t KeyDecoder::decode_one(std::string_view s, bool flush) {
  uint8_t b = At(s, 0);
  if (b == kEsc) return decode_escape(s, flush);
  if (b >= 0x80) return decode_utf8(s, flush);
  if (b == 0x7F || b == 0x08) keys_.push_back(Key::Char(8));
  else if (b != 0) keys_.push_back(Key::Char(b));  // NUL has no PC key of its own
  return 1;
}

size_t KeyDecoder::decode_escape(std::string_view s, bool flush) {
  if (expecting_report()) {
    const CursorReportMatch report = MatchCursorReport(s);
    if (report.kind == CursorReportMatch::Kind::kWhole) {
      report_expected_until_ = -1;
      return report.length;
    }
    if (report.kind == CursorReportMatch::Kind::kPartial && !flush) return 0;
  }
  if (s.size() == 1) {
    if (!flush) return 0;
    keys_.push_back(Key::Char(27));
    return 1;
  }
  uint8_t c = At(s, 1);
  if (c == '[') return decode_csi(s, flush);
  if (c == 'O') return decode_ss3(s, flush);
  if (c == kEsc) return decode_alt_sequence(s, flush);
  if (uint8_t alt = AltKeyAfterEscape(c)) {
    keys_.push_back(Key::Extended(alt));
    return 2;
  }
  // Escape followed by anything else is the Escape key, then that input.
  keys_.push_back(Key::Char(27));
  return 1;
}

// ESC ESC: terminals that send Alt as an Escape prefix put it before a
// whole key sequence too (ESC ESC [ A is Alt-Up). Anything else is the
// Escape key, and the second Escape starts afresh.
size_t KeyDecoder::decode_alt_sequence(std::string_view s, bool flush) {
  if (s.size() == 2) {
    if (!flush) return 0;
    keys_.push_back(Key::Char(27));
    return 1;
  }
  const uint8_t introducer = At(s, 2);
  if (introducer != '[' && introducer != 'O') {
    keys_.push_back(Key::Char(27));
    return 1;
  }
  const size_t before = keys_.size();
  const std::string_view inner = s.substr(1);
  const size_t used = introducer == '[' ? decode_csi(inner, flush) : decode_ss3(inner, flush);
  if (used == 0) return 0;
  if (keys_.size() == before + 1 && keys_.back().extended())
    keys_.back() = Key::Extended(WithModifier(keys_.back().scan, Modifier::kAlt));
  return used + 1;
}

// Measured on the sequence itself, not on what happens to be buffered, so
// an over-long sequence is garbage whether it arrives at once or a byte at
// a time: its first kMaxSequence bytes go, the rest up to its end is skipped.
size_t KeyDecoder::SkipOverlong() {
  skipping_sequence_ = true;
  return kMaxSequence;
}

size_t KeyDecoder::decode_csi(std::string_view s, bool flush) {
  if (s.size() == 2) {
    if (!flush) return 0;
    keys_.push_back(Key::Extended(AltKeyAfterEscape('[')));  // nothing followed: Alt-[
    return 2;
  }
  if (At(s, 2) == '[') {  // the Linux console's F1-F5
    if (s.size() == 3) return flush ? 3 : 0;
    uint8_t c = At(s, 3);
    if (c >= 'A' && c <= 'E') {
      keys_.push_back(Key::Extended(static_cast<uint8_t>(scan::kF1 + c - 'A')));
      return 4;
    }
    return 3;
  }
  size_t i = 2;
  while (i < s.size() && IsParamByte(At(s, i))) ++i;
  size_t params_end = i;
  // rxvt's Shift keys end in '$', which is an intermediate byte elsewhere.
  const bool rxvt_shift = i < s.size() && At(s, i) == '$' && i > 2 &&
                          s.substr(2, i - 2).find_first_not_of("0123456789") == std::string_view::npos;
  while (!rxvt_shift && i < s.size() && IsIntermediateByte(At(s, i))) ++i;
  if (i >= kMaxSequence) return SkipOverlong();
  if (i == s.size()) return flush ? s.size() : 0;  // a cut-off sequence is dropped
  uint8_t final_byte = At(s, i);
  if (!IsFinalByte(final_byte) && !rxvt_shift) return i;  // broken: drop what came before
  KeyParams p = ParseParams(s.substr(2, params_end - 2));
  if (p.unusual || params_end != i) return i + 1;
  uint8_t key = 0;
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    // rxvt ends with '$' for Shift, '^' for Ctrl and '@' for Ctrl-Shift.
    const Modifier modifier = final_byte == '^' || final_byte == '@' ? Modifier::kCtrl
                              : final_byte == '$'                    ? Modifier::kShift
                                                                     : ModifierOf(p.second);
    key = WithModifier(TildeKey(p.first), modifier);
  } else if (final_byte == 'Z') {
    key = scan::kShiftTab;
  } else {
    const Modifier modifier = LowerCaseArrow(final_byte) ? Modifier::kShift : ModifierOf(p.second);
    key = WithModifier(LetterKey(final_byte), modifier);
  }
  if (key) keys_.push_back(Key::Extended(key));
  return i + 1;
}

size_t KeyDecoder::decode_ss3(std::string_view s, bool flush) {
  if (s.size() == 2) {
    if (!flush) return 0;
    keys_.push_back(Key::Extended(AltScanCode('O')));
    return 2;
  }
  size_t i = 2;
  while (i < s.size() && IsParamByte(At(s, i))) ++i;
  if (i >= kMaxSequence) return SkipOverlong();
  if (i == s.size()) return flush ? s.size() : 0;
  uint8_t final_byte = At(s, i);
  if (!IsFinalByte(final_byte)) return i;
  // Old xterms put the modifier right after the O: ESC O 5 H.
  KeyParams p = ParseParams(s.substr(2, i - 2));
  const Modifier modifier =
      LowerCaseArrow(final_byte) ? Modifier::kCtrl : ModifierOf(p.second >= 0 ? p.second : p.first);
  if (final_byte == 'M') {
    keys_.push_back(Key::Char(13));  // keypad Enter
  } else if (final_byte >= 'j' && final_byte <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    keys_.push_back(Key::Char(static_cast<uint8_t>(kKeypad[final_byte - 'j'])));
  } else if (uint8_t key = WithModifier(LetterKey(final_byte), modifier)) {
    keys_.push_back(Key::Extended(key));
  }
  return i + 1;
}

size_t KeyDecoder::decode_utf8(std::string_view s, bool flush) {
  uint8_t b = At(s, 0);
  size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (len == 0) return 1;  // not a lead byte: dropped
  // The second byte's range also rules out overlong forms and surrogates.
  uint8_t low = 0x80, high = 0xBF;
  if (b == 0xE0) low = 0xA0;
  if (b == 0xED) high = 0x9F;
  if (b == 0xF0) low = 0x90;
  if (b == 0xF4) high = 0x8F;
  for (size_t i = 1; i < len && i < s.size(); ++i) {
    uint8_t c = At(s, i);
    bool ok = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return i;  // invalid: drop the bytes so far, keep the one that broke it
  }
  if (s.size() < len) return flush ? s.size() : 0;
  char32_t cp = b & (0xFF >> (len + 1));
  for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (At(s, i) & 0x3F);
  uint8_t ch = UnicodeToCp437(cp);
  // Glyphs the PC shows at control positions never become control keys.
  if (ch >= 0x80) keys_.push_back(Key::Char(ch));
  return len;
}

}  // namespace yakka
