// The host's local time as text: the time in a backup's name and in a lock
// file are read by people on that machine.
#pragma once

#include <ctime>
#include <string>

namespace platform {

// Now, in local time, formatted by strftime's `format`.
inline std::string LocalTimeText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace platform
