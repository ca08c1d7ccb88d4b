// The page records: one row for every run of the door that pages, in an
// SQLite database in the system directory that many doors write at once
// and the history readers read, each with short transactions. The schema
// (docs/guide.md, "Page records") is this file's alone.
//
// Kills are safe at any point: SQLite's write-ahead log leaves the last
// committed state for the next connection. A row whose door died keeps
// its owner (process number, start time, boot), so the next door or
// reader can tell it from a page under way.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/records/door_identity.h"
#include "common/records/page_record.h"

namespace yakka {

inline constexpr const char* kPageRecordsName = "YAKKAPG.DB";

class PageRecordsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PageRecords {
 public:
  enum class Access {
    kWrite,  // creates the database with its schema when missing
    kRead,   // never changes the file
  };
  // Failures, a missing database for kRead among them, are PageRecordsErrors.
  PageRecords(const std::string& path, Access access);
  ~PageRecords();
  PageRecords(const PageRecords&) = delete;
  PageRecords& operator=(const PageRecords&) = delete;

  // A row for a page just started, owned by this process; its id.
  int64_t add(const PageRecord& page);
  // Writes every field of row `page.id`; an ended page gives its owner up.
  void update(const PageRecord& page);
  // Rows of doors that no longer run are ended, those still under way as
  // "ended without outcome". How many.
  int close_abandoned();

  // The pages started in [from_unix, until_unix), oldest first. Rows of
  // doors that no longer run read as closed_abandoned() would leave them.
  std::vector<PageRecord> read(int64_t from_unix, int64_t until_unix) const;
  int64_t count() const;

  // Whether the event log `log` (its full path) was imported.
  bool imported(const std::string& log) const;
  // Adds `pages` as approximate rows and marks `log` imported, in one
  // transaction; false when another program had imported it first.
  bool import(const std::string& log, const std::vector<PageRecord>& pages);

 private:
  void exec(const char* sql);
  // exec, tried again while another connection holds the lock it needs.
  void exec_waiting(const char* sql);
  int64_t version() const;
  [[noreturn]] void fail(const std::string& what) const;

  sqlite3* db_ = nullptr;
  std::string path_;
  DoorIdentity me_;
};

// Closes the abandoned rows of `path` when this program may write it;
// quietly does nothing otherwise (a reader without write access).
void CloseAbandonedPages(const std::string& path);

}  // namespace yakka
