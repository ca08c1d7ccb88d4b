/*
 * Drives the API without a web server: the fixture writes a small BBS into a temporary directory,
 * and Ask() hands a method and a target to answer(). The tests then look for pieces of the JSON,
 * compare statuses or read the log written. State carries on within a test, so the order of
 * requests matters: marking or deleting a message changes what later lines see. Files rewritten
 * between two requests count at once, since the API reads them again.
 */
#include "web/messages_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ctime>

#include "common/msgbase/message_records.h"
#include "common/records/page_records.h"
#include "common/history/page_summary.h"
#include "common/host/config_ra.h"
#include "tests/support/fake_clock.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

class ReadingApiTest : public ::testing::Test {
 protected:
  // Runs after api was constructed, which works because the API looks for CONFIG.RA at each
  // request and not in its constructor.
  void SetUp() override {
    BbsConfig config;
    config.page_start = "08:00";
    config.page_end = "22:00";
    config.message_directory = dir.path() + "/msgbase/";
    config.sysop_name = "Joe Sysop";
    dir.write("CONFIG.RA", EncodeConfigRa(config));
    dir.write("YAKKA.CTL", "");
    std::filesystem::create_directories(dir.file("msgbase"));
    MessageHeader h;
    h.number = 1;
    h.block_count = 1;
    h.board = 5;
    h.time = "14:07";
    h.date = "12-21-26";
    h.to = "Joe Sysop";
    h.from = "Anna Caller";
    h.subject = "<b>hi</b>";
    MessageInfo info;
    // The counts must agree with the one header, index entry and text record written below, as the
    // five files describe the same message.
    info.set_highest(1);
    info.set_count(1);
    dir.write("msgbase/MSGINFO.BBS", info.raw);
    dir.write("msgbase/MSGHDR.BBS", EncodeHeader(h));
    dir.write("msgbase/MSGIDX.BBS", EncodeIndex(1, 5));
    dir.write("msgbase/MSGTOIDX.BBS", EncodeToIndex("Joe Sysop"));
    // The literal is split before the "e" because a hex escape takes every hex digit that follows,
    // so "\xe1e" would be one escape. The bytes are in the DOS character set and come back as
    // "Grüße" in UTF-8.
    dir.write("msgbase/MSGTXT.BBS", EncodeTextRecord("Gr\x81\xe1" "e\r\n<script>\r\n"));
    clock.set_local(LocalTime{2026, 12, 21, 15, 0, 0, 2});
  }

  // Splits at the first '?', as answer() takes path and query apart. A path the API does not take
  // fails the test here and gives status 0, so the caller's own checks fail too instead of reading
  // an empty optional.
  ApiAnswer Ask(const std::string& method, const std::string& target) {
    const size_t q = target.find('?');
    const std::string path = target.substr(0, q);
    const std::optional<ApiAnswer> a = api.answer(method, path, q == std::string::npos ? "" : target.substr(q + 1));
    EXPECT_TRUE(a.has_value()) << path;
    return a.value_or(ApiAnswer{0, ""});
  }
  void Log(const std::string& lines) {
    std::ofstream(dir.file("YAKKA.LOG"), std::ios::binary | std::ios::app) << lines;
  }

  test::TempDir dir;
  test::FakeClock clock;
  // Declared after dir and clock because it is built from both and keeps a reference to the clock;
  // members are constructed in this order and destroyed in reverse.
  ReadingApi api{Environment{{"RA=" + dir.path()}}, clock};
};

TEST_F(ReadingApiTest, MessagesAsDataAndTheirActions) {
  ApiAnswer list = Ask("GET", "/api/messages");
  EXPECT_EQ(list.status, 200u);
  EXPECT_NE(list.body.find("\"new\":1,\"highest\":1,"), std::string::npos) << list.body;
  // The JSON writes < and > as escapes, so markup in a subject or text reaches the page as plain
  // characters.
  EXPECT_NE(list.body.find("\"subject\":\"\\u003cb\\u003ehi\\u003c/b\\u003e\""), std::string::npos) << list.body;
  const ApiAnswer one = Ask("GET", "/api/messages/1");
  EXPECT_NE(one.body.find("\"lines\":[\"Grüße\",\"\\u003cscript\\u003e\"]"), std::string::npos) << one.body;

  EXPECT_EQ(Ask("POST", "/api/messages/1/mark").status, 200u);
  // The mark shows up in a fresh read of the list, which proves it was written to the files.
  EXPECT_NE(Ask("GET", "/api/messages").body.find("\"new\":0,"), std::string::npos);
  EXPECT_EQ(Ask("POST", "/api/messages/1/delete").status, 200u);
  EXPECT_NE(Ask("GET", "/api/messages").body.find("\"messages\":[]"), std::string::npos);
  // The deleted message is gone from the list, from reading and from a second delete alike.
  EXPECT_EQ(Ask("GET", "/api/messages/1").status, 404u);
  EXPECT_EQ(Ask("POST", "/api/messages/1/delete").status, 404u);
}

TEST_F(ReadingApiTest, TheMboxExportTakesTheListsFilters) {
  // Filters that match nothing still answer 200 with an empty export; 400 is for a query that
  // cannot be understood. "+joe+sysop" decodes to a leading space and small letters and still
  // matches "Joe Sysop"; "%3Cb%3E" decodes to the <b> in the subject, and "aNNa" is found in the
  // sender's name.
  const struct {
    const char* query;
    unsigned status;
    bool exported;
  } cases[] = {
      {"", 200, true},
      {"board=5", 200, true},          {"board=6", 200, false},
      {"to=+joe+sysop", 200, true},    {"to=Anna+Caller", 200, false},
      {"search=aNNa", 200, true},      {"search=%3Cb%3E", 200, true},
      {"search=nobody", 200, false},   {"new=1&board=5", 200, true},
      {"board=x", 400, false},         {"board=0", 400, false},
      {"frob=1", 400, false},
  };
  for (const auto& c : cases) {
    const ApiAnswer a = Ask("GET", std::string("/api/messages.mbox?") + c.query);
    EXPECT_EQ(a.status, c.status) << c.query;
    if (a.status != 200) continue;
    EXPECT_EQ(a.content_type, "application/mbox") << c.query;
    // The separator line writes the sender's space as an underscore. With exported false, the body
    // must not start like this.
    EXPECT_EQ(a.body.starts_with("From Anna_Caller "), c.exported) << c.query << ": " << a.body;
    if (c.exported) {
      EXPECT_NE(a.body.find("\n\nGr\xC3\xBC\xC3\x9F" "e\n"), std::string::npos) << a.body;
    }
  }
  // Comes after the loop, since the case new=1&board=5 needs the message not yet received.
  EXPECT_EQ(Ask("POST", "/api/messages/1/mark").status, 200u);
  EXPECT_EQ(Ask("GET", "/api/messages.mbox?new=1").body, "");
  EXPECT_EQ(Ask("POST", "/api/messages.mbox").status, 405u);
}

TEST_F(ReadingApiTest, PathsAndMethodsItDoesNotTake) {
  // The first four have a good path but a wrong method or action. "/api/messages/" leaves an empty
  // number, "1x" is not wholly digits and 99999 is above 32767, so all three are 404 like 0.
  const struct {
    const char* method;
    const char* path;
    unsigned status;
  } cases[] = {
      {"POST", "/api/messages", 405},       {"GET", "/api/messages/1/mark", 405},
      {"POST", "/api/messages/1", 405},     {"POST", "/api/messages/1/frob", 404},
      {"GET", "/api/messages/0", 404},      {"GET", "/api/messages/1x", 404},
      {"GET", "/api/messages/99999", 404},  {"GET", "/api/messages/", 404},
      {"POST", "/api/history", 405},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.method, c.path).status, c.status) << c.method << " " << c.path;
  EXPECT_FALSE(api.answer("GET", "/api/other"));
  // Shares the letters of the list's path but has no '/' after them, so it is not the API's.
  EXPECT_FALSE(api.answer("GET", "/api/messagesX"));

  // Without RA the page names where the service takes it from, not an
  // option yakkaweb lacks.
  ReadingApi without{Environment{}, clock};
  for (const char* path : {"/api/messages", "/api/messages/1", "/api/history"}) {
    const std::optional<ApiAnswer> a = without.answer("GET", path);
    ASSERT_TRUE(a) << path;
    EXPECT_EQ(a->status, 404u) << path;
    EXPECT_NE(a->body.find("RA is not set"), std::string::npos) << a->body;
    EXPECT_NE(a->body.find("/etc/yakka/yakkaweb.env"), std::string::npos) << a->body;
    // An option would be written with two dashes, so none may appear.
    EXPECT_EQ(a->body.find("--"), std::string::npos) << a->body;
  }
}

// Without records the history is the log's; once a door has imported the
// log, it is the records', for the range asked.
TEST_F(ReadingApiTest, HistoryReadsTheRecordsOrTheLogNotYetImported) {
  // Four lines, of which "noise" is the bad one; the other three make up one page, hence the
  // counts expected below.
  Log("+ 10:00:00  Anna detected in YAKKA\r\n+ 10:00:30  No response from sysop\r\n+ 10:01:00  YAKKA Finished\r\n"
      "noise\r\n");
  // The log's dates count back from its last change, today.
  const std::string today = IsoLocalTime(static_cast<int64_t>(time(nullptr))).substr(0, 10);
  // Takes the machine's date, not the fake clock's, because the log file just written carries the
  // real time of its last change.
  const std::string from_log = Ask("GET", "/api/history?since=" + today + "&until=" + today).body;
  EXPECT_NE(from_log.find("\"pages\":1,"), std::string::npos) << from_log;
  EXPECT_NE(from_log.find("\"approximate\":1,"), std::string::npos) << from_log;
  EXPECT_NE(from_log.find("\"lines\":4,\"bad_lines\":1"), std::string::npos) << from_log;

  {
    // The inner block closes the records before the API opens them to read.
    PageRecords records(dir.file(kPageRecordsName), PageRecords::Access::kWrite);
    records.import(dir.file("YAKKA.LOG"), {});  // as a door imports an empty log
    PageRecord page;
    page.node = 3;
    // One hour past local midnight puts the page on the 20th, the day asked for below.
    page.started_unix = LocalMidnight(CivilDate{2026, 12, 20}) + 3600;
    page.started = IsoLocalTime(page.started_unix);
    page.caller = "Bob";
    page.outcome = PageOutcome::kYelling;
    records.add(page);
  }
  const std::string from_records = Ask("GET", "/api/history?since=2026-12-20&until=2026-12-20").body;
  EXPECT_NE(from_records.find("\"pages\":1,"), std::string::npos) << from_records;
  EXPECT_NE(from_records.find("\"node\":3,\"caller\":\"Bob\""), std::string::npos) << from_records;
  // This test program wrote the row and still runs: the page is under way.
  EXPECT_NE(from_records.find("\"outcome\":\"yelling\""), std::string::npos) << from_records;
  // The default range is the 28 days up to the clock's today.
  EXPECT_NE(Ask("GET", "/api/history").body.find("\"pages\":1,"), std::string::npos);

  // In turn: a month that does not exist, no date at all, a start after the end, and 36 years,
  // which is more than 3660 days.
  for (const char* bad : {"?since=2026-13-01", "?until=yesterday", "?since=2026-12-21&until=2026-12-20",
                          "?since=1990-01-01&until=2026-12-20"})
    EXPECT_EQ(Ask("GET", std::string("/api/history") + bad).status, 400u) << bad;
}

}  // namespace
}  // namespace yakka

namespace yakka {
namespace {

// A base or log any account may read is logged once a file, however often
// the views ask.
TEST_F(ReadingApiTest, FilesAnyoneMayReadAreLoggedOnce) {
  const RequestLog log(dir.file("web.log"), clock);
  api.warn_to(log);
  for (const char* name : {"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"})
    std::filesystem::permissions(dir.file("msgbase/") + name, std::filesystem::perms(0640));
  // One base file and, below, the log are opened to others. The rest were set to 0640 first, so
  // the umask of whoever runs the test does not decide which files are warned of.
  std::filesystem::permissions(dir.file("msgbase/MSGTOIDX.BBS"), std::filesystem::perms(0644));
  Log("+ 10:00:00  Anna detected in YAKKA\r\n");
  std::filesystem::permissions(dir.file("YAKKA.LOG"), std::filesystem::perms(0604));
  // Three rounds ask for both views, yet each file must be logged once.
  for (int i = 0; i < 3; ++i) {
    Ask("GET", "/api/messages");
    Ask("GET", "/api/history");
  }
  std::ifstream in(dir.file("web.log"), std::ios::binary);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares the whole log, so a further or repeated warning fails as well. The base's line comes
  // first because the messages are asked for before the history.
  EXPECT_EQ(logged,
            "+ 2026-12-21T15:00:00  Web warning: any account of this machine may read " + dir.file("msgbase/MSGTOIDX.BBS") +
                " (chmod o-rwx it)\r\n"
                "+ 2026-12-21T15:00:00  Web warning: any account of this machine may read " + dir.file("YAKKA.LOG") +
                " (chmod o-rwx it)\r\n");
}

// The numbers of the rows an answer holds, in its order.
std::string Numbers(const std::string& body) {
  std::string out;
  for (size_t at = 0; (at = body.find("\"number\":", at)) != std::string::npos;) {
    // 9 is the length of "number": with its quotes and colon. Stepping past it reaches the digits
    // and lets the next find() go on from there.
    at += 9;
    out += (out.empty() ? "" : ",") + body.substr(at, body.find(',', at) - at);
  }
  return out;
}

TEST_F(ReadingApiTest, APageOfTheListNewestFirstUnderTheFilter) {
  // Replaces the fixture's single message by seven. Odd numbers fall on board 1 and even ones on
  // board 2, so board=1 matches 7, 5, 3 and 1.
  std::vector<test::BaseMessageFields> messages(7);
  for (size_t i = 0; i < messages.size(); ++i) {
    messages[i].board = 1 + static_cast<int>(i % 2);
    messages[i].subject = "Subject " + std::to_string(i + 1);
  }
  test::WriteMessageBase(dir.file("msgbase"), messages);
  // "matching" counts what the filter lets through, whatever the page: with before=5 it stays 7.
  // "more" says whether older matches remain: board 2 holds 6, 4 and 2, so a limit of 2 shows 6,4
  // and leaves one.
  const struct {
    const char* query;
    const char* numbers;
    bool more;
    int matching;
  } pages[] = {
      {"limit=3", "7,6,5", true, 7},
      {"limit=3&before=5", "4,3,2", true, 7},
      {"limit=3&before=2", "1", false, 7},
      {"limit=500&board=1", "7,5,3,1", false, 4},
      {"limit=2&search=subject%206", "6", false, 1},
      {"limit=2&new=1&board=2", "6,4", true, 3},
  };
  for (const auto& p : pages) {
    const ApiAnswer a = Ask("GET", std::string("/api/messages?") + p.query);
    EXPECT_EQ(a.status, 200u) << p.query << ": " << a.body;
    EXPECT_EQ(Numbers(a.body), p.numbers) << p.query;
    EXPECT_NE(a.body.find(std::string("\"more\":") + (p.more ? "true" : "false")), std::string::npos) << p.query;
    // The first three counts describe the whole base and stay 7 under every filter.
    EXPECT_NE(a.body.find("\"new\":7,\"highest\":7,\"total\":7,\"matching\":" + std::to_string(p.matching) + ","),
              std::string::npos)
        << p.query << ": " << a.body;
  }
  // A bad limit or before is refused by the page's own check; colour=red and board=0 pass it and
  // are refused by the filter.
  for (const char* bad : {"limit=0", "limit=501", "limit=x", "limit=3&before=-1", "limit=3&colour=red", "limit=3&board=0"})
    EXPECT_EQ(Ask("GET", std::string("/api/messages?") + bad).status, 400u) << bad;
  // Without a limit the whole list, oldest first, as before.
  EXPECT_EQ(Numbers(Ask("GET", "/api/messages?board=1").body), "1,2,3,4,5,6,7");
}

TEST_F(ReadingApiTest, TheBasesStateIsToldWhenItChangesWithTheMessagesAdded) {
  // Starts as true, so the check below proves that the call clears it.
  bool busy = true;
  // The message already there is counted but not listed as added, because this is the first call.
  EXPECT_EQ(api.messages_event(&busy), "m{\"new\":1,\"highest\":1,\"total\":1,\"added\":[]}");
  EXPECT_FALSE(busy);
  EXPECT_EQ(api.messages_event(&busy), "");  // the same again: nothing to tell
  // The new base also has a message 1, which the last call already covered, so 2 and 3 are the
  // ones added.
  std::vector<test::BaseMessageFields> messages(3);
  messages[2].subject = "the third";
  test::WriteMessageBase(dir.file("msgbase"), messages);
  const std::string event = api.messages_event(&busy);
  EXPECT_TRUE(event.starts_with("m{\"new\":3,\"highest\":3,\"total\":3,\"added\":[{\"number\":2,")) << event;
  EXPECT_EQ(Numbers(event), "2,3");
  EXPECT_EQ(Ask("POST", "/api/messages/3/mark").status, 200u);
  // Marking adds no message; the lower count of new ones is enough to make an event.
  EXPECT_EQ(api.messages_event(&busy), "m{\"new\":2,\"highest\":3,\"total\":3,\"added\":[]}");
  // The directories to watch: the system directory and the base's.
  EXPECT_EQ(api.message_directories(), (std::vector<std::string>{dir.path(), dir.path() + "/msgbase"}));
}

}  // namespace
}  // namespace yakka
