/*
 * Turns the program's arguments into one MessagesCommand, or an error text. SplitOptionValues
 * first goes over the words with the names of the options that take a value. One pass from left to
 * right then fills the command, and an option or action that needs a value takes the following
 * word with it. At most one action is accepted, and the listing is the default. Checks that
 * involve two options wait until the pass is over.
 */
#include "messages/command_line.h"

#include <charconv>

#include "common/command_line_options.h"

namespace yakka {

const char* const kMessagesUsage =
    "usage: yakkamsg [list] [--board N] [--to NAME] [--new]\n"
    "       yakkamsg read N | mark N | delete N\n"
    "       yakkamsg export [--board N] [--to NAME] [--new] > FILE.mbox\n"
    "       yakkamsg --history [--days N | --since YYYY-MM-DD] [--until YYYY-MM-DD]\n"
    "       yakkamsg --version | --help\n"
    "  The message base is the one CONFIG.RA names in the system directory $RA;\n"
    "  --base DIR reads another. The history reads the page records YAKKAPG.DB\n"
    "  and, until a door has imported it, the event log YAKKA.CTL names (or --log FILE).\n";

namespace {

// The whole text must be one decimal number within the range. "12x" fails because from_chars stops
// before the end, an empty text or one too large for an int fails through ec, and a leading blank
// or "+" is not accepted.
std::optional<int> Number(const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || at != end || value < low || value > high) return std::nullopt;
  return value;
}

struct ActionName {
  const char* word;
  MessagesAction action;
  bool takes_number;
};

constexpr ActionName kActions[] = {
    {"list", MessagesAction::kList, false},   {"read", MessagesAction::kRead, true},
    {"mark", MessagesAction::kMark, true},    {"delete", MessagesAction::kDelete, true},
    {"export", MessagesAction::kExport, false},
};

}  // namespace

std::optional<MessagesCommand> ParseMessagesCommandLine(const std::vector<std::string>& words, std::string* error) {
  const std::vector<std::string> args = SplitOptionValues(words, {"--board", "--days", "--to", "--base", "--log", "--since", "--until"});
  MessagesCommand command;
  bool action_given = false;
  auto fail = [&](const std::string& why) -> std::optional<MessagesCommand> {
    *error = why;
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next word, whatever it looks like, and moves i past it so that the loop does not
    // read it again as an option. `arg` still names the option afterwards. At the last word it
    // gives null and i stays.
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    // This and --help return at once, so later words go unchecked, while a mistake in an earlier
    // word has already been reported.
    if (arg == "--version") {
      command.action = MessagesAction::kVersion;
      return command;
    }
    if (arg == "--help" || arg == "-h") {
      command.action = MessagesAction::kHelp;
      return command;
    }
    if (arg == "--new") {
      command.only_new = true;
    } else if (arg == "--history") {
      if (action_given) return fail("--history takes no other command");
      command.action = MessagesAction::kHistory;
      action_given = true;
    } else if (arg == "--board" || arg == "--days") {
      const std::string* v = value();
      // A missing value and a bad number end alike. Since 0 is refused, the default board 0 keeps
      // its meaning of every board.
      const std::optional<int> n = v ? Number(*v, 1, arg == "--board" ? 255 : 3660) : std::nullopt;
      if (!n) return fail(arg + (arg == "--board" ? " needs a board number from 1 to 255" : " needs a number of days"));
      (arg == "--board" ? command.board : command.days) = *n;
    } else if (arg == "--since" || arg == "--until") {
      const std::string* v = value();
      const std::optional<CivilDate> date = v ? ParseIsoDate(*v) : std::nullopt;
      if (!date) return fail(arg + " needs a date written YYYY-MM-DD");
      (arg == "--since" ? command.since : command.until) = *date;
    } else if (arg == "--to" || arg == "--base" || arg == "--log") {
      const std::string* v = value();
      // In the command an empty string means the option was not given, so an empty value cannot be
      // passed on.
      if (v == nullptr || v->empty()) return fail(arg + " needs a value");
      (arg == "--to" ? command.to : arg == "--base" ? command.base_directory : command.log_file) = *v;
    } else if (!arg.empty() && arg[0] == '-') {
      return fail(UnknownOption(arg));
    } else {
      if (action_given) return fail("one command at a time: " + arg);
      const ActionName* found = nullptr;
      for (const ActionName& a : kActions)
        if (arg == a.word) found = &a;
      if (found == nullptr) return fail("unknown command " + arg);
      command.action = found->action;
      action_given = true;
      // The number is taken here as part of the action, or the next turn of the loop would refuse
      // it as a second command.
      if (found->takes_number) {
        const std::string* v = value();
        const std::optional<int> n = v ? Number(*v, 1, 32767) : std::nullopt;
        if (!n) return fail(arg + " needs a message number from 1 to 32767");
        command.number = *n;
      }
    }
  }
  // Two equal dates pass and make a history of one day.
  if (command.since && command.until && DayNumber(*command.since) > DayNumber(*command.until))
    return fail("--since is after --until");
  return command;
}

}  // namespace yakka
