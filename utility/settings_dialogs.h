// The dialogs of the F-Keys menu and of Options items 1 to 8.
#pragma once

#include "utility/screen_services.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {

// F-Keys item n (1-10): the command of F-key n.
void EditFunctionKey(ScreenServices& ui, UtilitySettings& settings, int n);

// Options items 1 to 8; false for any other item.
bool EditOption(ScreenServices& ui, UtilitySettings& settings, int item);

}  // namespace yakka::cfg
