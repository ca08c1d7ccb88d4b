// What a browser can send yakkaweb: a Cookie header, a login form, an
// Origin and a page message, cut from the input at newlines; and cells of
// a door's screen drawn for the page. Log values stay one printable line,
// JSON and drawn screens never carry a raw control byte but ESC.
#include <string>

#include "fuzz/fuzz_target.h"
#include "web/browser_messages.h"
#include "web/http_fields.h"
#include "web/request_log.h"
#include "web/screen_ansi.h"

YAKKA_FUZZ_TARGET(web_request) {
  auto [cookie, rest1] = yakka::fuzz::SplitAt(data, '\n');
  auto [form, rest2] = yakka::fuzz::SplitAt(rest1, '\n');
  auto [origin, message] = yakka::fuzz::SplitAt(rest2, '\n');

  std::optional<std::string> token = yakka::CookieValue(cookie, "yakkaweb");
  if (token) FUZZ_CHECK(token->size() <= cookie.size());
  for (const auto& [name, value] : yakka::ParseForm(form)) {
    FUZZ_CHECK(name.size() <= form.size() && value.size() <= form.size());
  }
  FUZZ_CHECK(!yakka::OriginAllowed(origin, "http", "", {}));  // no Host, no page of its own
  if (std::optional<yakka::PageCommand> command = yakka::ParsePageCommand(message)) {
    if (command->kind == yakka::PageCommand::kAttach) FUZZ_CHECK(command->node >= 1 && command->node <= 65535);
  }
  for (char c : yakka::LogValue(data)) {
    auto b = static_cast<unsigned char>(c);
    FUZZ_CHECK(b >= 0x20 && b < 0x7F);
  }
  for (char c : yakka::JsonString(data)) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);

  yakka::ScreenPicture before;
  yakka::ScreenPicture after;
  for (size_t i = 0; i + 1 < data.size() && i / 2 < static_cast<size_t>(yakka::kScreenCells); i += 2) {
    const int cell = static_cast<int>(i / 2);
    after.cells.set(cell / yakka::kScreenCols + 1, cell % yakka::kScreenCols + 1,
                    {static_cast<uint8_t>(data[i]), static_cast<uint8_t>(data[i + 1])});
  }
  after.blink_off = !data.empty() && (data[0] & 1);
  for (const std::string& drawn : {yakka::DrawWholeScreen(after), yakka::DrawChanges(before, after)}) {
    for (char c : drawn) {
      auto b = static_cast<unsigned char>(c);
      FUZZ_CHECK(b >= 0x20 || b == 0x1B);
    }
  }
}
