/*
 * Makes one key per file: PathKey normalises separators and upper-cases ASCII, RealPathKey
 * resolves links and dots through Fs() first, and KeyIsUnder matches only at component boundaries.
 */
#include "platform/path_key.h"

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace platform {

std::string PathKey(std::string_view host_path) {
  std::string key = internal::NormalisedPath(host_path);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

std::string RealPathKey(const std::string& path) {
  std::string real;
  if (path.empty() || !Fs().RealPath(path, &real).ok()) return "";
  return PathKey(real);
}

bool KeyIsUnder(std::string_view key, std::string_view folder_key) {
  if (key.size() <= folder_key.size()) return key == folder_key;
  // A root key "/" already ends in '/', so "/A" is under it, while "/A/BC" is not under "/A/B".
  return key.starts_with(folder_key) &&
         (folder_key.ends_with('/') || key[folder_key.size()] == '/');
}

}  // namespace platform
