// How yakkaweb runs, from its command line.
#pragma once

#include <string>
#include <vector>

namespace yakka {

struct WebSettings {
  std::string listen_address = "127.0.0.1";
  int port = 8023;  // 0: any free port (the log names the one taken)
  std::string accounts_path;
  std::string assets_dir;
  std::string log_path;  // empty: standard error
  // Origins allowed besides the page's own, e.g. the public address of a
  // reverse proxy that rewrites Host.
  std::vector<std::string> extra_origins;
  // Names the server is reached by besides its listen address, as browsers
  // send them in Host (a proxy's public name, the machine's name).
  std::vector<std::string> host_names;
  bool secure_cookie = false;  // behind a TLS proxy: the cookie is sent over TLS only
  // TLS in the server itself: a PEM certificate (chain) and its key.
  std::string tls_certificate;
  std::string tls_key;
};

// The scheme the browser sees: https with TLS here or behind a TLS proxy.
inline std::string PageScheme(const WebSettings& settings) {
  return settings.tls_certificate.empty() && !settings.secure_cookie ? "http" : "https";
}

}  // namespace yakka
