#include "web/command_line.h"

#include <charconv>

#include "web/accounts.h"

namespace yakka {

const char* const kWebUsage =
    "Usage: yakkaweb [--listen ADDR:PORT] [--accounts FILE] [--log FILE]\n"
    "                [--origin URL]... [--secure-cookie] [--assets DIR]\n"
    "                [--tls-cert FILE --tls-key FILE]\n"
    "       yakkaweb --add-user NAME [--accounts FILE]\n";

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
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < 0 ||
      value > 65535) {
    return false;
  }
  *address = host;
  *port = value;
  return true;
}

std::optional<WebCommand> ParseWebCommandLine(const std::vector<std::string>& args,
                                              std::string* error) {
  WebCommand command;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      command.help = true;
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
      command.settings.extra_origins.push_back(origin);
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
    } else {
      *error = "Unknown argument: " + arg;
      return std::nullopt;
    }
  }
  if (command.settings.tls_certificate.empty() != command.settings.tls_key.empty()) {
    *error = "TLS needs both --tls-cert and --tls-key";
    return std::nullopt;
  }
  // Over TLS the cookie never travels in the clear.
  if (!command.settings.tls_certificate.empty()) command.settings.secure_cookie = true;
  return command;
}

}  // namespace yakka
