// Whether yakkaweb can listen where it is told to, checked with a bind of
// its own: the HTTP library only reports that it failed.
#pragma once

#include <string>

namespace yakka {

// Why the address cannot be listened on, as the system says it; empty when
// a bind of our own works.
std::string ListenRefusal(const std::string& address, int port);

}  // namespace yakka
