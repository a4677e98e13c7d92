// The running program.
#pragma once

#include <string>

namespace platform {

// Full host path of the running executable, or empty when the host cannot
// tell it.
std::string RunningExecutablePath();

}  // namespace platform
