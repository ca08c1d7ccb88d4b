/*
 * Keeps the record of the current page in memory and writes it out at each step, so the stored row
 * shows the last step reached. The steps change the record and then call write(), which adds the
 * row the first time and updates it after that. Yell and chat lengths come from the monotonic
 * clock, the start time from the wall clock. Once the records fail, the steps still run but
 * nothing more is stored.
 */
#include "door/paging/page_recorder.h"

#include <time.h>

#include "common/clock.h"
#include "common/history/page_source.h"
#include "common/screen/cp437.h"
#include "common/history/event_log.h"
#include "common/host/page_hours.h"

namespace yakka {

namespace {

int SecondsSince(int64_t from_ms) {
  return static_cast<int>((MonotonicMs() - from_ms) / 1000);
}

}  // namespace

PageRecorder::PageRecorder(const DoorState& state, const Files& files, const Clock& clock, int node)
    : state_(state), files_(files), clock_(clock) {
  page_.node = node;
  try {
    records_ = std::make_unique<PageRecords>(files.resolve(state.run.system_directory + kPageRecordsName), PageRecords::Access::kWrite);
    // Closing comes before this page adds its own row, which is therefore not touched.
    records_->close_abandoned();
    // Only today's page hours are known here; the imported runs are
    // approximate anyway.
    PageHoursWeek hours;
    hours.start.fill(MinutesOfTime(state.settings.page_start));
    hours.end.fill(MinutesOfTime(state.settings.page_end));
    ImportEventLog(files, *records_, state.settings.log_file, hours);
  } catch (const std::exception& e) {
    // Without records write() returns at once, so the page goes on and this is the one log line
    // about it.
    records_.reset();
    failed_ = true;
    WriteLogLine(files_, state_.settings.log_file, clock_, std::string("Page record not kept: ") + e.what());
  }
}

PageRecorder::~PageRecorder() = default;

void PageRecorder::write() {
  if (!records_) return;
  try {
    // An id of 0 means that no row has been added yet.
    if (page_.id == 0) page_.id = records_->add(page_);
    else records_->update(page_);
  } catch (const PageRecordsError& e) {
    records_.reset();
    if (!failed_) WriteLogLine(files_, state_.settings.log_file, clock_, std::string("Page record not kept: ") + e.what());
    failed_ = true;
  }
}

void PageRecorder::start() {
  started_ = true;
  page_.started_unix = static_cast<int64_t>(time(nullptr));
  page_.started = IsoLocalTime(page_.started_unix);
  page_.caller = Cp437ToUtf8(state_.caller.full_name);
  page_.outcome = PageOutcome::kPaging;
  write();
}

void PageRecorder::reason(const std::string& cp437_reason) {
  page_.reason = Cp437ToUtf8(cp437_reason);
  write();
}

void PageRecorder::yell_started() {
  yell_from_ms_ = MonotonicMs();
  page_.outcome = PageOutcome::kYelling;
  page_.yell_seconds = 0;
  write();
}

void PageRecorder::close_yell() {
  // Must run before the outcome changes, because kYelling is what marks a yell as running.
  if (page_.outcome == PageOutcome::kYelling) page_.yell_seconds = SecondsSince(yell_from_ms_);
}

void PageRecorder::yell_ended() {
  page_.yell_seconds = SecondsSince(yell_from_ms_);
  write();
}

void PageRecorder::outcome(PageOutcome outcome) {
  if (!started_) return;
  close_yell();
  page_.outcome = outcome;
  write();
}

void PageRecorder::chat_started(const std::string& who) {
  close_yell();
  chat_from_ms_ = MonotonicMs();
  page_.outcome = PageOutcome::kChatting;
  page_.answered_by = who;
  page_.chat_seconds = 0;
  write();
}

void PageRecorder::chat_ended() {
  // A second call, or one without a chat, leaves the stored length alone.
  if (page_.outcome != PageOutcome::kChatting) return;
  page_.chat_seconds = SecondsSince(chat_from_ms_);
  page_.outcome = PageOutcome::kAnswered;
  write();
}

void PageRecorder::message_left(int number) {
  page_.message = number;
  write();
}

void PageRecorder::end(PageOutcome how) {
  if (!started_ || page_.ended) return;
  // However the chat ended, the sysop answered and they chatted.
  if (page_.outcome == PageOutcome::kChatting) chat_ended();
  close_yell();
  // An outcome already reached, such as no response, is kept; `how` is for a page cut short.
  if (IsUnderWay(page_.outcome)) page_.outcome = how;
  page_.ended = true;
  write();
}

}  // namespace yakka
