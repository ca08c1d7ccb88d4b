// A scratch directory for one test, removed with everything in it.
#pragma once

#include <string>

namespace yakka::test {

// Where scratch files go: $TMPDIR, else /tmp.
std::string ScratchBase();
// A new directory BASE/PREFIX-XXXXXX of this user alone; a
// std::runtime_error naming it when it cannot be made.
std::string MakeScratchDirectory(const std::string& prefix);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace yakka::test
