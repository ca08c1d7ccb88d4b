// Every file name the programs open goes through here. DOS names from the
// host BBS's files become Linux paths: "\" and "/" both separate
// directories, a drive letter X: maps to $YAKKA_DRIVE_X, and a name that does
// not exist as written is found case-insensitively, one level at a time.
#pragma once

#include <string>
#include <string_view>

#include "common/environment.h"

namespace yakka {

class PathResolver {
 public:
  explicit PathResolver(const Environment& env);

  // The Linux path for `name`. For a file that does not exist yet, the
  // directories are resolved and the last part kept as given, unless a file
  // of that name in another case exists already.
  std::string resolve(std::string_view name) const;

  // True when the directory part of `name` does not exist (for error 76).
  bool directory_missing(std::string_view name) const;

 private:
  std::string drive_root(char letter) const;

  Environment env_;
};

}  // namespace yakka
