#include "common/records/door_identity.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace yakka {

namespace {

std::string BootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

// Field 22 of /proc/PID/stat; 0 when the process is not there or has ended. The name
// in parentheses may hold blanks and parentheses, so fields are counted
// from its last ')'.
int64_t StartTicks(int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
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
