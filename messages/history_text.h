// The page history as text for a terminal: the same summary yakkaweb
// draws, as small tables and bars.
#pragma once

#include <string>

#include "common/history/page_history.h"

namespace yakka {

std::string FormatHistoryText(const PageSummary& summary);

}  // namespace yakka
