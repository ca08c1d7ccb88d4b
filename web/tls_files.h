// The server's own TLS certificate and key, checked before it listens, so
// that a wrong file is reported as such rather than as a port in use.
#pragma once

#include <string>

namespace yakka {

// True when the certificate (chain) and the key read as PEM and belong
// together; false with `error` saying which is wrong.
bool CheckTlsFiles(const std::string& certificate, const std::string& key, std::string* error);

}  // namespace yakka
