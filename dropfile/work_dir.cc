/*
 * Picks the node's directory, creates or vets it, and fills it with the files the door reads.
 * WriteWorkFiles makes no check of the directory itself, so MakeWorkDir or MakeWorkDirForCall has
 * to come first. State passes from one run to the next on disk: the key file tells the following
 * run whether the page count in EXITINFO.BBS still belongs to the same call.
 */
#include "dropfile/work_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>
#include <vector>
#include <cstring>
#include <stdexcept>

#include "common/clock.h"
#include "common/files/system_directory.h"
#include "common/host/control_file.h"
#include "common/host/dorinfo.h"
#include "common/host/exitinfo.h"
#include "common/history/event_log.h"

namespace yakka {

std::string WorkDirFor(const Environment& env, const std::string& drop_file, int node) {
  std::string base = env.get("YAKKA_WORK_DIR").value_or("");
  // An empty variable counts as unset. For node 3, "/bbs/DOOR.SYS" gives "/bbs/yakka-node3",
  // "/DOOR.SYS" gives "/yakka-node3" and a bare "DOOR.SYS" gives "./yakka-node3".
  if (base.empty()) {
    const size_t slash = drop_file.find_last_of('/');
    base = slash == std::string::npos ? "." : slash == 0 ? "/" : drop_file.substr(0, slash);
  }
  if (!base.ends_with('/')) base += '/';
  return base + "yakka-node" + std::to_string(node);
}

void MakeWorkDir(const std::string& dir) {
  // EEXIST passes here because the checks below judge a directory found and one just made alike.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make " + dir + ": " + strerror(errno));
  struct stat st {};
  // lstat does not follow a link, so a link to a directory fails the S_ISDIR test; stat would let
  // it through.
  if (lstat(dir.c_str(), &st) != 0) throw std::runtime_error("cannot look at " + dir + ": " + strerror(errno));
  if (!S_ISDIR(st.st_mode)) throw std::runtime_error(dir + " is not a directory");
  if (st.st_uid != geteuid()) throw std::runtime_error(dir + " belongs to another user");
}

void MakeWorkDirForCall(const Environment& env, const Files& files, const std::string& dir) {
  try {
    MakeWorkDir(dir);
  } catch (const std::runtime_error& refused) {
    const std::string system_directory = FindSystemDirectory(env);
    if (system_directory.empty()) throw;
    DoorSettings settings = DefaultDoorSettings(system_directory, BbsConfig{});
    try {
      const std::string control_file = system_directory + kControlFileName;
      if (files.exists(control_file)) ReadControlFile(files, control_file, 1, settings);
      WriteLogLine(files, settings.log_file, SystemClock(), std::string("yakkadrop: ") + refused.what());
    } catch (const std::exception&) {
      // A bare throw here would send on the logging error instead of the refusal.
      throw refused;
    }
    // Kept outside the inner try, whose handler would otherwise catch this and throw the full
    // refusal.
    throw std::runtime_error(kCannotStartNow);
  }
}

namespace {

constexpr std::string_view kUntil = "until ";

// YAKKA.CALL: the key, then for a call bounded by its minutes left
// "until SECONDS".
std::string EncodeCallFile(const CallIdentity& call, int64_t ends) {
  std::string text = call.key + "\n";
  if (call.bounded_by_minutes_left) text += std::string(kUntil) + std::to_string(ends) + "\n";
  return text;
}

bool SameCall(const std::vector<std::string>& stored, const CallIdentity& call, int64_t now) {
  if (stored.empty() || stored[0] != call.key) return false;
  // An unbounded call matches a file of the key line alone; a leftover "until" line makes it a new
  // call.
  if (!call.bounded_by_minutes_left) return stored.size() == 1;
  if (stored.size() != 2 || !stored[1].starts_with(kUntil)) return false;
  int64_t until = 0;
  const std::string_view digits = std::string_view(stored[1]).substr(kUntil.size());
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), until);
  // The whole rest of the line must be a number, and the end second itself still counts: with
  // "until 1300", 1300 matches and 1301 does not.
  return ec == std::errc() && end == digits.data() + digits.size() && now <= until;
}

}  // namespace

int16_t WriteWorkFiles(const Files& files, const std::string& dir, const HandOff& plan,
                       const CallIdentity& call, int64_t now) {
  const std::string exitinfo = dir + "/" + kExitInfoName;
  const std::string key_file = dir + "/" + kCallKeyName;
  CallerInfo caller = plan.caller;
  const bool same_call = files.exists(key_file) && files.exists(exitinfo) &&
                         SameCall(files.read_lines(key_file), call, now);
  // Has to run before the replace below, which overwrites the stored count.
  if (same_call) caller.page_count = StoredPageCount(files.read_at(exitinfo, 0, kExitInfoRecordSize));
  // The key goes last: a run cut short before it counts as a new call.
  files.replace(exitinfo, EncodeExitInfo(caller));
  files.replace(dir + "/" + kDorinfoName, EncodeDorinfo(plan.dorinfo));
  const int64_t minutes_left = std::max<int64_t>(0, caller.time_total);
  // With now = 1000 and 5 minutes left the end is 1300; negative minutes count as 0, so the end is
  // now.
  files.replace(key_file, EncodeCallFile(call, now + minutes_left * 60));
  return caller.page_count;
}

}  // namespace yakka
