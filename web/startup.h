// yakkaweb from its command line to the end of serving.
#pragma once

namespace yakka {

int RunYakkaweb(int argc, char** argv);

}  // namespace yakka
