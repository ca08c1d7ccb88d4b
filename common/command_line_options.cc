/*
 * Turns joined option values into separate words, answers a lone request for help or version on
 * standard output, and reports misuse on standard error. The functions keep no state between calls
 * and leave ending the program to the caller.
 */
#include "common/command_line_options.h"

#include <algorithm>
#include <cstdio>

#include "common/version.h"

namespace yakka {

std::vector<std::string> SplitOptionValues(const std::vector<std::string>& args,
                                           std::initializer_list<std::string_view> with_values, bool options_first) {
  std::vector<std::string> out;
  out.reserve(args.size());
  bool options = true;
  for (const std::string& arg : args) {
    // Once false this stays false, and the word that ended the options is itself copied whole.
    if (options && (arg == "--" || (options_first && !arg.starts_with("-")))) options = false;
    const size_t equals = arg.find('=');
    // The text before the first = must equal a listed name, dashes included, so "--lo=x" does not
    // match "--log".
    if (options && arg.starts_with("--") && equals != std::string::npos &&
        std::find(with_values.begin(), with_values.end(), std::string_view(arg).substr(0, equals)) !=
            with_values.end()) {
      // Two words go out even for "--to=", whose value becomes an empty word.
      out.push_back(arg.substr(0, equals));
      out.push_back(arg.substr(equals + 1));
    } else {
      out.push_back(arg);
    }
  }
  return out;
}

std::string UnknownOption(std::string_view option) { return "unknown option " + std::string(option); }

int UsageError(std::string_view program, std::string_view complaint, std::string_view usage) {
  // A string_view need not end in a NUL, so each is printed by its length. The usage must bring
  // its own line end.
  std::fprintf(stderr, "%.*s: %.*s\n%.*s", static_cast<int>(program.size()), program.data(),
               static_cast<int>(complaint.size()), complaint.data(), static_cast<int>(usage.size()), usage.data());
  return kUsageExitStatus;
}

std::string VersionLine(std::string_view program) { return std::string(program) + " " + kVersionText + "\n"; }

bool AnswerHelpOrVersion(const std::vector<std::string>& args, std::string_view program, std::string_view usage) {
  if (args.size() != 1) return false;
  std::string answer;
  if (args[0] == "--help") answer = usage;
  else if (args[0] == "--version") answer = VersionLine(program);
  else return false;
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  return true;
}

}  // namespace yakka
