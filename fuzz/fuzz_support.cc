/*
 * Gives the fuzz targets their shared parts: the list they register in, a scratch directory for
 * readers that need a file, the abort on a broken invariant and a splitter for inputs.
 */
#include "fuzz/fuzz_target.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace yakka::fuzz {

namespace {

class Scratch {
 public:
  Scratch() {
    // tmpfs when there is one: millions of small writes should not reach a disk.
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/yakka-fuzz-XXXXXX";
    // mkdtemp writes the name it picked into `pattern` itself, so the path is copied afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
  }
  ~Scratch() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

Registration::Registration(const char* name, Entry entry) { Registry().emplace_back(name, entry); }

std::vector<std::pair<std::string, Entry>>& Registry() {
  // Local to the function so that it exists when the first Registration, a static in another
  // source file, adds to it.
  static std::vector<std::pair<std::string, Entry>> registry;
  return registry;
}

const std::string& ScratchDir() {
  static Scratch scratch;
  return scratch.path();
}

std::string WriteScratch(const std::string& name, std::string_view bytes) {
  std::string path = ScratchDir() + "/" + name;
  // Truncating keeps the tail of a longer earlier input out of this one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

std::pair<std::string_view, std::string_view> SplitAt(std::string_view data, char separator) {
  size_t at = data.find(separator);
  // "a:b:c" cut at a colon gives "a" and "b:c"; without a separator the second part is empty. Both
  // are views into the caller's bytes.
  if (at == std::string_view::npos) return {data, {}};
  return {data.substr(0, at), data.substr(at + 1)};
}

}  // namespace yakka::fuzz
