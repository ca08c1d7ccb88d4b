// yakkacon --wait: watches every running door (and each one that starts)
// for the next page; then it rings and attaches to that node. After the
// console detaches or the door ends it waits again, until it is stopped.
#pragma once

#include "common/environment.h"

namespace yakka {

int WaitForPages(const Environment& env);

}  // namespace yakka
