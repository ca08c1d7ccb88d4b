// The four boxes every question and notice of the utility goes through.
// Texts use "|" to separate lines, buttons and entries. InputBox, ChoiceBox
// and ListBox leave the screen as they found it; MessageWindow only draws.
#pragma once

#include "utility/choice_box.h"
#include "utility/input_box.h"
#include "utility/list_box.h"
#include "utility/message_window.h"
