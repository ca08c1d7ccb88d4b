#include "common/records/door_identity.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "common/process_table.h"

namespace yakka {

namespace {

std::string BootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

// Field 22 of /proc/PID/stat; 0 when the process is not there or has ended.
int64_t StartTicks(int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return 0;
  const std::optional<std::string> stat = ReadProcFile(static_cast<int>(pid), "stat");
  const std::optional<std::string_view> after_name = stat ? StatFieldsAfterName(*stat) : std::nullopt;
  if (!after_name) return 0;
  std::istringstream fields{std::string(*after_name)};
  std::string field;
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return 0;
    // A process that has ended but not been waited for writes nothing more.
    if (i == 3 && (field == "Z" || field == "X")) return 0;
  }
  try {
    return std::stoll(field);
  } catch (...) {
    return 0;
  }
}

}  // namespace

DoorIdentity DoorIdentity::OfThisProcess() {
  DoorIdentity me;
  me.pid = getpid();
  me.start_ticks = StartTicks(me.pid);
  me.boot = BootId();
  return me;
}

bool DoorIdentity::running() const {
  if (pid <= 0 || boot != BootId()) return false;
  const int64_t ticks = StartTicks(pid);
  return ticks != 0 && ticks == start_ticks;
}

}  // namespace yakka
