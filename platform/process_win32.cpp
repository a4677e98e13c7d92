#include <cstdio>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32_api.h"

namespace platform {

std::string RunningExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(),
                                      static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::string(buffer.data(), length);
    if (buffer.size() >= (1u << 16)) return {};
    buffer.resize(buffer.size() * 2);  // cut: try a larger buffer
  }
}

std::optional<std::string> SystemCommandLine() {
  const char* line = GetCommandLineA();
  return std::string(line != nullptr ? line : "");
}

namespace {

// A standard handle that leads nowhere: the program was started without a
// console and without redirection.
bool Unconnected(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

void UseParentConsole() {
  bool out = Unconnected(STD_OUTPUT_HANDLE);
  bool err = Unconnected(STD_ERROR_HANDLE);
  // Redirected streams keep their file or pipe; started from Explorer there
  // is no parent console, and nothing is shown.
  if ((!out && !err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (out && std::freopen("CONOUT$", "w", stdout) == nullptr) return;
  if (err) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace platform
