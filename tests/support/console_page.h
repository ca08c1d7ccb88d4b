// What the end-to-end tests ask of yakkaweb's page in the browser: which
// view shows, and what its terminal reads (expressions for Browser::wait
// and Browser::eval).
#pragma once

#include <string>

namespace yakka::test {

inline constexpr const char* kConsoleShown = "!document.querySelector('#console-view').hidden";
inline constexpr const char* kListShown = "!document.querySelector('#list-view').hidden";
// The terminal's rows as the page shows them now, joined by newlines.
inline constexpr const char* kTerminalText =
    "Array.from(document.querySelectorAll('.xterm-rows > div')).map(r => r.textContent).join('\\n')";

// True while the terminal shows `text`.
std::string TerminalHas(const std::string& text);
// True while the list's row of `node` shows `text`.
std::string ListRowHas(int node, const std::string& text);

}  // namespace yakka::test
