// yakkamsg from its command line to its exit status: 0 done, 1 failed (the
// message on standard error), 2 a command line it does not take.
#pragma once

#include <string>
#include <vector>

#include "common/clock.h"
#include "common/environment.h"
#include "common/files/files.h"

namespace yakka {

int RunMessages(const std::vector<std::string>& args, const Environment& env, const Files& files, const Clock& clock);

}  // namespace yakka
