// Connections to servers the tests run on the loopback interface.
#pragma once

namespace yakka::test {

// A TCP connection to 127.0.0.1:`port` (close-on-exec), -1 when refused.
int ConnectTo(int port);

}  // namespace yakka::test
