// Accounts a test makes (useradd, groupadd) go into a private /etc: this
// process moves into a mount namespace of its own whose /etc is an overlay
// on a tmpfs, so the machine's user files never change, even when a test
// dies before removing its accounts. Programs the test starts inherit it.
#pragma once

#include <string>

namespace yakka::test {

// True once this process has its private /etc (made on the first call,
// kept for the rest of the run); false with `why` set where it cannot be
// made (not root, no mount namespaces).
bool UsePrivateEtc(std::string* why);

}  // namespace yakka::test
