// The menu bar with its drop-down menus. Both leave the screen as they
// found it.
#pragma once

#include "utility/drop_down_menu.h"
#include "utility/pull_down_menu.h"
