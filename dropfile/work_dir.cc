#include "dropfile/work_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "door/host/dorinfo.h"
#include "door/host/exitinfo.h"

namespace yakka {

std::string WorkDirFor(const Environment& env, const std::string& drop_file, int node) {
  std::string base = env.get("YAKKA_WORK_DIR").value_or("");
  if (base.empty()) {
    const size_t slash = drop_file.find_last_of('/');
    base = slash == std::string::npos ? "." : slash == 0 ? "/" : drop_file.substr(0, slash);
  }
  if (!base.ends_with('/')) base += '/';
  return base + "yakka-node" + std::to_string(node);
}

void MakeWorkDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make " + dir + ": " + strerror(errno));
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) throw std::runtime_error("cannot look at " + dir + ": " + strerror(errno));
  if (!S_ISDIR(st.st_mode)) throw std::runtime_error(dir + " is not a directory");
  if (st.st_uid != geteuid()) throw std::runtime_error(dir + " belongs to another user");
}

int16_t WriteWorkFiles(const Files& files, const std::string& dir, const HandOff& plan,
                       const std::string& call_key) {
  const std::string exitinfo = dir + "/" + kExitInfoName;
  const std::string key_file = dir + "/" + kCallKeyName;
  CallerInfo caller = plan.caller;
  const bool same_call = files.exists(key_file) && files.exists(exitinfo) &&
                         files.read_all(key_file) == call_key + "\n";
  if (same_call) caller.page_count = StoredPageCount(files.read_at(exitinfo, 0, kExitInfoRecordSize));
  // The key goes last: a run cut short before it counts as a new call.
  files.replace(exitinfo, EncodeExitInfo(caller));
  files.replace(dir + "/" + kDorinfoName, EncodeDorinfo(plan.dorinfo));
  files.replace(key_file, call_key + "\n");
  return caller.page_count;
}

}  // namespace yakka
