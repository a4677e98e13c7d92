// On Windows the system takes path texts as they stand: drive letters, case
// and both separators are its own.
#include "platform/path_map.h"

namespace platform {

std::string HostPath(std::string_view text) {
  // A text holding a NUL would name a shorter path.
  if (text.find('\0') != std::string_view::npos) return {};
  return std::string(text);
}

void ForgetPathCache() {}

std::uint64_t PathCacheScans() { return 0; }

}  // namespace platform
