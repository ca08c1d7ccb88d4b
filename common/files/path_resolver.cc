#include "common/files/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace yakka {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& dir, std::string_view part) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += part;
  return path;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that equals `part` but for case; the first in byte
// order when several do, so the answer never depends on the listing order.
std::string FindIgnoringCase(const std::string& dir, std::string_view part) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (SameIgnoringCase(entry, part)) matches.emplace_back(entry);
  }
  closedir(d);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

std::vector<std::string_view> SplitParts(std::string_view rest) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || IsSeparator(rest[i])) {
      if (i > start) parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

PathResolver::PathResolver(const Environment& env) : env_(env) {}

std::string PathResolver::drive_root(char letter) const {
  std::string name = "YAKKA_DRIVE_";
  name += Upper(letter);
  std::optional<std::string> root = env_.get(name);
  return root && !root->empty() ? *root : "/";
}

std::string PathResolver::start(std::string_view name, std::string_view& rest) const {
  rest = name;
  bool drive = name.size() >= 2 && name[1] == ':' && Upper(name[0]) >= 'A' && Upper(name[0]) <= 'Z';
  if (drive) {
    // "C:FOO" has no current directory per drive here: it is the drive's root.
    rest.remove_prefix(2);
    return drive_root(name[0]);
  }
  return !name.empty() && IsSeparator(name.front()) ? "/" : "";
}

std::string PathResolver::as_written(std::string_view name) const {
  std::string_view rest;
  std::string path = start(name, rest);
  for (std::string_view part : SplitParts(rest)) path = Join(path, part);
  if (!name.empty() && IsSeparator(name.back()) && !path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string PathResolver::resolve(std::string_view name) const {
  std::string_view rest;
  std::string path = start(name, rest);

  // The name as written is the usual case and costs one lstat: when a level
  // exists as written every level above it does, so the search below starts
  // under the deepest one that exists and never stats the levels above it.
  const std::vector<std::string_view> parts = SplitParts(rest);
  std::vector<std::string> levels(parts.size() + 1);
  levels[0] = path;
  for (size_t i = 0; i < parts.size(); ++i) levels[i + 1] = Join(levels[i], parts[i]);
  size_t known = parts.size();
  while (known > 0 && !Exists(levels[known])) --known;
  path = std::move(levels[known]);

  // Once a level is missing nothing below it can exist: keep the rest as given.
  bool missing = false;
  for (size_t i = known; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    std::string next = Join(path, part);
    // The level right under the known one is known not to exist as written.
    if (part == "." || part == ".." || missing || (i > known && Exists(next))) {
      path = std::move(next);
      continue;
    }
    std::string found = FindIgnoringCase(path, part);
    if (found.empty()) {
      missing = true;
      path = std::move(next);
    } else {
      path = Join(path, found);
    }
  }
  if (!name.empty() && IsSeparator(name.back()) && !path.empty() && path.back() != '/') path += '/';
  return path;
}

bool PathResolver::directory_missing(std::string_view name) const {
  std::string path = resolve(name);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;  // the current directory
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace yakka
