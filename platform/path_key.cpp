#include "platform/path_key.h"

#include "platform/ascii_case.h"

namespace platform {

std::string PathKey(std::string_view host_path) {
  std::string key;
  key.reserve(host_path.size());
  for (char c : host_path) {
    if (c == '/' || c == '\\') {
      if (key.empty() || key.back() != '/') key += '/';
    } else {
      key += AsciiUpper(c);
    }
  }
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

bool KeyIsUnder(std::string_view key, std::string_view folder_key) {
  if (key.size() <= folder_key.size()) return key == folder_key;
  return key.starts_with(folder_key) &&
         (folder_key.ends_with('/') || key[folder_key.size()] == '/');
}

}  // namespace platform
