/*
 * Answers the browser's requests for messages and page history by reading the BBS's files anew at
 * each call. answer() routes a path to messages(), mbox() or history() and turns file and base
 * errors into statuses. Where the base is read, its files are found first, then the lock is taken
 * and held while headers and texts are read. messages_event() reads the same base for pages
 * waiting for news and compares it with what it said last, so its result depends on the calls
 * before it.
 */
#include "web/messages_api.h"

#include <algorithm>
#include <charconv>

#include "common/files/file_error.h"
#include "common/history/page_source.h"
#include "common/files/system_directory.h"
#include "common/msgbase/message_base_reader.h"
#include "common/msgbase/message_lookup.h"
#include "common/records/page_records.h"
#include "messages/mbox_export.h"
#include "messages/message_list.h"
#include "messages/system_files.h"
#include "web/http_fields.h"
#include "web/messages_json.h"

namespace yakka {

namespace {

constexpr int kLockWaitMs = 1000;
constexpr int kHistoryDays = 28;
// A range the charts can still draw a bar a day for.
constexpr int kMaxHistoryDays = 3660;

// The whole text must be the number: "1x" stops at the x and is refused, and so are "" and "0".
// "99999" fits an int but lies above 32767, the highest number taken.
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

// A directory named the same way whether or not it was written with a '/' at the end.
std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The root "/" keeps its slash, as the loop stops at one character.
  return dir;
}

// The most rows a page of the list holds.
constexpr int kMaxPageRows = 500;

// A header field holds at most this much; a longer text can match nothing.
constexpr size_t kMaxFilterText = 80;

// The filter of a query "board=N&to=NAME&new=1&search=TEXT", each part
// optional; nullopt when a part is not one of these.
std::optional<MessageFilter> FilterOf(const std::string& query) {
  MessageFilter filter;
  for (const auto& [name, value] : ParseForm(query)) {
    if (name == "board") {
      const char* end = value.data() + value.size();
      auto [at, ec] = std::from_chars(value.data(), end, filter.board);
      // A board that is not wholly a number from 1 to 200 refuses the query, rather than being
      // dropped and letting every board through.
      if (ec != std::errc() || at != end || filter.board < 1 || filter.board > 200) return std::nullopt;
    } else if (name == "to" && value.size() <= kMaxFilterText) {
      filter.to = value;
    } else if (name == "new" && (value == "1" || value.empty())) {
      filter.only_new = value == "1";
    } else if (name == "search" && value.size() <= kMaxFilterText) {
      filter.search = value;
    } else {
      return std::nullopt;
    }
  }
  return filter;
}

}  // namespace

ReadingApi::ReadingApi(const Environment& env, const Clock& clock)
    : env_(env), files_(PathResolver(env)), clock_(clock) {
  files_.set_lock_wait_ms(kLockWaitMs);
  files_.set_new_files(Files::NewFiles::kPrivate);
}

std::optional<ApiAnswer> ReadingApi::answer(const std::string& method, const std::string& path,
                                            const std::string& query) {
  try {
    const bool ours = path == "/api/history" || path == "/api/messages" || path.starts_with("/api/messages/");
    // Checked for the API's own paths alone, so any other path still gets nullopt when RA is not
    // set.
    if (ours && FindSystemDirectory(env_).empty()) return Error(404, kRaNotSet);
    if (path == "/api/history") {
      if (method != "GET") return Error(405, "GET only");
      return history(query);
    }
    if (path == "/api/messages.mbox") {
      if (method != "GET") return Error(405, "GET only");
      return mbox(query);
    }
    // 13 is the length of "/api/messages": the rest is empty for the list, else starts with '/',
    // as "/3/mark" does for "/api/messages/3/mark". messages() relies on that first character.
    if (path == "/api/messages" || path.starts_with("/api/messages/")) return messages(method, path.substr(13), query);
    return std::nullopt;
  } catch (const FileError& e) {
    // A lock that another node kept past the wait arrives as permission denied; it gets a 503
    // because trying again can help, where other file errors get a 500.
    if (e.number() == error_number::kPermissionDenied)
      return Error(503, "The message base is busy (another node is storing a message); try again.");
    return Error(500, std::string(e.what()) + " (error " + std::to_string(e.number()) + ")");
  } catch (const MessageBaseError& e) {
    return Error(404, e.what());
  }
}

ApiAnswer ReadingApi::mbox(const std::string& query) {
  const std::optional<MessageFilter> filter = FilterOf(query);
  if (!filter) return Error(400, "board=N, to=NAME, new=1 and search=TEXT are the filters");
  const SystemFiles system = FindSystemFiles(env_, files_, Needs::kMessageBase, "", "");
  warn_readable(system, Needs::kMessageBase);
  const MessageBaseFiles base(system.message_directory);
  std::string unlocked;
  // Held until the return, because the loop below still reads texts from the files at places the
  // headers gave; a change in between could pair a header with another message's text.
  const auto lock = LockForReading(files_, base, &unlocked);
  const MessageBaseContents contents = ReadMessageBase(files_, base);
  std::string text;
  for (const BaseMessage* m : SelectMessages(contents, *filter)) {
    // A damaged text cannot be exported; yakkamsg leaves it out too.
    if (m->damage.empty()) text += MboxMessage(*m, ReadMessageText(files_, base, *m));
  }
  return {200, text, "application/mbox"};
}

// A page of the list: "limit" and "before" pick it, the rest is the filter.
ApiAnswer ReadingApi::message_page(const MessageBaseContents& contents, const std::string& query) {
  // Zero means not given. before=0 is accepted and so equals leaving it out, while limit must be 1
  // to 500. The bound 32768 for before is one above the highest message number, so a page can
  // start at 32767.
  int limit = 0, before = 0;
  std::string filter_query;
  for (const auto& [name, value] : ParseForm(query)) {
    if (name == "limit" || name == "before") {
      int& n = name == "limit" ? limit : before;
      const char* end = value.data() + value.size();
      auto [at, ec] = std::from_chars(value.data(), end, n);
      if (ec != std::errc() || at != end || n < (name == "limit" ? 1 : 0) || n > (name == "limit" ? kMaxPageRows : 32768))
        return Error(400, "limit=1.." + std::to_string(kMaxPageRows) + " and before=N pick the page");
    } else {
      // ParseForm has decoded the value, so it is encoded again for FilterOf to parse. Otherwise
      // search=a%26b would become "a&b" and split into two fields. An unknown name is passed on
      // too, and FilterOf refuses it.
      filter_query += (filter_query.empty() ? "" : "&") + UrlEncode(name) + "=" + UrlEncode(value);
    }
  }
  const std::optional<MessageFilter> filter = FilterOf(filter_query);
  if (!filter) return Error(400, "board=N, to=NAME, new=1 and search=TEXT are the filters");
  return {200, MessagePageJson(contents, SelectMessages(contents, *filter), limit, before)};
}

std::vector<std::string> ReadingApi::message_directories() {
  if (FindSystemDirectory(env_).empty()) return {};
  try {
    const SystemFiles system = FindSystemFiles(env_, files_, Needs::kMessageBase, "", "");
    std::vector<std::string> dirs{WithoutTrailingSlash(files_.resolve(system.system_directory))};
    const std::string base = WithoutTrailingSlash(files_.resolve(system.message_directory));
    // A base kept in the system directory itself is listed once. The slashes were cut first, or
    // "/ra/" and "/ra" would count as two directories.
    if (base != dirs[0]) dirs.push_back(base);
    return dirs;
  } catch (const FileError&) {
  } catch (const MessageBaseError&) {
  }
  // Without CONFIG.RA the system directory alone: the base is named there.
  return {WithoutTrailingSlash(files_.resolve(FindSystemDirectory(env_)))};
}

// Compares the base with the highest number of the last call. The first call reports no added
// rows, since everything there is old to a page that loads the list itself. If the last highest
// was 1 and the base now holds 1, 2 and 3, the added rows are 2 and 3.
std::string ReadingApi::messages_event(bool* busy) {
  *busy = false;
  // A base that cannot be read (yet) has no messages until it can: then
  // its first one is news.
  const auto unreadable = [this] {
    // Once a highest number is known, an unreadable base says nothing and the number stays, so
    // messages already told do not come back as new. Before that the highest becomes 0, not -1, so
    // that message 1 counts as added when the base appears.
    if (event_highest_ >= 0) return std::string();
    event_highest_ = 0;
    last_event_ = "m" + MessageStateJson(MessageBaseContents{}, {});
    return last_event_;
  };
  if (FindSystemDirectory(env_).empty()) return unreadable();
  try {
    const SystemFiles system = FindSystemFiles(env_, files_, Needs::kMessageBase, "", "");
    const MessageBaseFiles base(system.message_directory);
    std::string unlocked;
    const auto lock = LockForReading(files_, base, &unlocked);
    const MessageBaseContents contents = ReadMessageBase(files_, base);
    std::vector<const BaseMessage*> added;
    int highest = 0;
    for (const BaseMessage* m : SelectMessages(contents, MessageFilter{})) {
      highest = std::max<int>(highest, m->header.number);
      if (event_highest_ >= 0 && m->header.number > event_highest_) added.push_back(m);
    }
    // Keeps the newest at the end: of 25 added, the first 5 go and 20 stay. The counts in the
    // state still cover the whole base.
    if (added.size() > kAddedRows) added.erase(added.begin(), added.end() - kAddedRows);
    // Taken over even when it fell: after message 3 was deleted and the highest is 2, a new
    // message numbered 3 counts as added.
    event_highest_ = highest;
    std::string event = "m" + MessageStateJson(contents, added);
    if (event == last_event_) return "";
    last_event_ = event;
    return event;
  } catch (const FileError& e) {
    *busy = e.number() == error_number::kPermissionDenied;
    // Returns before unreadable(), leaving the highest number and the last state as they were, so
    // a later call still finds what was added meanwhile.
    if (*busy) return "";
  } catch (const MessageBaseError&) {
  }
  return unreadable();
}

ApiAnswer ReadingApi::messages(const std::string& method, const std::string& rest, const std::string& query) {
  const SystemFiles system = FindSystemFiles(env_, files_, Needs::kMessageBase, "", "");
  warn_readable(system, Needs::kMessageBase);
  const MessageBaseFiles base(system.message_directory);
  if (rest.empty()) {
    if (method != "GET") return Error(405, "GET only");
    std::string unlocked;
    const auto lock = LockForReading(files_, base, &unlocked);
    MessageBaseContents contents = ReadMessageBase(files_, base);
    // Set when the base was read without its lock; the list is still given, with that text among
    // its problems.
    if (!unlocked.empty()) contents.problems.push_back(unlocked);
    if (ParseForm(query).count("limit") != 0) return message_page(contents, query);
    return {200, MessageListJson(contents)};
  }
  // "/N", "/N/mark" or "/N/delete".
  const std::string_view tail = std::string_view(rest).substr(1);
  // "1/mark" gives number 1 and action "mark". Without a slash, find() returns npos, the whole
  // tail is the number and the action is empty.
  const size_t slash = tail.find('/');
  const std::optional<int> number = MessageNumber(tail.substr(0, slash));
  const std::string_view action = slash == std::string_view::npos ? "" : tail.substr(slash + 1);
  if (!number) return Error(404, "no such message");
  if (action.empty()) {
    if (method != "GET") return Error(405, "GET only");
    std::string unlocked;
    const auto lock = LockForReading(files_, base, &unlocked);
    // Found through the index: one message costs the same in any base.
    const std::optional<BaseMessage> message = LocateMessage(files_, base, MeasureBase(files_, base), *number);
    if (!message) return Error(404, "There is no message " + std::to_string(*number) + " (or it is deleted).");
    return {200, MessageJson(*message, ReadMessageText(files_, base, *message))};
  }
  // The method is tested before the action's name, so a GET never reaches a change to the base and
  // an unknown action is a 404 for a POST alone.
  if (method != "POST") return Error(405, "POST only");
  if (action == "mark") {
    MarkReceived(files_, base, *number);
  } else if (action == "delete") {
    // Deleting twice gives a 404 the second time.
    if (DeleteMessage(files_, base, *number) == MessageChange::kAlready)
      return Error(404, "Message " + std::to_string(*number) + " is deleted already.");
  } else {
    return Error(404, "no such action");
  }
  return {200, "{\"ok\":true}"};
}

void ReadingApi::warn_readable(const SystemFiles& system, Needs needs) {
  // Returns before a path is put in warned_, so files seen while there is no log are still warned
  // of once there is one.
  if (log_ == nullptr) return;
  for (const std::string& path : FilesOthersMayRead(files_, system, needs)) {
    if (warned_.insert(path).second)
      log_->write("Web warning: any account of this machine may read " + LogValue(path) + " (chmod o-rwx it)");
  }
}

ApiAnswer ReadingApi::history(const std::string& query) {
  std::optional<CivilDate> since, until;
  // Splits the query by hand, without decoding. Other names are skipped, not refused as the
  // message filters are, and a repeated since or until takes the last date.
  for (std::string_view rest = query; !rest.empty();) {
    const size_t amp = rest.find('&');
    const std::string_view field = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const size_t eq = field.find('=');
    const std::string_view name = field.substr(0, eq);
    if (name != "since" && name != "until") continue;
    // "since" without '=' is treated like a bad date and refused, not like a missing one.
    const std::optional<CivilDate> date =
        eq == std::string_view::npos ? std::nullopt : ParseIsoDate(field.substr(eq + 1));
    if (!date) return Error(400, std::string(name) + " needs a date written YYYY-MM-DD");
    (name == "since" ? since : until) = date;
  }
  const CivilDate last = until.value_or(DateOf(clock_.now()));
  // Both ends count, hence the + 1: until 2026-12-21 makes the first day 2026-11-24, which is 28
  // days. A given until moves the default start with it.
  const CivilDate first = since.value_or(DateOfDayNumber(DayNumber(last) - kHistoryDays + 1));
  if (DayNumber(first) > DayNumber(last)) return Error(400, "since is after until");
  // A difference of 3659 is 3660 days with both ends counted, the longest range let through.
  if (DayNumber(last) - DayNumber(first) >= kMaxHistoryDays)
    return Error(400, "at most " + std::to_string(kMaxHistoryDays) + " days at once");
  const SystemFiles system = FindSystemFiles(env_, files_, Needs::kEventLog, "", "");
  warn_readable(system, Needs::kEventLog);
  const std::string records = files_.resolve(system.system_directory + kPageRecordsName);
  PageSummary summary;
  try {
    summary = HistoryOfDays(files_, records, system.log_file, system.hours, first, last);
  } catch (const PageRecordsError& e) {
    // Caught here because answer() has no handler for this type.
    return Error(500, e.what());
  }
  // Names the file the history came from, for the page to show: the records once they exist, else
  // the log.
  return {200, HistoryJson(summary, files_.exists(records) ? records : files_.resolve(system.log_file))};
}

}  // namespace yakka
