/*
 * Carries out one command, from its arguments to the exit code. RunMessages answers --version and
 * --help before it looks at any file, then finds the system's files and passes on to History or
 * OnBase. OnBase marks or deletes, hands reading and listing to functions of their own, and does
 * the export itself. Messages are read under the store's lock or within an extent measured under
 * it, and printed after the lock is released. Results go to stdout, and warnings and errors to
 * stderr, so that redirected output stays usable.
 */
#include "messages/messages_run.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "common/files/file_error.h"
#include "common/history/page_source.h"
#include "common/records/page_records.h"
#include "common/msgbase/header_scan.h"
#include "common/msgbase/message_base_reader.h"
#include "common/msgbase/message_lookup.h"
#include "common/command_line_options.h"
#include "messages/command_line.h"
#include "messages/history_text.h"
#include "messages/mbox_export.h"
#include "messages/message_list.h"
#include "messages/message_page.h"
#include "messages/system_files.h"
#include "messages/terminal_output.h"

namespace yakka {

namespace {

// Returns the exit code 1, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
  fprintf(stderr, "yakkamsg: %s\n", message.c_str());
  return 1;
}

void Warn(const std::vector<std::string>& problems) {
  for (const std::string& p : problems) fprintf(stderr, "yakkamsg: warning: %s\n", p.c_str());
}

// One line for all of them, once a run.
void WarnReadableByOthers(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::string names;
  for (const std::string& path : paths) names += (names.empty() ? "" : ", ") + path;
  fprintf(stderr, "yakkamsg: warning: any account of this machine may read %s (chmod o-rwx)\n", names.c_str());
}

// The last field is the search text, for which the command line has no option. Left empty, it lets
// any message pass.
MessageFilter FilterOf(const MessagesCommand& command) { return {command.board, command.to, command.only_new, ""}; }

CivilDate DateOf(const LocalTime& t) { return {t.year, t.month, t.day}; }

int History(const MessagesCommand& command, const SystemFiles& system, const Files& files, const Clock& clock) {
  const std::string records =
      system.system_directory.empty() ? "" : files.resolve(system.system_directory + kPageRecordsName);
  const bool have_records = !records.empty() && files.exists(records);
  // Either source is enough, so this fails only when both are absent. Without a system directory
  // the path of the records is empty, and only the log counts.
  if (!have_records && !files.exists(system.log_file))
    return Fail("no page records and no event log at " + files.resolve(system.log_file));
  const CivilDate last = command.until.value_or(DateOf(clock.now()));
  // Both ends are shown, hence the + 1: 28 days up to 28 March begin on 1 March. Counting in day
  // numbers carries the step over the ends of months and years. With --since given, the number of
  // days is not used.
  const CivilDate first = command.since.value_or(DateOfDayNumber(DayNumber(last) - command.days + 1));
  PageSummary summary;
  try {
    summary = HistoryOfDays(files, records, system.log_file, system.hours, first, last);
  } catch (const PageRecordsError& e) {
    return Fail(e.what());
  }
  // The heading names the page records whenever they exist, though the log is passed to
  // HistoryOfDays as well.
  const std::string source = have_records ? records : files.resolve(system.log_file);
  return WriteOutput("Page history of " + source + "\n" + FormatHistoryText(summary), true) ? 0 : 1;
}

// One message, found through the index under the store's lock (so no
// half-stored message is seen), shown after the lock is let go. The
// warnings are those of what it reads: the lock and a cut-short header
// file.
int Read(int number, const MessageBaseFiles& base, const Files& files) {
  // Declared outside the block below because they are printed after its end has released the lock.
  std::vector<std::string> problems;
  std::optional<BaseMessage> message;
  std::string text;
  {
    std::string unlocked;
    const auto lock = LockForReading(files, base, &unlocked);
    if (!unlocked.empty()) problems.push_back(unlocked);
    // The measuring, the search and the reading of the text share one lock, so the header and the
    // text shown belong together.
    const BaseExtent extent = MeasureBase(files, base);
    if (const std::string cut = CutShortProblem(extent); !cut.empty()) problems.push_back(cut);
    message = LocateMessage(files, base, extent, number);
    if (!message) return Fail("there is no message " + std::to_string(number) + " (or it is deleted)");
    text = ReadMessageText(files, base, *message);
  }
  Warn(problems);
  return WriteOutput(FormatMessagePage(*message, text, OutputWidth()), true) ? 0 : 1;
}

// The listing as it is read. The lock is held only while the base's
// extent is taken: the records within it stay whole without it
// (header_scan.h), and a listing into a pager the sysop has not read on
// must not keep a door from storing a message.
int List(const MessageFilter& filter, const MessageBaseFiles& base, const Files& files) {
  BaseExtent extent;
  {
    std::string unlocked;
    const auto lock = LockForReading(files, base, &unlocked);
    extent = MeasureBase(files, base);
    if (!unlocked.empty()) Warn({unlocked});
  }
  StreamedOutput out;
  // Problems go straight to stderr as they are met, apart from the rows, so they do not mix into a
  // redirected listing.
  StreamMessageList(
      files, base, extent, filter, [&](std::string_view text) { out.write(text); },
      [](const std::string& problem) { Warn({problem}); });
  return out.finish() ? 0 : 1;
}

int OnBase(const MessagesCommand& command, const MessageBaseFiles& base, const Files& files) {
  // Both changing commands return from inside the switch. The reading commands leave it through
  // the default and go on below.
  switch (command.action) {
    case MessagesAction::kMark:
      switch (MarkReceived(files, base, command.number)) {
        case MessageChange::kDone: printf("Message %d is marked received.\n", command.number); break;
        case MessageChange::kFinished:
          printf("Message %d was marked received; the mark that was cut off is finished now.\n", command.number);
          break;
        // A repeated mark counts as success, since the message is in the state asked for. A
        // repeated delete, below, ends with exit code 1.
        case MessageChange::kAlready: printf("Message %d is marked received already.\n", command.number); break;
      }
      return 0;
    case MessagesAction::kDelete:
      switch (DeleteMessage(files, base, command.number)) {
        case MessageChange::kDone: printf("Message %d is deleted.\n", command.number); break;
        case MessageChange::kFinished:
          printf("Message %d was deleted; the delete that was cut off is finished now.\n", command.number);
          break;
        case MessageChange::kAlready: return Fail("message " + std::to_string(command.number) + " is deleted already");
      }
      return 0;
    default: break;
  }
  if (command.action == MessagesAction::kRead) return Read(command.number, base, files);
  if (command.action == MessagesAction::kList) return List(FilterOf(command), base, files);
  // Reading takes the store's lock too, so no half-stored message is seen.
  MessageBaseContents contents;
  // The export is collected in full before any of it is written. The lock is then not held while a
  // slow reader takes the output, and an exception halfway leaves no partial mbox on stdout. The
  // cost is memory for all the exported texts at once.
  std::string text;  // the export
  int skipped = 0;
  {
    std::string unlocked;
    const auto lock = LockForReading(files, base, &unlocked);
    contents = ReadMessageBase(files, base);
    // The warning about the lock goes first, ahead of the problems found in the base.
    if (!unlocked.empty()) contents.problems.insert(contents.problems.begin(), unlocked);
    for (const BaseMessage* m : SelectMessages(contents, FilterOf(command))) {
      // A damaged message is counted and passed over before its text is read, so it does not stop
      // the export. The exit code stays 0 if the rest is written.
      if (!m->damage.empty()) {
        ++skipped;
        continue;
      }
      text += MboxMessage(*m, ReadMessageText(files, base, *m));
    }
  }
  Warn(contents.problems);
  // On stderr, because stdout is normally redirected into the mbox file.
  if (skipped > 0) fprintf(stderr, "yakkamsg: %d damaged message%s left out of the export\n", skipped, skipped == 1 ? "" : "s");
  return WriteOutput(text, false) ? 0 : 1;
}

}  // namespace

int RunMessages(const std::vector<std::string>& args, const Environment& env, const Files& files, const Clock& clock) {
  std::string error;
  const std::optional<MessagesCommand> parsed = ParseMessagesCommandLine(args, &error);
  if (!parsed) return UsageError("yakkamsg", error, kMessagesUsage);
  const MessagesCommand& command = *parsed;
  if (command.action == MessagesAction::kVersion) {
    fputs(VersionLine("yakkamsg").c_str(), stdout);
    return 0;
  }
  if (command.action == MessagesAction::kHelp) {
    fputs(kMessagesUsage, stdout);
    return 0;
  }
  try {
    const bool history = command.action == MessagesAction::kHistory;
    // Tells the search below which files this command depends on, the event log or the message
    // base.
    const Needs needs = history ? Needs::kEventLog : Needs::kMessageBase;
    const SystemFiles system = FindSystemFiles(env, files, needs, command.base_directory, command.log_file);
    // Given before the command runs, so the warning appears even if the command then fails.
    WarnReadableByOthers(FilesOthersMayRead(files, system, needs));
    if (history) return History(command, system, files, clock);
    return OnBase(command, MessageBaseFiles(system.message_directory), files);
  } catch (const FileError& e) {
    return Fail(std::string(e.what()) + " (error " + std::to_string(e.number()) + ")");
  } catch (const MessageBaseError& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace yakka
