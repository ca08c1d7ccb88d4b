/*
 * Looks a process up under /proc and condenses three of its files into one ProcessEntry. find
 * reads stat, comm and cmdline whole, then takes the parent from the stat line by way of
 * ParentFromStat and StatFieldsAfterName. A stat or comm that cannot be read or parsed ends the
 * lookup with nullopt, while a missing cmdline just leaves argv0 empty. StatFieldsAfterName
 * returns a view into its argument, so that text must outlive the result.
 */
#include "common/process_table.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace yakka {

std::optional<std::string> ReadProcFile(int pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
  if (!in) return std::nullopt;
  // Read to the end of the stream, since files in /proc commonly report a size of 0.
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<std::string_view> StatFieldsAfterName(std::string_view stat) {
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  return stat.substr(name_end + 1);
}

std::optional<int> ParentFromStat(std::string_view stat) {
  const std::optional<std::string_view> fields = StatFieldsAfterName(stat);
  if (!fields) return std::nullopt;
  // " S PPID ...": the state, then the parent.
  std::string_view rest = *fields;
  // In " S 1 7" the number starts at index 3; four characters guarantee that at least one is there
  // to parse.
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  rest.remove_prefix(3);
  int parent = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  // The number must run up to a blank or the end, so "12x" is refused instead of read as 12.
  if (error != std::errc() || end == rest.data() || (end != rest.data() + rest.size() && *end != ' '))
    return std::nullopt;
  return parent;
}

std::optional<ProcessEntry> ProcProcessTable::find(int pid) const {
  if (pid <= 0) return std::nullopt;
  const std::optional<std::string> stat = ReadProcFile(pid, "stat");
  const std::optional<std::string> comm = ReadProcFile(pid, "comm");
  if (!stat || !comm) return std::nullopt;
  const std::optional<int> parent = ParentFromStat(*stat);
  if (!parent) return std::nullopt;
  ProcessEntry entry;
  entry.parent = *parent;
  entry.name = comm->substr(0, comm->find('\n'));
  // A zombie or kernel thread has an empty command line: no argv[0].
  const std::string cmdline = ReadProcFile(pid, "cmdline").value_or("");
  entry.argv0 = cmdline.substr(0, cmdline.find('\0'));
  return entry;
}

}  // namespace yakka
