// What changes in a few directories, as the kernel tells it (inotify): one
// descriptor to poll beside the others of an event loop, and the names
// that were created, written, moved in or out or removed since last asked.
// Reading a file changes nothing here, so a reader of the watched files
// never wakes itself.
#pragma once

#include <string>
#include <vector>

namespace yakka {

class DirectoryWatch {
 public:
  DirectoryWatch();
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Readable when changes wait; -1 when the kernel gave no watch at all.
  int fd() const { return fd_; }
  // Watches `directory` as well; false (with `error`) when it cannot be.
  // A directory watched already is not watched twice.
  bool add(const std::string& directory, std::string* error = nullptr);
  // Stops watching every directory.
  void clear();
  bool watching(const std::string& directory) const;

  struct Change {
    std::string directory;  // as given to add()
    std::string name;       // empty: the directory itself went (removed or moved)
  };
  // What changed since the last call, in order; never blocks. After an
  // overflow (`lost` set) what changed is unknown: everything may have.
  std::vector<Change> take(bool* lost = nullptr);

 private:
  struct Watched {
    int wd;
    std::string directory;
  };
  int fd_ = -1;
  std::vector<Watched> watched_;
};

}  // namespace yakka
