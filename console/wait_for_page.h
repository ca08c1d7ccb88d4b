// yakkacon --wait: watches every running door (and each one that starts)
// for the next page; then it rings and attaches to that node. After the
// console detaches or the door ends it waits again, until it is stopped.
#pragma once

#include <string>

#include "common/environment.h"
#include "common/sharing/console_protocol.h"

namespace yakka {

int WaitForPages(const Environment& env);

// "Node 3 is paging: Anna Caller (Lund): Help", code page 437; a caller
// without a city (a DOOR32.SYS host gives none) is shown without brackets.
std::string PageAnnouncement(const console_protocol::NodeStatus& page);

}  // namespace yakka
