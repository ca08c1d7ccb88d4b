// yakkaweb's command line:
//
//   yakkaweb [--listen ADDR:PORT] [--accounts FILE] [--log FILE]
//            [--origin URL]... [--host NAME]... [--secure-cookie] [--assets DIR]
//            [--tls-cert FILE --tls-key FILE]
//   yakkaweb --add-user NAME [--accounts FILE]
//   yakkaweb --version | --help
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "web/web_settings.h"

namespace yakka {

struct WebCommand {
  WebSettings settings;
  std::string add_user;  // set: add or change this account, then end
  bool read_only = false;  // with add_user: the account may only watch
  bool help = false;
  bool version = false;
};

// Nullopt with `error` set for an argument yakkaweb does not take.
std::optional<WebCommand> ParseWebCommandLine(const std::vector<std::string>& args,
                                              std::string* error);
// "127.0.0.1:8023", "[::1]:8023", "0.0.0.0:80": false for anything else.
bool ParseListenAddress(const std::string& text, std::string* address, int* port);

extern const char* const kWebUsage;

}  // namespace yakka
