/*
 * Stores pages as rows of an SQLite database shared by several processes. A door opens it for
 * writing, which creates the file and schema when needed, then calls add for a row stamped with
 * its own identity and update as the page moves on; the update that sets ended clears the
 * identity. Open rows whose owner is gone are corrected in the result by read, and in the file by
 * close_abandoned. Errors leave the class as PageRecordsError.
 */
#include "common/records/page_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/clock.h"
#include "common/files/private_files.h"

namespace yakka {

namespace {

// Serves both as SQLite's own busy timeout and as the deadline in exec_waiting.
constexpr int kBusyWaitMs = 5000;
// Kept in the database's user_version. A new database reads 0 there, so 0 cannot be used as a real
// version.
constexpr int kSchemaVersion = 1;

// The id is SQLite's rowid, which is why add can return sqlite3_last_insert_rowid. The index
// pages_open holds just the unfinished rows, so finding them stays cheap as the history grows.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS pages ("
    " id INTEGER PRIMARY KEY,"
    " node INTEGER NOT NULL,"
    " started TEXT NOT NULL,"
    " started_unix INTEGER NOT NULL,"
    " caller TEXT NOT NULL,"
    " reason TEXT NOT NULL DEFAULT '',"
    " outcome TEXT NOT NULL,"
    " yell_seconds INTEGER,"
    " chat_seconds INTEGER,"
    " message INTEGER,"
    " answered_by TEXT,"
    " approximate INTEGER NOT NULL DEFAULT 0,"
    " ended INTEGER NOT NULL DEFAULT 0,"
    " door_pid INTEGER,"
    " door_start INTEGER,"
    " door_boot TEXT);"
    "CREATE INDEX IF NOT EXISTS pages_by_start ON pages(started_unix);"
    "CREATE INDEX IF NOT EXISTS pages_open ON pages(id) WHERE ended=0;"
    "CREATE TABLE IF NOT EXISTS imported_logs (log TEXT PRIMARY KEY, imported_unix INTEGER NOT NULL);";

// The order fixes the column numbers used in read, from id at 0 to door_boot at 15.
constexpr const char* kColumns =
    "id, node, started, started_unix, caller, reason, outcome, yell_seconds, chat_seconds, message, answered_by,"
    " approximate, ended, door_pid, door_start, door_boot";

// BindPage fills parameters 1 to 12 and add fills 13 to 15 with the owner. The id is left for
// SQLite to choose.
constexpr const char* kInsert =
    "INSERT INTO pages (node, started, started_unix, caller, reason, outcome, yell_seconds, chat_seconds,"
    " message, answered_by, approximate, ended, door_pid, door_start, door_boot)"
    " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Owns one prepared statement. Parameters count from 1, result columns from 0. It has to be gone
// before the connection is closed, because sqlite3_close refuses while statements are left.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // The reason stays on the connection, where fail picks it up after the caller has checked
    // ok().
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the outcome name in
  // BindPage may be passed.
  void bind(int i, const std::string& v) { sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  // -1 and 0 stand for "none" in the record; NULL in the row.
  void bind_or_null(int i, int64_t v, int64_t none) {
    if (v == none) sqlite3_bind_null(stmt_, i);
    else bind(i, v);
  }
  void bind_or_null(int i, const std::string& v) {
    if (v.empty()) sqlite3_bind_null(stmt_, i);
    else bind(i, v);
  }
  int step() { return sqlite3_step(stmt_); }
  void reset() {
    // A reset alone keeps the bound values, so they are cleared as well.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  int64_t integer(int i, int64_t null_value = 0) const {
    // SQLite would turn NULL into 0; testing the type first lets a page without a yell read as -1
    // and not as a yell of 0 seconds.
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL ? null_value : sqlite3_column_int64(stmt_, i);
  }
  std::string text(int i) const {
    const unsigned char* t = sqlite3_column_text(stmt_, i);
    // The length is asked for after the text, so that it counts the bytes of that same UTF-8 form.
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The database holds who called and why: no permissions for others, and
// the group's where the directory hands its group on (the sysop group).
// SQLite gives its -wal and -shm files the database's mode.
void CreatePrivately(const std::string& path) {
  const mode_t mode = PrivateFileMode(DirectoryOf(path));
  // With O_EXCL one door creates the file and the others get EEXIST and leave its mode alone. The
  // empty file is a valid empty database to SQLite.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    if (errno == EEXIST) return;
    throw PageRecordsError("cannot create " + path + ": " + std::strerror(errno));
  }
  fchmod(fd, mode);  // whatever the umask took away from the group
  close(fd);
}

// Fills twelve parameters in the order shared by kInsert and the UPDATE in update; the three must
// change together.
void BindPage(Statement& s, const PageRecord& p, int first) {
  s.bind(first, p.node);
  s.bind(first + 1, p.started);
  s.bind(first + 2, p.started_unix);
  s.bind(first + 3, p.caller);
  s.bind(first + 4, p.reason);
  s.bind(first + 5, std::string(PageOutcomeName(p.outcome)));
  s.bind_or_null(first + 6, p.yell_seconds, -1);
  s.bind_or_null(first + 7, p.chat_seconds, -1);
  s.bind_or_null(first + 8, p.message, 0);
  s.bind_or_null(first + 9, p.answered_by);
  s.bind(first + 10, p.approximate ? 1 : 0);
  s.bind(first + 11, p.ended ? 1 : 0);
}

}  // namespace

// A constructor that throws gets no destructor call, so the failing paths close db_ themselves.
// SQLite is not given its create flag: a writer has made the file beforehand, and a reader fails
// when there is none.
PageRecords::PageRecords(const std::string& path, Access access) : path_(path), me_(DoorIdentity::OfThisProcess()) {
  if (access == Access::kWrite) CreatePrivately(path);
  const int flags = (access == Access::kWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and the message must be read
    // before that handle is closed.
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw PageRecordsError("cannot open " + path + ": " + why);
  }
  sqlite3_busy_timeout(db_, kBusyWaitMs);
  sqlite3_extended_result_codes(db_, 1);
  try {
    if (access == Access::kWrite) {
      // The write-ahead log lets many doors write while readers read, and
      // a kill loses at most the transaction under way.
      exec_waiting("PRAGMA journal_mode=WAL");
      // In WAL mode this skips the sync at each commit: a power cut may drop the latest commits
      // but does not corrupt the database.
      exec("PRAGMA synchronous=NORMAL");
      // The -wal and -shm files stay when the last writer closes: a reader
      // that may read them but not make files here (the web service in the
      // sysop group) can then still read.
      // Kept small: a reader opening a long log left behind reads all of it.
      exec("PRAGMA journal_size_limit=1048576");
      int persist = 1;
      sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
      // A new database gets its schema once; the doors after find it made.
      if (version() == 0) {
        // Takes the write lock before looking again. If two doors both saw version 0, the second
        // waits here, then finds 1 and skips the schema.
        exec("BEGIN IMMEDIATE");
        try {
          if (version() == 0) {
            exec(kSchema);
            // Set in the same transaction as the tables, so no connection sees the version without
            // them.
            exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
          }
          exec("COMMIT");
        } catch (...) {
          // Called directly because exec could throw here and replace the first error.
          sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
          throw;
        }
      }
    }
    // Applies to readers too: a file whose schema is not committed yet reads 0 and is refused.
    if (const int64_t found = version(); found != kSchemaVersion)
      throw PageRecordsError(path + " holds no page records of this version (" + std::to_string(found) + ")");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

int64_t PageRecords::version() const {
  Statement s(db_, "PRAGMA user_version");
  if (!s.ok() || s.step() != SQLITE_ROW) fail("read");
  return s.integer(0);
}

PageRecords::~PageRecords() { sqlite3_close(db_); }

// Reports the connection's latest error, so call it before another SQLite call replaces that.
void PageRecords::fail(const std::string& what) const {
  throw PageRecordsError("cannot " + what + " " + path_ + ": " + sqlite3_errmsg(db_));
}

void PageRecords::exec_waiting(const char* sql) {
  // Doors that open a new database together race to make it a WAL one:
  // the loser is told "locked" at once, without the busy handler, and
  // simply tries again.
  const int64_t deadline = MonotonicMs() + kBusyWaitMs;
  for (;;) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    // Extended codes are on, and the low byte holds the basic one: 517, a kind of busy, gives 5,
    // SQLITE_BUSY.
    const int primary = rc & 0xff;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || MonotonicMs() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  exec(sql);  // once more, for its error
}

void PageRecords::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied before the free, as the message belongs to SQLite's memory.
    const std::string why = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw PageRecordsError("cannot write " + path_ + ": " + why);
  }
}

// Ignores page.id; the caller must put the returned id into its record before calling update.
int64_t PageRecords::add(const PageRecord& page) {
  Statement s(db_, kInsert);
  if (!s.ok()) fail("write");
  BindPage(s, page, 1);
  s.bind(13, me_.pid);
  s.bind(14, me_.start_ticks);
  s.bind(15, me_.boot);
  if (s.step() != SQLITE_DONE) fail("write");
  // Kept per connection, so inserts by other doors do not disturb it.
  return sqlite3_last_insert_rowid(db_);
}

// The plain question marks number themselves 1 to 12, which makes ?12 the new ended value, used
// again to clear the owner. An id without a row is no error: the statement still finishes with
// SQLITE_DONE.
void PageRecords::update(const PageRecord& page) {
  Statement s(db_,
              "UPDATE pages SET node=?, started=?, started_unix=?, caller=?, reason=?, outcome=?, yell_seconds=?,"
              " chat_seconds=?, message=?, answered_by=?, approximate=?, ended=?,"
              " door_pid=CASE WHEN ?12 THEN NULL ELSE door_pid END,"
              " door_start=CASE WHEN ?12 THEN NULL ELSE door_start END,"
              " door_boot=CASE WHEN ?12 THEN NULL ELSE door_boot END WHERE id=?13");
  if (!s.ok()) fail("write");
  BindPage(s, page, 1);
  s.bind(13, page.id);
  if (s.step() != SQLITE_DONE) fail("write");
}

// Collects the ids first, so the SELECT is finalized before writing starts. The result counts the
// rows found abandoned, even if another program closes one in between.
int PageRecords::close_abandoned() {
  std::vector<int64_t> gone;
  {
    Statement s(db_, "SELECT id, door_pid, door_start, door_boot FROM pages WHERE ended=0");
    if (!s.ok()) fail("read");
    while (s.step() == SQLITE_ROW) {
      // NULL owner columns become pid 0 and an empty boot, which running() rejects, so such a row
      // counts as abandoned.
      const DoorIdentity owner{s.integer(1), s.integer(2), s.text(3)};
      if (!owner.running()) gone.push_back(s.integer(0));
    }
  }
  for (int64_t id : gone) {
    // One statement each: a row a door ends meanwhile keeps its outcome.
    Statement s(db_,
                "UPDATE pages SET outcome=CASE WHEN outcome IN ('paging','yelling','chatting')"
                " THEN 'ended without outcome' ELSE outcome END,"
                " ended=1, door_pid=NULL, door_start=NULL, door_boot=NULL WHERE id=? AND ended=0");
    if (!s.ok()) fail("write");
    s.bind(1, id);
    if (s.step() != SQLITE_DONE) fail("write");
  }
  return static_cast<int>(gone.size());
}

// The id in the ordering settles the sequence of pages that started in the same second.
std::vector<PageRecord> PageRecords::read(int64_t from_unix, int64_t until_unix) const {
  const std::string sql = std::string("SELECT ") + kColumns +
                          " FROM pages WHERE started_unix >= ? AND started_unix < ? ORDER BY started_unix, id";
  Statement s(db_, sql.c_str());
  if (!s.ok()) fail("read");
  s.bind(1, from_unix);
  s.bind(2, until_unix);
  std::vector<PageRecord> pages;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    PageRecord p;
    p.id = s.integer(0);
    p.node = static_cast<int>(s.integer(1));
    p.started = s.text(2);
    p.started_unix = s.integer(3);
    p.caller = s.text(4);
    p.reason = s.text(5);
    // A name this version does not know came from a later one; it is
    // surely no page under way.
    p.outcome = PageOutcomeNamed(s.text(6)).value_or(PageOutcome::kNoOutcome);
    p.yell_seconds = static_cast<int>(s.integer(7, -1));
    p.chat_seconds = static_cast<int>(s.integer(8, -1));
    p.message = static_cast<int>(s.integer(9, 0));
    p.answered_by = s.text(10);
    p.approximate = s.integer(11) != 0;
    p.ended = s.integer(12) != 0;
    // Changes the returned copy, not the row, so it works for a reader too. A dead door's
    // "yelling" becomes kNoOutcome while "no response" stays; rows already ended skip the look
    // into /proc.
    if (!p.ended && !DoorIdentity{s.integer(13), s.integer(14), s.text(15)}.running()) {
      p.ended = true;
      if (IsUnderWay(p.outcome)) p.outcome = PageOutcome::kNoOutcome;
    }
    pages.push_back(std::move(p));
  }
  // Tells the end of the rows from an error, so a partial list is never returned as complete.
  if (rc != SQLITE_DONE) fail("read");
  return pages;
}

int64_t PageRecords::count() const {
  Statement s(db_, "SELECT count(*) FROM pages");
  if (!s.ok() || s.step() != SQLITE_ROW) fail("read");
  return s.integer(0);
}

bool PageRecords::imported(const std::string& log) const {
  Statement s(db_, "SELECT 1 FROM imported_logs WHERE log=?");
  if (!s.ok()) fail("read");
  s.bind(1, log);
  const int rc = s.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("read");
  return rc == SQLITE_ROW;
}

bool PageRecords::import(const std::string& log, const std::vector<PageRecord>& pages) {
  // The write lock is taken before the check, so two programs importing the same log cannot both
  // find it missing.
  exec("BEGIN IMMEDIATE");
  try {
    if (imported(log)) {
      // Nothing has been written; this just ends the transaction.
      exec("COMMIT");
      return false;
    }
    // Imported rows have no door: the owner's columns stay NULL.
    Statement s(db_, kInsert);
    if (!s.ok()) fail("write");
    // Taken by value, so the two flags can be forced without touching the caller's pages.
    for (PageRecord p : pages) {
      p.approximate = true;
      p.ended = true;
      BindPage(s, p, 1);
      if (s.step() != SQLITE_DONE) fail("write");
      s.reset();
    }
    // Part of the same transaction as the rows: if the program dies before the commit, neither
    // remains and the log can be imported again.
    Statement mark(db_, "INSERT INTO imported_logs (log, imported_unix) VALUES (?, ?)");
    if (!mark.ok()) fail("write");
    mark.bind(1, log);
    mark.bind(2, static_cast<int64_t>(time(nullptr)));
    if (mark.step() != SQLITE_DONE) fail("write");
    exec("COMMIT");
    return true;
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// The access check also fails for a missing file, so this does not create a database just to tidy
// it.
void CloseAbandonedPages(const std::string& path) {
  if (access(path.c_str(), W_OK) != 0) return;
  try {
    PageRecords records(path, PageRecords::Access::kWrite);
    records.close_abandoned();
  } catch (const PageRecordsError&) {
    // Reading shows those rows closed all the same.
  }
}

}  // namespace yakka
