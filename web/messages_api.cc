#include "web/messages_api.h"

#include <charconv>

#include "common/files/file_error.h"
#include "common/files/system_directory.h"
#include "common/msgbase/message_base_reader.h"
#include "messages/system_files.h"
#include "web/messages_json.h"

namespace yakka {

namespace {

constexpr int kLockWaitMs = 1000;
constexpr int kHistoryDays = 28;

std::optional<int> MessageNumber(std::string_view text) {
  int n = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, n);
  if (ec != std::errc() || at != end || n < 1 || n > 32767) return std::nullopt;
  return n;
}

ApiAnswer Error(unsigned status, const std::string& text) { return {status, ErrorJson(text)}; }

// yakkaweb has no option for the system directory: the page says where RA
// is set, for the service and by hand.
constexpr const char* kRaNotSet =
    "RA is not set: it names the BBS's system directory, the one with CONFIG.RA. For the service, put "
    "RA=DIR in /etc/yakka/yakkaweb.env and restart it; by hand, start yakkaweb with RA=DIR set.";

CivilDate DateOf(const LocalTime& t) { return {t.year, t.month, t.day}; }

}  // namespace

ReadingApi::ReadingApi(const Environment& env, const Clock& clock)
    : env_(env), files_(PathResolver(env)), clock_(clock) {
  files_.set_lock_wait_ms(kLockWaitMs);
}

std::optional<ApiAnswer> ReadingApi::answer(const std::string& method, const std::string& path) {
  try {
    const bool ours = path == "/api/history" || path == "/api/messages" || path.starts_with("/api/messages/");
    if (ours && FindSystemDirectory(env_).empty()) return Error(404, kRaNotSet);
    if (path == "/api/history") {
      if (method != "GET") return Error(405, "GET only");
      return history();
    }
    if (path == "/api/messages" || path.starts_with("/api/messages/")) return messages(method, path.substr(13));
    return std::nullopt;
  } catch (const FileError& e) {
    if (e.number() == error_number::kPermissionDenied)
      return Error(503, "The message base is busy (another node is storing a message); try again.");
    return Error(500, std::string(e.what()) + " (error " + std::to_string(e.number()) + ")");
  } catch (const MessageBaseError& e) {
    return Error(404, e.what());
  }
}

ApiAnswer ReadingApi::messages(const std::string& method, const std::string& rest) {
  const SystemFiles system = FindSystemFiles(env_, files_, Needs::kMessageBase, "", "");
  const MessageBaseFiles base(system.message_directory);
  if (rest.empty()) {
    if (method != "GET") return Error(405, "GET only");
    std::string unlocked;
    const auto lock = LockForReading(files_, base, &unlocked);
    MessageBaseContents contents = ReadMessageBase(files_, base);
    if (!unlocked.empty()) contents.problems.push_back(unlocked);
    return {200, MessageListJson(contents)};
  }
  // "/N", "/N/mark" or "/N/delete".
  const std::string_view tail = std::string_view(rest).substr(1);
  const size_t slash = tail.find('/');
  const std::optional<int> number = MessageNumber(tail.substr(0, slash));
  const std::string_view action = slash == std::string_view::npos ? "" : tail.substr(slash + 1);
  if (!number) return Error(404, "no such message");
  if (action.empty()) {
    if (method != "GET") return Error(405, "GET only");
    std::string unlocked;
    const auto lock = LockForReading(files_, base, &unlocked);
    const MessageBaseContents contents = ReadMessageBase(files_, base);
    const BaseMessage* message = FindMessage(contents, *number);
    if (message == nullptr) return Error(404, "There is no message " + std::to_string(*number) + " (or it is deleted).");
    return {200, MessageJson(*message, ReadMessageText(files_, base, *message))};
  }
  if (method != "POST") return Error(405, "POST only");
  if (action == "mark") {
    MarkReceived(files_, base, *number);
  } else if (action == "delete") {
    DeleteMessage(files_, base, *number);
  } else {
    return Error(404, "no such action");
  }
  return {200, "{\"ok\":true}"};
}

ApiAnswer ReadingApi::history() {
  const SystemFiles system = FindSystemFiles(env_, files_, Needs::kEventLog, "", "");
  const CivilDate today = DateOf(clock_.now());
  const PageSummary summary = history_.summary(files_, system.log_file, system.hours,
                                               LastChangeDate(files_, system.log_file, today), today, kHistoryDays);
  return {200, HistoryJson(summary, files_.resolve(system.log_file))};
}

}  // namespace yakka
