// The message base writer on a damaged base: MSGINFO.BBS of any bytes, a
// header and a text file ending in a partial record, any message text and
// board, headers numbered past the counters. Either the store is refused
// before anything is written, or the message lands whole with the counters
// and every file's length agreeing.
//   input: 2 bytes MSGINFO length (LE), MSGINFO, 1 byte board,
//          1 byte whole headers, 1 byte partial header, 1 byte partial
//          text block, then the message text.
#include <sys/stat.h>

#include <string>

#include "common/clock.h"
#include "common/files/file_error.h"
#include "common/version.h"
#include "common/files/host_fields.h"
#include "door/message/message_base.h"
#include "common/msgbase/message_records.h"
#include "fuzz/fuzz_target.h"
#include "tests/support/fake_clock.h"

namespace {

int64_t Size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

YAKKA_FUZZ_TARGET(message_base) {
  if (data.size() < 6) return;
  const size_t info_size = static_cast<size_t>(static_cast<uint8_t>(data[0])) |
                           (static_cast<size_t>(static_cast<uint8_t>(data[1])) << 8);
  data.remove_prefix(2);
  const std::string_view info = data.substr(0, std::min(info_size, data.size()));
  data.remove_prefix(info.size());
  if (data.size() < 4) return;
  const int board = static_cast<uint8_t>(data[0]) == 255 ? 256 : static_cast<uint8_t>(data[0]);
  const size_t whole_headers = static_cast<uint8_t>(data[1]) % 4;
  const size_t partial_header = static_cast<uint8_t>(data[2]) % yakka::kHeaderSize;
  const size_t partial_block = static_cast<uint8_t>(data[3]);
  data.remove_prefix(4);

  const std::string dir = yakka::fuzz::ScratchDir() + "/base/";
  ::mkdir(dir.c_str(), 0755);
  yakka::fuzz::WriteScratch("base/MSGINFO.BBS", info);
  // Headers numbered 1, 2, ..., maybe past the counters, as a store cut
  // off by a kill or an older writer leaves them.
  std::string headers;
  for (size_t i = 0; i < whole_headers; ++i) {
    std::string record(yakka::kHeaderSize, 'h');
    yakka::PutInt16At(record, 0, static_cast<int16_t>(i + 1));
    headers += record;
  }
  yakka::fuzz::WriteScratch("base/MSGHDR.BBS", headers + std::string(partial_header, 'h'));
  yakka::fuzz::WriteScratch("base/MSGTXT.BBS", std::string(partial_block, 't'));
  yakka::fuzz::WriteScratch("base/MSGIDX.BBS", "");
  yakka::fuzz::WriteScratch("base/MSGTOIDX.BBS", "");
  const std::string log = yakka::fuzz::WriteScratch("YAKKA.LOG", "");  // else it grows run by run
  yakka::MessageToStore message;
  message.message_file = yakka::fuzz::WriteScratch("MSGTMP", data);
  message.message_directory = dir;
  message.from = "Anna Caller";
  message.to = "Joe Sysop";
  message.subject = std::string(data.substr(0, 80));
  message.board = board;
  message.closing_line = std::string("--- YAKKA ") + yakka::kVersionText;

  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  yakka::test::FakeClock clock;
  yakka::StoredMessage stored;
  try {
    stored = yakka::StoreMessage(files, clock, log, message);
  } catch (const yakka::FileError& error) {
    // Refused up front: the base is as it was.
    FUZZ_CHECK(error.number() == 5 || error.number() == 6);
    FUZZ_CHECK(Size(dir + "MSGINFO.BBS") == static_cast<int64_t>(info.size()));
    FUZZ_CHECK(Size(dir + "MSGIDX.BBS") == 0);
    return;
  }
  const yakka::MessageInfo before = yakka::DecodeMessageInfo(info);
  // Headers past the highest number raise it and are counted first.
  const int headers_past = std::max(0, static_cast<int>(whole_headers) - std::max<int>(before.highest(), 0));
  const int highest = headers_past > 0 ? static_cast<int>(whole_headers) : before.highest();
  const std::string after = files.read_all(dir + "MSGINFO.BBS");
  FUZZ_CHECK(after.size() == std::max(info.size(), yakka::kMessageInfoSize));
  const yakka::MessageInfo now = yakka::DecodeMessageInfo(after);
  FUZZ_CHECK(stored.number == highest + 1 && now.highest() == stored.number);
  // Headers without index records (MSGIDX.BBS is empty) are a store cut
  // off before or after its count: the messages are counted again.
  FUZZ_CHECK(now.count() == (whole_headers > 0 ? static_cast<int>(whole_headers) : before.count()) + 1);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i >= 2 && i < 6) continue;
    FUZZ_CHECK(static_cast<uint8_t>(after[i]) == yakka::ByteAt(info, i));
  }
  FUZZ_CHECK(stored.header_record == static_cast<int>(whole_headers) + 1);
  FUZZ_CHECK(Size(dir + "MSGHDR.BBS") ==
             static_cast<int64_t>(stored.header_record) * static_cast<int64_t>(yakka::kHeaderSize));
  FUZZ_CHECK(Size(dir + "MSGIDX.BBS") == static_cast<int64_t>(stored.header_record) * static_cast<int64_t>(yakka::kIndexSize));
  FUZZ_CHECK(Size(dir + "MSGTXT.BBS") ==
             static_cast<int64_t>(stored.first_block + stored.blocks) * static_cast<int64_t>(yakka::kTextRecordSize));
  FUZZ_CHECK(stored.blocks >= 1 && stored.blocks <= yakka::kMaxMessageBlocks);
  const std::string header = files.read_at(dir + "MSGHDR.BBS", static_cast<int64_t>(whole_headers * yakka::kHeaderSize),
                                           yakka::kHeaderSize);
  FUZZ_CHECK(yakka::Int16At(header, 0) == stored.number);
  FUZZ_CHECK(yakka::Int16At(header, 10) == stored.blocks);
  FUZZ_CHECK(yakka::ByteAt(header, 26) == board);
  FUZZ_CHECK(!files.exists(message.message_file));
}
