// YAKKA.MSG: any text.
#include "common/files/file_error.h"
#include "common/host/hour_messages_file.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(hour_messages) {
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const std::string path = yakka::fuzz::WriteScratch("YAKKA.MSG", data);
  yakka::HourMessages hours;
  try {
    hours = yakka::ReadHourMessages(files, path);
  } catch (const yakka::FileError& error) {
    // Error 6 is the one refusal accepted; any other number aborts the run.
    FUZZ_CHECK(error.number() == 6);
    return;
  }
  // Every hour without lines of its own falls back on the default.
  for (const std::string& message : hours.hours) {
    // An empty hour passes only when the default is empty too.
    FUZZ_CHECK(!message.empty() || hours.default_message.empty());
  }
  if (!hours.default_message.empty()) {
    // The size test comes first, so size() - 2 cannot wrap around on a one-character default.
    FUZZ_CHECK(hours.default_message.size() >= 2 &&
               hours.default_message.compare(hours.default_message.size() - 2, 2, "\r\n") == 0);
  }
}
