// What tells yakkaweb that the message base may have changed: the kernel's
// word on its files (a door storing a message, yakkamsg or a page marking
// or deleting one) and on the files that say where the base is. The server
// reads the base again only then, so an idle page costs nothing whatever
// the base's size.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/files/directory_watch.h"

namespace yakka {

class MessageWatch {
 public:
  // `directories` says, each time it is asked, which directories to watch
  // (the system directory first, then the base's).
  template <typename Directories>
  explicit MessageWatch(Directories directories) : directories_(std::move(directories)) {
    rewatch();
  }

  // Readable when take() has something; -1 without the kernel's watch.
  int fd() const { return watch_.fd(); }
  // Takes what the kernel said: true when the base, or the files naming
  // it, may have changed. The directories are watched again where they
  // went or the base was named elsewhere.
  bool take();
  // Watches the directories as they are named now; true when one is
  // watched that was not (it came into being), so the base may be new.
  bool rewatch();
  // Every directory named is watched: nothing needs looking at again.
  bool complete() const { return complete_; }

 private:
  std::function<std::vector<std::string>()> directories_;
  DirectoryWatch watch_;
  std::vector<std::string> watched_;
  bool complete_ = false;
};

// A name in the system directory or the base's that says where the base
// is or holds it (case aside, as DOS names come).
bool NamesTheMessageBase(const std::string& name);

}  // namespace yakka
