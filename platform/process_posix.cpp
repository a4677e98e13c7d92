/*
 * Gives the POSIX answers of the process helpers. The executable path is read from the
 * /proc/self/exe link, and the command-line and console helpers do nothing.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

std::string RunningExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink neither terminates nor reports a cut, so only a result shorter than the buffer is
    // known to be whole.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    // 256 doubled twelve times reaches this 1 MiB limit.
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);  // possibly cut: try a larger buffer
  }
}

}  // namespace platform

namespace platform {

std::optional<std::string> SystemCommandLine() { return std::nullopt; }

void UseParentConsole() {}

}  // namespace platform
