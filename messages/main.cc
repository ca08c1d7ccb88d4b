// yakkamsg: the sysop's reader of the messages callers leave in the BBS's
// message base, and of the page history in the door's event log.
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/environment.h"
#include "common/files/files.h"
#include "messages/messages_run.h"

int main(int argc, char** argv) {
  const yakka::Environment env = yakka::Environment::FromProcess();
  const yakka::Files files{yakka::PathResolver(env)};
  const yakka::SystemClock clock;
  return yakka::RunMessages(std::vector<std::string>(argv + 1, argv + argc), env, files, clock);
}
