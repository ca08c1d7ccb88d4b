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
  yakka::Files files{yakka::PathResolver(env)};
  // A base it has to make for its lock is the callers' as the door's is.
  files.set_new_files(yakka::Files::NewFiles::kPrivate);
  const yakka::SystemClock clock;
  return yakka::RunMessages(std::vector<std::string>(argv + 1, argv + argc), env, files, clock);
}
