#include "tests/support/console_page.h"

#include "tests/support/browser.h"

namespace yakka::test {

std::string TerminalHas(const std::string& text) {
  return std::string("(") + kTerminalText + ").includes(" + JsonQuote(text) + ")";
}

}  // namespace yakka::test
