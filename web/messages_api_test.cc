#include "web/messages_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/msgbase/message_records.h"
#include "door/host/config_ra.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

class ReadingApiTest : public ::testing::Test {
 protected:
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
    info.set_highest(1);
    info.set_count(1);
    dir.write("msgbase/MSGINFO.BBS", info.raw);
    dir.write("msgbase/MSGHDR.BBS", EncodeHeader(h));
    dir.write("msgbase/MSGIDX.BBS", EncodeIndex(1, 5));
    dir.write("msgbase/MSGTOIDX.BBS", EncodeToIndex("Joe Sysop"));
    dir.write("msgbase/MSGTXT.BBS", EncodeTextRecord("Gr\x81\xe1" "e\r\n<script>\r\n"));
    clock.set_local(LocalTime{2026, 12, 21, 15, 0, 0, 2});
  }

  ApiAnswer Ask(const std::string& method, const std::string& path) {
    const std::optional<ApiAnswer> a = api.answer(method, path);
    EXPECT_TRUE(a.has_value()) << path;
    return a.value_or(ApiAnswer{0, ""});
  }
  void Log(const std::string& lines) {
    std::ofstream(dir.file("YAKKA.LOG"), std::ios::binary | std::ios::app) << lines;
  }

  test::TempDir dir;
  test::FakeClock clock;
  ReadingApi api{Environment{{"RA=" + dir.path()}}, clock};
};

TEST_F(ReadingApiTest, MessagesAsDataAndTheirActions) {
  ApiAnswer list = Ask("GET", "/api/messages");
  EXPECT_EQ(list.status, 200u);
  EXPECT_NE(list.body.find("\"new\":1,\"highest\":1,"), std::string::npos) << list.body;
  EXPECT_NE(list.body.find("\"subject\":\"\\u003cb\\u003ehi\\u003c/b\\u003e\""), std::string::npos) << list.body;
  const ApiAnswer one = Ask("GET", "/api/messages/1");
  EXPECT_NE(one.body.find("\"lines\":[\"Grüße\",\"\\u003cscript\\u003e\"]"), std::string::npos) << one.body;

  EXPECT_EQ(Ask("POST", "/api/messages/1/mark").status, 200u);
  EXPECT_NE(Ask("GET", "/api/messages").body.find("\"new\":0,"), std::string::npos);
  EXPECT_EQ(Ask("POST", "/api/messages/1/delete").status, 200u);
  EXPECT_NE(Ask("GET", "/api/messages").body.find("\"messages\":[]"), std::string::npos);
  EXPECT_EQ(Ask("GET", "/api/messages/1").status, 404u);
  EXPECT_EQ(Ask("POST", "/api/messages/1/delete").status, 404u);
}

TEST_F(ReadingApiTest, PathsAndMethodsItDoesNotTake) {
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
    EXPECT_EQ(a->body.find("--"), std::string::npos) << a->body;
  }
}

// The history follows the log as it grows, and starts again on a new log.
TEST_F(ReadingApiTest, HistoryReadsOnlyWhatWasAppended) {
  Log("+ 10:00:00  Anna detected in YAKKA\r\n+ 10:00:30  No response from sysop\r\n+ 10:01:00  YAKKA Finished\r\n");
  EXPECT_NE(Ask("GET", "/api/history").body.find("\"pages\":1,"), std::string::npos);
  Log("+ 11:00:00  Bob detected in YAKKA\r\n+ 11:00:01  YAKKA Finished\r\nnoise\r\n");
  const std::string grown = Ask("GET", "/api/history").body;
  EXPECT_NE(grown.find("\"pages\":2,"), std::string::npos) << grown;
  EXPECT_NE(grown.find("\"outcomes\":[1,1,0,0,0,0]"), std::string::npos) << grown;
  EXPECT_NE(grown.find("\"lines\":6,\"bad_lines\":1"), std::string::npos) << grown;
  dir.write("YAKKA.LOG", "+ 09:00:00  Cy detected in YAKKA\r\n");
  EXPECT_NE(Ask("GET", "/api/history").body.find("\"pages\":1,"), std::string::npos);
}

}  // namespace
}  // namespace yakka
