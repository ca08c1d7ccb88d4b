/*
 * Turns yakkaweb's argument words into a WebCommand, or into nullopt and a message at the first
 * argument it refuses. The words go through SplitOptionValues, then one loop matches each argument
 * by its exact text and takes the next one as value where the option needs it. Rules that join two
 * options are checked after the loop, so options may stand in any order.
 */
#include "web/command_line.h"

#include <charconv>

#include "common/command_line_options.h"

#include "web/accounts.h"
#include "web/http_fields.h"

namespace yakka {

// Nothing ties this text to the parser: a new option goes here, in the loop below and, when it
// takes a value, in the SplitOptionValues list.
const char* const kWebUsage =
    "usage: yakkaweb [--listen ADDR:PORT] [--accounts FILE] [--log FILE]\n"
    "                [--origin URL]... [--host NAME]... [--secure-cookie]\n"
    "                [--assets DIR] [--tls-cert FILE --tls-key FILE]\n"
    "       yakkaweb --add-user NAME [--read-only] [--accounts FILE]\n"
    "       yakkaweb --version | --help\n";

// Splits at the last colon, as an IPv6 host has colons of its own: "[::1]:8023" gives "::1" and
// 8023. The outputs are written only on success, so a refused text leaves the caller's values
// alone.
bool ParseListenAddress(const std::string& text, std::string* address, int* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  std::string digits = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;  // an IPv6 address needs its brackets
  }
  int value = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is no digit, so comparing `end` refuses "80x"; a
  // number too large for int is reported in `ec`.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < 0 ||
      value > 65535) {
    return false;
  }
  *address = host;
  *port = value;
  return true;
}

std::optional<WebCommand> ParseWebCommandLine(const std::vector<std::string>& words,
                                              std::string* error) {
  const std::vector<std::string> args =
      SplitOptionValues(words, {"--listen", "--accounts", "--log", "--assets", "--origin", "--host", "--tls-cert",
                                "--tls-key", "--add-user"});
  WebCommand command;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves `i` past the value, so the loop does not read it as an option. Its text is not looked
    // at here: after "--log", even an argument "--help" is taken as the file.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    // Only a flag is set and parsing goes on, so a bad argument after --help still fails the whole
    // line.
    if (arg == "--help" || arg == "-h") {
      command.help = true;
    } else if (arg == "--version") {
      command.version = true;
    } else if (arg == "--host") {
      std::string name;
      if (!value(&name)) return std::nullopt;
      // A name that HostOfAuthority would change is refused, not corrected, so what is stored has
      // the form of the hosts taken from --origin below.
      if (name.empty() || HostOfAuthority(name) != name) {
        *error = "A host is a name or an address without a port, in lower case: " + name;
        return std::nullopt;
      }
      command.settings.host_names.push_back(name);
    } else if (arg == "--listen") {
      std::string text;
      if (!value(&text)) return std::nullopt;
      if (!ParseListenAddress(text, &command.settings.listen_address, &command.settings.port)) {
        *error = "Not an address and port: " + text;
        return std::nullopt;
      }
    } else if (arg == "--accounts") {
      if (!value(&command.settings.accounts_path)) return std::nullopt;
    } else if (arg == "--log") {
      if (!value(&command.settings.log_path)) return std::nullopt;
    } else if (arg == "--assets") {
      if (!value(&command.settings.assets_dir)) return std::nullopt;
    } else if (arg == "--origin") {
      std::string origin;
      if (!value(&origin)) return std::nullopt;
      if (!origin.starts_with("http://") && !origin.starts_with("https://")) {
        *error = "An origin is http://HOST[:PORT] or https://HOST[:PORT]: " + origin;
        return std::nullopt;
      }
      if (origin.back() == '/') origin.pop_back();
      const std::string host = HostOfAuthority(origin.substr(origin.find("://") + 3));
      if (host.empty()) {
        *error = "An origin is http://HOST[:PORT] or https://HOST[:PORT]: " + origin;
        return std::nullopt;
      }
      command.settings.extra_origins.push_back(origin);
      // A page of that origin names its host in Host too.
      command.settings.host_names.push_back(host);
    } else if (arg == "--tls-cert") {
      if (!value(&command.settings.tls_certificate)) return std::nullopt;
    } else if (arg == "--tls-key") {
      if (!value(&command.settings.tls_key)) return std::nullopt;
    } else if (arg == "--secure-cookie") {
      command.settings.secure_cookie = true;
    } else if (arg == "--add-user") {
      if (!value(&command.add_user)) return std::nullopt;
      if (!ValidAccountName(command.add_user)) {
        *error = "A name is 1-32 letters, digits, '.', '_' or '-'";
        return std::nullopt;
      }
    } else if (arg == "--read-only") {
      command.read_only = true;
    } else {
      *error = UnknownOption(arg);
      return std::nullopt;
    }
  }
  // Holds even beside --help or --version, which do not end the parsing early.
  if (command.read_only && command.add_user.empty()) {
    *error = "--read-only goes with --add-user NAME";
    return std::nullopt;
  }
  // The two differ only when one of the pair is given; an empty value counts as not given.
  if (command.settings.tls_certificate.empty() != command.settings.tls_key.empty()) {
    *error = "TLS needs both --tls-cert and --tls-key";
    return std::nullopt;
  }
  // Over TLS the cookie never travels in the clear.
  if (!command.settings.tls_certificate.empty()) command.settings.secure_cookie = true;
  return command;
}

}  // namespace yakka
