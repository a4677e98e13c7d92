#include <string>

#include "platform/host_text.h"
#include "platform/win32_api.h"

namespace platform {

std::string HostText(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::string(utf8);
  }
  int size = static_cast<int>(utf8.size());
  int wide_size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::string(utf8);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_size);
  int out_size = WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_size,
                                     nullptr, 0, nullptr, nullptr);
  if (out_size <= 0) return std::string(utf8);
  std::string out(static_cast<std::size_t>(out_size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_size, out.data(), out_size,
                      nullptr, nullptr);
  return out;
}

}  // namespace platform
