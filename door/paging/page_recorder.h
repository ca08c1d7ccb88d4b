// The door's row in the page records: written as the page starts, brought
// up to date at each step (reason, yell, outcome, chat, message) and ended
// as the door leaves. The records are kept beside the event log, never in
// its place: a records failure is logged once and the page goes on
// without its row.
#pragma once

#include <memory>
#include <string>

#include "common/files/files.h"
#include "common/records/page_records.h"
#include "door/door_state.h"

namespace yakka {

class PageRecorder {
 public:
  // Opens the records of the system directory, imports the event log the
  // first time and closes rows that gone doors left open.
  PageRecorder(const DoorState& state, const Files& files, const Clock& clock, int node);
  ~PageRecorder();

  void start();
  void reason(const std::string& cp437_reason);
  void yell_started();
  void yell_ended();
  void outcome(PageOutcome outcome);
  // The sysop answered (or broke in) from `who`.
  void chat_started(const std::string& who);
  void chat_ended();
  void message_left(int number);
  // The door leaves: a page still under way gets `how` (hung up, stopped,
  // no outcome); the row is given up.
  void end(PageOutcome how);

 private:
  void write();
  // A yell still under way ends now: its length is what it lasted so far.
  void close_yell();

  const DoorState& state_;
  const Files& files_;
  const Clock& clock_;
  std::unique_ptr<PageRecords> records_;
  PageRecord page_;
  bool started_ = false;
  bool failed_ = false;
  int64_t yell_from_ms_ = 0, chat_from_ms_ = 0;  // on the monotonic clock
};

}  // namespace yakka
