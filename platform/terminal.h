// Whether a stream shows on a terminal (a console), where a line that
// updates in place can be drawn.
#pragma once

#include <cstdio>

namespace platform {

bool IsTerminal(std::FILE* stream);

}  // namespace platform
