/*
 * Turns raw directory changes into one yes or no: take() drains them, ignores names that are not
 * the base's, and calls rewatch() before it answers, so that the next wait is on the directories
 * named now.
 */
#include "web/message_watch.h"

#include <algorithm>
#include <cctype>

namespace yakka {

bool NamesTheMessageBase(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* n : {"MSGINFO.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGTXT.BBS", "CONFIG.RA", "YAKKA.CTL"})
    if (upper == n) return true;
  return false;
}

bool MessageWatch::rewatch() {
  const std::vector<std::string> dirs = directories_();
  bool added = false;
  bool complete = !dirs.empty();
  if (dirs != watched_) {
    // A changed list drops the watches on directories still named too; the loop below adds them
    // again.
    watch_.clear();
    watched_ = dirs;
  }
  for (const std::string& dir : dirs) {
    if (watch_.watching(dir)) continue;
    if (watch_.add(dir)) added = true;
    else complete = false;
  }
  complete_ = complete;
  return added;
}

bool MessageWatch::take() {
  bool lost = false;
  bool changed = false;
  bool moved = false;
  for (const DirectoryWatch::Change& c : watch_.take(&lost)) {
    if (c.name.empty()) moved = true;
    else if (NamesTheMessageBase(c.name)) changed = true;
  }
  if (lost || moved || changed) rewatch();
  return lost || moved || changed;
}

}  // namespace yakka
