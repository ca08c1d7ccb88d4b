// What every program's command line shares: --help and --version answered
// before anything starts, one wording and one exit status for a line that
// makes no sense, and "--name=value" taken beside "--name value".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace yakka {

// The exit status of a command line a program does not take.
inline constexpr int kUsageExitStatus = 2;

// "--name=value" becomes "--name" "value" for the names in `with_values`;
// any other word stays whole, so a parser's complaint names what was
// typed. Words after "--" are never touched, nor, when `options_first`,
// anything from the first word that is not an option on (a program's own
// operands and what it passes on).
std::vector<std::string> SplitOptionValues(const std::vector<std::string>& args,
                                           std::initializer_list<std::string_view> with_values,
                                           bool options_first = false);

// "unknown option --x": the one wording for an option a program lacks.
std::string UnknownOption(std::string_view option);

// Writes "PROGRAM: complaint" and the usage to standard error; returns
// kUsageExitStatus.
int UsageError(std::string_view program, std::string_view complaint, std::string_view usage);

// For the programs whose command line is the host's or the sysop's old
// one: when the only word is --help or --version, the usage or
// "PROGRAM Vx.yy" is written to standard output and true returned; the
// program then ends with status 0, having started nothing.
bool AnswerHelpOrVersion(const std::vector<std::string>& args, std::string_view program, std::string_view usage);

// "PROGRAM Vx.yy" and a line end, for --version.
std::string VersionLine(std::string_view program);

}  // namespace yakka
