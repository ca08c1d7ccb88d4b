/*
 * Builds JavaScript expressions; JsonQuote makes the sought text a literal, so quotes in it cannot
 * end the string.
 */
#include "tests/support/console_page.h"

#include "tests/support/browser.h"

namespace yakka::test {

std::string TerminalHas(const std::string& text) {
  return std::string("(") + kTerminalText + ").includes(" + JsonQuote(text) + ")";
}

std::string ListRowHas(int node, const std::string& text) {
  // A missing row gives false, not an exception.
  return "(() => { const r = document.querySelector('tr[data-node=\"" + std::to_string(node) +
         "\"]'); return r !== null && r.textContent.includes(" + JsonQuote(text) + "); })()";
}

}  // namespace yakka::test
