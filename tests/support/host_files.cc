/*
 * Builds the host's files as byte strings in memory and writes them to disk. Records with fixed
 * offsets start at their full size, and the Put helpers overwrite single fields through at(), so
 * an offset past the end throws instead of growing the record. Message base records are appended
 * piece by piece instead, so their layout rests on the order and width of the pieces.
 */
#include "tests/support/host_files.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace yakka::test {
namespace {

void PutByte(std::string& bytes, size_t at, int value) {
  // The mask keeps the low eight bits: -1 is stored as 0xFF, 256 as 0.
  bytes.at(at) = static_cast<char>(value & 0xFF);
}

// A length byte and up to `capacity` characters; the rest of the field stays.
void PutText(std::string& bytes, size_t at, size_t capacity, const std::string& text) {
  // Checked before a byte is written, so an overlong text leaves the record unchanged and cannot
  // run into the next field.
  if (text.size() > capacity) throw std::invalid_argument("text longer than its field: " + text);
  PutByte(bytes, at, static_cast<int>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) bytes.at(at + 1 + i) = text[i];
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string BuildConfigRa(const ConfigRaFields& f) {
  // Zero bytes make each field not set below a zero number or, by its length byte, an empty text.
  std::string bytes(3186, '\0');
  // A text takes one byte more than its capacity: 595 + 1 + 5 = 601, where the next field starts.
  PutText(bytes, 595, 5, f.page_start);
  PutText(bytes, 601, 5, f.page_end);
  PutText(bytes, 607, 70, f.fkey_notice);
  PutText(bytes, 812, 60, f.display_directory);
  PutText(bytes, 995, 60, f.message_directory);
  PutText(bytes, 1117, 60, f.external_editor);
  PutText(bytes, 1374, 35, f.sysop_name);
  PutLe16(bytes, 1485, f.max_pages);
  PutLe16(bytes, 1487, f.yell_seconds);
  return bytes;
}

std::string BuildExitInfo(const ExitInfoFields& f) {
  // The last field written is the byte at 475, so 476 bytes is the least that holds them all.
  if (f.size < 476) throw std::invalid_argument("EXITINFO.BBS shorter than its record");
  // Bytes behind a short text keep `fill`: "Lund" at 277 sets 277 to 281 and leaves 282 to 302.
  std::string bytes(f.size, f.fill);
  PutText(bytes, 241, 35, f.full_name);
  PutText(bytes, 277, 25, f.city);
  PutText(bytes, 319, 12, f.data_phone);
  PutText(bytes, 332, 12, f.home_phone);
  PutText(bytes, 345, 5, f.last_time);
  PutText(bytes, 351, 8, f.last_date);
  PutByte(bytes, 360, f.attributes);
  for (size_t i = 0; i < f.flags.size(); ++i) PutByte(bytes, 361 + i, f.flags[i]);
  PutLe16(bytes, 373, f.security);
  PutLe16(bytes, 377, f.code_q);
  PutLe16(bytes, 379, f.code_s);
  PutLe16(bytes, 381, f.code_r);
  PutLe16(bytes, 383, f.code_t);
  PutLe16(bytes, kExitMinutesUsed, f.minutes_used);
  PutLe16(bytes, kExitMinutesLeft, f.minutes_left);
  PutLe16(bytes, kExitPageCount, f.page_count);
  PutLe16(bytes, 451, f.download_limit);
  PutByte(bytes, kExitWantsChat, f.wants_chat);
  return bytes;
}

std::string BuildDorinfo(int port, int32_t baud, const std::string& caller) {
  // Splits at the first blank. Without one, substr(0, npos) takes the whole name as `first` and
  // the last-name line stays empty.
  const size_t blank = caller.find(' ');
  const std::string first = caller.substr(0, blank);
  const std::string last = blank == std::string::npos ? "" : caller.substr(blank + 1);
  return "YAKKA TEST BBS\r\nJOE\r\nSYSOP\r\nCOM" + std::to_string(port) + "\r\n" +
         std::to_string(baud) + " BAUD,N,8,1\r\n0\r\n" + first + "\r\n" + last +
         "\r\nLUND\r\n1\r\n100\r\n60\r\n";
}

std::string BuildPageStat(int status) { return std::to_string(status) + "\r\n"; }

namespace {

// A length byte, the text, blanks to `size`.
std::string Field(const std::string& text, size_t size) {
  // `size` counts the length byte, so a text of exactly `size` characters is already too long:
  // "09:30" just fits in 6.
  if (text.size() >= size) throw std::invalid_argument("text longer than its field: " + text);
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  field.resize(size, ' ');
  return field;
}

}  // namespace

// The pieces must add up to 187 bytes, the step ReadMessageBase uses: 12 for the numbers, 12
// filler, 3 single bytes and 160 for the five texts.
std::string BuildMessageHeader(int number, int first_block, const BaseMessageFields& m) {
  std::string h = Le16(number) + Le16(0) + Le16(7) + Le16(2) + Le16(first_block) + Le16(1) + std::string(12, '\x11');
  h += '\x40';  // local
  h += '\0';
  h += static_cast<char>(m.board);
  h += Field("09:30", 6) + Field("12-01-26", 9) + Field(m.to, 36) + Field(m.from, 36) + Field(m.subject, 73);
  return h;
}

void WriteMessageBase(const std::string& dir, const std::vector<BaseMessageFields>& messages) {
  const int count = static_cast<int>(messages.size());
  std::vector<int> boards(200, 0);
  std::string text, headers, index, to_index;
  for (int i = 0; i < count; ++i) {
    const BaseMessageFields& m = messages[static_cast<size_t>(i)];
    // Boards run from 1 to 200; at() throws for others, board 0 included, before a file is
    // written.
    ++boards.at(static_cast<size_t>(m.board - 1));
    text += Field(m.text, 256);
    // Numbers count from 1 and blocks from 0: the third message has number 3 and its text in block
    // 2.
    headers += BuildMessageHeader(i + 1, i, m);
    index += Le16(i + 1) + static_cast<char>(m.board);
    to_index += Field(m.to, 36);
  }
  // Three messages give 1, 3, 3 and an empty base three zeros; with the 200 board counts the file
  // is 406 bytes.
  std::string info = Le16(count > 0 ? 1 : 0) + Le16(count) + Le16(count);
  for (int board : boards) info += Le16(board);
  std::filesystem::create_directories(dir);
  WriteFile(dir + "/MSGINFO.BBS", info);
  WriteFile(dir + "/MSGTXT.BBS", text);
  WriteFile(dir + "/MSGHDR.BBS", headers);
  WriteFile(dir + "/MSGIDX.BBS", index);
  WriteFile(dir + "/MSGTOIDX.BBS", to_index);
}

void HostSystem::write(const std::string& system_dir, const std::string& node_dir) const {
  std::filesystem::create_directories(system_dir);
  std::filesystem::create_directories(node_dir);
  WriteFile(system_dir + "/CONFIG.RA", BuildConfigRa(config));
  WriteFile(system_dir + "/YAKKA.CTL", control_file);
  WriteFile(node_dir + "/EXITINFO.BBS", BuildExitInfo(caller));
  WriteFile(node_dir + "/DORINFO1.DEF", BuildDorinfo(port, baud));
}

}  // namespace yakka::test
