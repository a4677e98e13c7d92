// The running program.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Full host path of the running executable, or empty when the host cannot
// tell it.
std::string RunningExecutablePath();

// The whole command line as the system hands it over (GetCommandLineA on
// Windows, program name included); nothing on a host that hands over only
// the argument vector.
std::optional<std::string> SystemCommandLine();

// Lets what the program prints reach the console it was started from. A
// Windows program built without a console of its own (so that none flashes
// up when it is started from Explorer) attaches to its parent's console for
// the streams that are not redirected. Nothing elsewhere.
void UseParentConsole();

}  // namespace platform
