#include "common/records/page_records.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

PageRecord Page(const std::string& caller, int node, PageOutcome outcome = PageOutcome::kPaging) {
  PageRecord p;
  p.node = node;
  p.started_unix = 1'800'000'000 + node;
  p.started = IsoLocalTime(p.started_unix);
  p.caller = caller;
  p.outcome = outcome;
  return p;
}

// Runs `body` in a child that then dies without ending anything.
void InDyingChild(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PageRecordsTest, ARowFollowsItsPageAndReadsBackWhole) {
  test::TempDir dir;
  const std::string path = dir.file(kPageRecordsName);
  const mode_t old = umask(022);
  PageRecords records(path, PageRecords::Access::kWrite);
  umask(old);
  // Who called and why: never readable by others, whatever the umask.
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  PageRecord page = Page("Änne Caller", 2);
  page.id = records.add(page);
  page.reason = "need help";
  page.outcome = PageOutcome::kChatting;
  page.yell_seconds = 17;
  page.answered_by = "local keyboard";
  records.update(page);

  const PageRecords reader(path, PageRecords::Access::kRead);
  std::vector<PageRecord> read = reader.read(0, INT64_MAX);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].caller, "Änne Caller");
  EXPECT_EQ(read[0].reason, "need help");
  EXPECT_EQ(read[0].outcome, PageOutcome::kChatting);  // its door (this test) still runs
  EXPECT_EQ(read[0].yell_seconds, 17);
  EXPECT_EQ(read[0].chat_seconds, -1);
  EXPECT_EQ(read[0].message, 0);
  EXPECT_FALSE(read[0].ended);

  page.outcome = PageOutcome::kAnswered;
  page.chat_seconds = 95;
  page.message = 12;
  page.ended = true;
  records.update(page);
  read = reader.read(0, INT64_MAX);
  EXPECT_EQ(read[0].outcome, PageOutcome::kAnswered);
  EXPECT_EQ(read[0].chat_seconds, 95);
  EXPECT_EQ(read[0].message, 12);
  EXPECT_TRUE(read[0].ended);
  // The range is half open, by start.
  EXPECT_TRUE(reader.read(0, page.started_unix).empty());
  EXPECT_EQ(reader.read(page.started_unix, page.started_unix + 1).size(), 1u);
}

// The web service reads as another user, who may read the files but not
// make any in the system directory.
TEST(PageRecordsTest, AReaderThatMayOnlyReadReadsAfterTheWritersHaveGone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  test::TempDir dir;
  const std::string path = dir.file(kPageRecordsName);
  {
    PageRecords records(path, PageRecords::Access::kWrite);
    records.add(Page("Anna", 1, PageOutcome::kYelling));
  }
  chmod(dir.path().c_str(), 0755);
  for (const char* tail : {"", "-wal", "-shm"}) ASSERT_EQ(chmod((path + tail).c_str(), 0644), 0) << tail;
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    try {
      CloseAbandonedPages(path);  // may not write: leaves the file alone
      const std::vector<PageRecord> pages = PageRecords(path, PageRecords::Access::kRead).read(0, INT64_MAX);
      _exit(pages.size() == 1 && pages[0].outcome == PageOutcome::kYelling ? 0 : 3);
    } catch (const PageRecordsError& e) {
      fprintf(stderr, "%s\n", e.what());
      _exit(4);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(PageRecordsTest, ReadingNeverMakesADatabase) {
  test::TempDir dir;
  EXPECT_THROW(PageRecords(dir.file(kPageRecordsName), PageRecords::Access::kRead), PageRecordsError);
  EXPECT_FALSE(dir.exists(kPageRecordsName));
}

// A door that died leaves its row open: readers show it ended without an
// outcome (or with the outcome it had), the next writer closes it.
TEST(PageRecordsTest, RowsOfDoorsThatAreGoneAreClosed) {
  test::TempDir dir;
  const std::string path = dir.file(kPageRecordsName);
  InDyingChild([&] {
    PageRecords records(path, PageRecords::Access::kWrite);
    records.add(Page("Yelling Died", 1, PageOutcome::kYelling));
    records.add(Page("Refused Died", 2, PageOutcome::kNoResponse));
  });
  PageRecords records(path, PageRecords::Access::kWrite);
  records.add(Page("Alive", 3, PageOutcome::kYelling));

  const auto outcomes = [&] {
    std::vector<std::pair<PageOutcome, bool>> out;
    for (const PageRecord& p : PageRecords(path, PageRecords::Access::kRead).read(0, INT64_MAX))
      out.emplace_back(p.outcome, p.ended);
    return out;
  };
  const std::vector<std::pair<PageOutcome, bool>> expected = {
      {PageOutcome::kNoOutcome, true}, {PageOutcome::kNoResponse, true}, {PageOutcome::kYelling, false}};
  EXPECT_EQ(outcomes(), expected);
  EXPECT_EQ(records.close_abandoned(), 2);
  EXPECT_EQ(records.close_abandoned(), 0);
  EXPECT_EQ(outcomes(), expected);  // now so in the file too

  // Read with the sqlite3 tool's eyes: the closed rows name no owner.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM pages WHERE ended=1 AND door_pid IS NULL", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 2);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(PageRecordsTest, ALogIsImportedOnceAsApproximate) {
  test::TempDir dir;
  PageRecords records(dir.file(kPageRecordsName), PageRecords::Access::kWrite);
  EXPECT_FALSE(records.imported("/bbs/YAKKA.LOG"));
  EXPECT_TRUE(records.import("/bbs/YAKKA.LOG", {Page("Old One", 0, PageOutcome::kAnswered)}));
  EXPECT_FALSE(records.import("/bbs/YAKKA.LOG", {Page("Old One", 0, PageOutcome::kAnswered)}));
  EXPECT_TRUE(records.imported("/bbs/YAKKA.LOG"));
  const std::vector<PageRecord> pages = records.read(0, INT64_MAX);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].approximate);
  EXPECT_TRUE(pages[0].ended);
}

// Eight writers at once, each killed at random and started again: every
// row stays whole and readable, none stays under way, and writing goes on.
TEST(PageRecordsTest, EightWritersUnderRandomKillsLeaveAConsistentDatabase) {
  test::TempDir dir;
  const std::string path = dir.file(kPageRecordsName);
  constexpr int kWriters = 8;
  const auto writer = [&](int node) {
    try {
      PageRecords records(path, PageRecords::Access::kWrite);
      records.close_abandoned();
      for (int run = 0;; ++run) {
        PageRecord page = Page("Caller " + std::to_string(node), node);
        page.id = records.add(page);
        for (PageOutcome step : {PageOutcome::kYelling, PageOutcome::kChatting, PageOutcome::kAnswered}) {
          page.outcome = step;
          page.reason = "run " + std::to_string(run);
          records.update(page);
        }
        page.chat_seconds = run;
        page.ended = true;
        records.update(page);
      }
    } catch (const PageRecordsError& e) {
      fprintf(stderr, "writer %d: %s\n", node, e.what());
      _exit(1);
    }
  };
  std::vector<pid_t> pids(kWriters);
  for (int i = 0; i < kWriters; ++i)
    if ((pids[static_cast<size_t>(i)] = fork()) == 0) writer(i + 1);
  std::mt19937 random(42);
  for (int kill_number = 0; kill_number < 40; ++kill_number) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 10));
    const size_t victim = random() % kWriters;
    kill(pids[victim], SIGKILL);
    int status = 0;
    waitpid(pids[victim], &status, 0);
    // A failure still lets the others be killed below, or they would
    // write on for ever.
    EXPECT_TRUE(WIFSIGNALED(status)) << "a writer failed on its own";
    if ((pids[victim] = fork()) == 0) writer(static_cast<int>(victim) + 1);
  }
  for (pid_t pid : pids) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
  sqlite3_finalize(s);
  sqlite3_close(db);

  PageRecords next(path, PageRecords::Access::kWrite);
  next.close_abandoned();
  const std::vector<PageRecord> pages = next.read(0, INT64_MAX);
  ASSERT_GT(pages.size(), static_cast<size_t>(kWriters));
  for (const PageRecord& p : pages) {
    EXPECT_TRUE(p.ended) << p.id;
    EXPECT_FALSE(IsUnderWay(p.outcome)) << p.id;
    EXPECT_EQ(p.caller, "Caller " + std::to_string(p.node)) << p.id;
    // A chat length is only there with the outcome written with it.
    if (p.chat_seconds >= 0) {
      EXPECT_EQ(p.outcome, PageOutcome::kAnswered) << p.id;
    }
  }
  EXPECT_GT(next.add(Page("After", 9)), 0);
}

}  // namespace
}  // namespace yakka
