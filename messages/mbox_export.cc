/*
 * Writes one stored message as an mbox entry: the envelope line, the mail headers, then the body
 * in UTF-8. The sender's name is used three times and goes through a different function for each
 * place, since the envelope, the display name and the address allow different characters. MailDate
 * checks the stored date and time, and the envelope line takes its date from MailDate's result, so
 * the two cannot disagree.
 */
#include "messages/mbox_export.h"

#include <cstdio>
#include <string_view>

#include "common/screen/cp437.h"
#include "messages/message_lines.h"

namespace yakka {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The length is tested before any character is read, so a short or empty field fails cleanly. On
// failure *value is left as it was.
bool TwoDigits(const std::string& s, size_t at, int* value) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  *value = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// The month indexes the table and must be 1 to 12, so MailDate tests the month before it calls
// this.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// 0 = Sunday (Sakamoto's method).
int Weekday(int year, int month, int day) {
  // For 21 March 1991: 1991 + 497 - 19 + 4 + 2 + 21 = 2496, which leaves 4 when divided by 7, a
  // Thursday. January and February count with the year before, so that a leap day affects only the
  // dates after it.
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// Control characters fail too, so a line break inside a name is encoded and cannot end the header
// early.
bool IsAscii(const std::string& utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Three bytes become four characters. A short last group is filled up with "=", so "Hi" gives
// "SGk=".
std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// A header value: as it is when plain ASCII, else one encoded word for
// each few characters (a word holds at most 75 bytes, and never splits a
// character).
std::string HeaderValue(const std::string& cp437) {
  const std::string utf8 = Cp437ToUtf8(cp437);
  if (IsAscii(utf8)) return utf8;
  std::string out;
  std::string chunk;
  auto flush = [&] {
    if (chunk.empty()) return;
    // A line break followed by a blank continues the header, and mail readers drop that blank
    // between two encoded words.
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?" + Base64(chunk) + "?=";
    chunk.clear();
  };
  for (char c : cp437) {
    std::string one = Cp437ToUtf8(std::string(1, c));
    // 36 bytes make 48 characters of Base64, and the 12 around them bring the word to 60, within
    // the limit of 75. Characters are converted one at a time, so a cut falls between two of them.
    if (chunk.size() + one.size() > 36) flush();
    chunk += one;
  }
  flush();
  return out;
}

// Blanks separate the parts of the envelope line, so a blank within the name has to go: "Anna
// Caller" becomes "Anna_Caller".
std::string EnvelopeName(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u > 32 && u < 127) ? c : '_';
  }
  return out.empty() ? "YAKKA" : out;
}

// A name as a mail address's display name: an ASCII name with characters
// the header syntax reserves goes in quotes.
std::string DisplayName(const std::string& cp437) {
  const std::string value = HeaderValue(cp437);
  // Encoded words stay outside quotes, because a mail reader does not decode them inside a quoted
  // string.
  if (value.starts_with("=?") || value.find_first_of("()<>[]:;@\\,.\"") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string MailAddress(const std::string& cp437) {
  // Words joined by dots; a character an address cannot hold becomes "_".
  std::string local;
  for (char c : cp437) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool atext = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                       (u > 32 && u < 127 && std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos);
    if (atext) {
      local += c;
    } else if (u == ' ' || u == '.') {
      // A dot is added only after something other than a dot, and a last one is removed below, as
      // an address allows none at either end or two in a row. " Anna  B. " gives "Anna.B".
      if (!local.empty() && local.back() != '.') local += '.';
    } else {
      local += '_';
    }
  }
  if (!local.empty() && local.back() == '.') local.pop_back();
  return (local.empty() ? std::string("YAKKA") : local) + "@" + kMailDomain;
}

std::string MailDate(const std::string& date, const std::string& time) {
  int month = 0, day = 0, yy = 0, hour = 0, minute = 0;
  // The digits are read at places 0, 3 and 6, and the characters between them are not checked.
  if (!TwoDigits(date, 0, &month) || !TwoDigits(date, 3, &day) || !TwoDigits(date, 6, &yy)) return "";
  if (!TwoDigits(time, 0, &hour) || !TwoDigits(time, 3, &minute)) return "";
  const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59) return "";
  char out[64];
  // The zone -0000 tells a mail reader that the local zone of this time is not known.
  snprintf(out, sizeof out, "%s, %d %s %d %02d:%02d:00 -0000", kWeekdays[Weekday(year, month, day)], day,
           kMonths[month - 1], year, hour, minute);
  return out;
}

std::string MboxMessage(const BaseMessage& message, const std::string& text) {
  const MessageHeader& h = message.header;
  std::string date = MailDate(h.date, h.time);
  // The "From " line wants the asctime form; the header's date gives it.
  std::string envelope_date = "Thu Jan  1 00:00:00 1970";
  // The envelope line cannot do without a date, so a message with an unusable one keeps the 1970
  // default, while its Date: header is left out.
  if (!date.empty()) {
    int day = 0, year = 0;
    char weekday[4] = {}, month[4] = {}, clock[9] = {};
    // The widths leave room for each ending zero, and the zone is not read. The result is "Thu Mar
    // 21 14:07:00 1991".
    if (sscanf(date.c_str(), "%3s, %d %3s %d %8s", weekday, &day, month, &year, clock) == 5) {
      char buffer[64];
      snprintf(buffer, sizeof buffer, "%s %s %2d %s %d", weekday, month, day, clock, year);
      envelope_date = buffer;
    }
  }
  std::string out = "From " + EnvelopeName(h.from) + " " + envelope_date + "\n";
  const std::string name = DisplayName(h.from);
  out += "From: " + name + (name.empty() ? "" : " ") + "<" + MailAddress(h.from) + ">\n";
  out += "To: " + HeaderValue(h.to) + "\n";
  out += "Subject: " + HeaderValue(h.subject) + "\n";
  if (!date.empty()) out += "Date: " + date + "\n";
  out += "X-Yakka-Message: " + std::to_string(h.number) + "\n";
  out += "X-Yakka-Board: " + std::to_string(h.board) + "\n";
  out += std::string("Status: ") + (message.received() ? "RO" : "O") + "\n";
  out += "MIME-Version: 1.0\n";
  out += "Content-Type: text/plain; charset=utf-8\n";
  out += "Content-Transfer-Encoding: 8bit\n\n";
  for (const std::string& line : MessageLines(text, 0)) {
    std::string utf8 = Cp437ToUtf8(line);
    size_t quotes = utf8.find_first_not_of('>');
    // The test looks behind any leading ">", so "From x" becomes ">From x" and ">From x" becomes
    // ">>From x". An empty line, or one of ">" alone, gives npos and stays as it is.
    if (quotes != std::string::npos && utf8.compare(quotes, 5, "From ") == 0) utf8.insert(0, ">");
    out += utf8 + "\n";
  }
  out += "\n";
  return out;
}

}  // namespace yakka
