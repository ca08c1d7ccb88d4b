// The processes of this machine as far as the programs need them: who
// started a terminal's session. Read from /proc; tests give a table of
// their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yakka {

struct ProcessEntry {
  int parent = 0;
  std::string name;   // the kernel's name of the program, at most 15 bytes
  std::string argv0;  // the first word of its command line: "-bash" for a login shell
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // The process, or nothing when it has ended or cannot be read.
  virtual std::optional<ProcessEntry> find(int pid) const = 0;
};

class ProcProcessTable final : public ProcessTable {
 public:
  std::optional<ProcessEntry> find(int pid) const override;
};

// The text of /proc/PID/FILE; nothing when the process has gone.
std::optional<std::string> ReadProcFile(int pid, const char* file);

// The fields of a /proc/PID/stat line after the program's name, from the
// state on (" S PPID ..."). The name in parentheses may hold blanks and
// parentheses of its own, so they start after the last ')'.
std::optional<std::string_view> StatFieldsAfterName(std::string_view stat);

// The parent in a /proc/PID/stat line. The name in parentheses may hold
// blanks and parentheses of its own, so the fields start after the last ')'.
std::optional<int> ParentFromStat(std::string_view stat);

}  // namespace yakka
