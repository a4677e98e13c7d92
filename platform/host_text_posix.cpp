/*
 * Returns the UTF-8 text as an unchanged copy on POSIX hosts.
 */
#include "platform/host_text.h"

namespace platform {

std::string HostText(std::string_view utf8) { return std::string(utf8); }

}  // namespace platform
