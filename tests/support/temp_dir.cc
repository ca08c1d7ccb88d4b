/*
 * Makes a uniquely named directory for a test and deletes it with its contents when the TempDir
 * goes. Names given to write(), read() and exists() are relative to it.
 */
#include "tests/support/temp_dir.h"

#include "tests/support/run_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace yakka::test {

std::string ScratchBase() {
  const char* dir = getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

std::string MakeScratchDirectory(const std::string& prefix) {
  // mkdtemp() overwrites the six X's in place, so path holds the real name afterwards.
  std::string path = ScratchBase() + "/" + prefix + "-XXXXXX";
  if (mkdtemp(path.data()) == nullptr) {
    throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno) + " (set TMPDIR to a writable directory)");
  }
  return path;
}

TempDir::TempDir() {
  UseProcessRunDirectory();
  path_ = MakeScratchDirectory("yakka-test");
}

TempDir::~TempDir() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  // The name may contain directories: for "a/b.txt", "a" is made first.
  std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(file(name));
}

}  // namespace yakka::test
