// The message-base reader on five files of any bytes, then a mark and a
// delete of the first live message. Reading never crashes, a text never
// holds more than its blocks, and after the delete the counters agree
// with the live messages and a second delete finds nothing to finish.
//   input: 2 bytes each (LE) for the lengths of MSGINFO, MSGHDR, MSGIDX
//          and MSGTOIDX, their bytes in that order, then MSGTXT.
#include <sys/stat.h>

#include <string>

#include "common/files/file_error.h"
#include "common/msgbase/message_base_reader.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(message_reader) {
  if (data.size() < 8) return;
  size_t lengths[4];
  for (size_t i = 0; i < 4; ++i)
    lengths[i] = static_cast<size_t>(static_cast<uint8_t>(data[2 * i])) |
                 (static_cast<size_t>(static_cast<uint8_t>(data[2 * i + 1])) << 8);
  data.remove_prefix(8);
  const char* names[] = {"MSGINFO.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"};
  const std::string dir = yakka::fuzz::ScratchDir() + "/reader/";
  ::mkdir(dir.c_str(), 0755);
  for (size_t i = 0; i < 4; ++i) {
    const std::string_view part = data.substr(0, std::min(lengths[i], data.size()));
    yakka::fuzz::WriteScratch(std::string("reader/") + names[i], part);
    data.remove_prefix(part.size());
  }
  yakka::fuzz::WriteScratch("reader/MSGTXT.BBS", data);

  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const yakka::MessageBaseFiles base(dir);
  const yakka::MessageBaseContents contents = yakka::ReadMessageBase(files, base);
  int first_live = 0;
  for (const yakka::BaseMessage& m : contents.messages) {
    if (m.deleted()) continue;
    FUZZ_CHECK(m.header.number > 0);
    if (first_live == 0) first_live = m.header.number;
    try {
      const std::string text = yakka::ReadMessageText(files, base, m);
      FUZZ_CHECK(text.size() <= static_cast<size_t>(m.header.block_count) * yakka::kTextBlockSize);
    } catch (const yakka::MessageBaseError&) {
      FUZZ_CHECK(!m.damage.empty());
    }
  }
  if (first_live == 0) return;
  int headers_of_it = 0;
  for (const yakka::BaseMessage& m : contents.messages) headers_of_it += m.header.number == first_live ? 1 : 0;
  try {
    yakka::MarkReceived(files, base, first_live);
    FUZZ_CHECK(yakka::DeleteMessage(files, base, first_live) == yakka::MessageChange::kDone);
    // Done whole: a second delete finds nothing left to finish.
    if (headers_of_it == 1) {
      FUZZ_CHECK(yakka::DeleteMessage(files, base, first_live) == yakka::MessageChange::kAlready);
    }
  } catch (const yakka::MessageBaseError&) {
    FUZZ_CHECK(false);  // the message was there a moment ago
  } catch (const yakka::FileError&) {
    return;
  }
  const yakka::MessageBaseContents after = yakka::ReadMessageBase(files, base);
  int live = 0;
  for (const yakka::BaseMessage& m : after.messages) live += m.deleted() ? 0 : 1;
  FUZZ_CHECK(after.info.count() == live);
}
