// View Settings: one page with every setting, until Enter.
#pragma once

#include <string>

#include "utility/screen_services.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {

std::string OnOffText(bool flag);
void SettingsView(ScreenServices& ui, const UtilitySettings& settings);

}  // namespace yakka::cfg
