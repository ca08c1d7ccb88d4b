/*
 * Saves a message's header fields and text to a new file when it did not reach the base.
 * KeepUnsentMessage reads the message file, builds the text, and tries one name after another
 * until create_new accepts one. Only then is the message file removed and the place logged, so a
 * failure on the way leaves the original text where it was.
 */
#include "door/message/unsent_message.h"

#include <exception>

#include "common/history/event_log.h"
#include "common/msgbase/message_records.h"
#include "common/host/formatters.h"

namespace yakka {

namespace {

constexpr int kMaxAttempts = 1000;
// An external editor may leave far more than the base takes; all of it is
// the caller's, up to a size no message reaches.
constexpr size_t kMaxKeptBytes = 4 * 1024 * 1024;

// A failing log must not undo the keeping: thrown from inside the loop, its error would reach the
// outer handler, which reports the message as not kept.
void LogQuietly(const Files& files, const std::string& log_file, const Clock& clock, const std::string& text) {
  try {
    WriteLogLine(files, log_file, clock, text);
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string UnsentMessageName(const LocalTime& when, int attempt) {
  std::string name = "YAKKA-UNSENT-" + ZeroPadded(4, when.year) + ZeroPadded(2, when.month) +
                     ZeroPadded(2, when.day) + "-" + ZeroPadded(2, when.hour) + ZeroPadded(2, when.minute) +
                     ZeroPadded(2, when.second);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".TXT";
}

std::string UnsentMessageText(const MessageToStore& message, const LocalTime& when, std::string_view lines,
                              std::string_view cut_off) {
  std::string text;
  text += "From    : " + message.from + "\r\n";
  text += "To      : " + message.to + "\r\n";
  text += "Subject : " + message.subject + "\r\n";
  text += "Board   : " + std::to_string(message.board) + "\r\n";
  text += "Written : " + HeaderDate(when) + " " + HeaderTime(when) + ":" + ZeroPadded(2, when.second) + "\r\n";
  if (!cut_off.empty()) text += "Cut off : " + std::string(cut_off) + "\r\n";
  text += "\r\n";
  text += lines;
  return text;
}

void KeepUnsentMessage(const Files& files, const Clock& clock, const std::string& log_file,
                       const std::string& system_directory, const MessageToStore& message,
                       std::string_view cut_off) noexcept {
  try {
    std::string lines;
    std::string unread;
    // An unreadable text does not stop the work: the header fields are still kept, and the log
    // note gives the reason.
    try {
      lines = files.read_at(message.message_file, 0, kMaxKeptBytes);
    } catch (const std::exception& e) {
      unread = e.what();
    }
    // Read once, so the name and the "Written" line agree and every attempt differs in its suffix
    // only.
    const LocalTime now = clock.now();
    const std::string text = UnsentMessageText(message, now, lines, cut_off);
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
      const std::string name = system_directory + UnsentMessageName(now, attempt);
      if (!files.create_new(name, text)) continue;
      std::string note = cut_off.empty() ? "Message not stored, kept in "
                                         : "Message cut off (" + std::string(cut_off) + "), kept in ";
      note += files.resolve(name);
      if (!unread.empty()) {
        // A read that fills the limit of 4194304 bytes may have left a remainder behind, so the
        // message file is removed only below that size.
        note += " without its text (" + unread + ")";
      } else if (lines.size() < kMaxKeptBytes) {
        // The whole text is in one place only, and the next message on the
        // node cannot take it.
        try {
          files.remove(message.message_file);
        } catch (const std::exception&) {
        }
      }
      LogQuietly(files, log_file, clock, note);
      return;
    }
    LogQuietly(files, log_file, clock, "Message not stored, and no free name to keep it in " + system_directory);
  } catch (const std::exception& e) {
    // Building the note can itself throw, and anything leaving this noexcept function would
    // terminate the program.
    try {
      LogQuietly(files, log_file, clock,
                 "Message not stored, and not kept (" + std::string(e.what()) + "): its text stays in " +
                     message.message_file);
    } catch (...) {
    }
  }
}

}  // namespace yakka
