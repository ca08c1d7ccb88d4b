// One message as `yakkamsg read` shows it: the header, a rule and the text,
// in UTF-8, wrapped to the terminal's width.
#pragma once

#include <string>

#include "common/msgbase/message_base_reader.h"

namespace yakka {

std::string FormatMessagePage(const BaseMessage& message, const std::string& text, size_t width);

}  // namespace yakka
