// Code loaded at run time from a file of its own, so that a program pays
// for a large library (the dialog's toolkit) only on the path that uses it.
// POSIX builds only: the Windows program links its front in.
#pragma once

#include <string>

namespace platform {

// Loads the module at host path `path`, binding all its symbols now (a
// module that cannot be complete fails here, not half-way through), and
// returns the address of its function `entry`; nullptr, with a one-line
// *why, when the file is missing, cannot be loaded or lacks `entry`. The
// module stays loaded until the process ends.
void* LoadModuleEntry(const std::string& path, const char* entry,
                      std::string* why);

}  // namespace platform
