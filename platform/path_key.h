// One key per file for maps of files: names do not tell case apart on the
// target system, so neither do keys.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `host_path` (a mapped host path, not a path text) with "/" between
// components, no trailing separator, ASCII letters upper-cased.
std::string PathKey(std::string_view host_path);

// The key of path text `path` as it really lies (Fs().RealPath: links
// followed, "." and ".." taken out), so that every text that reaches one
// file or folder gives one key. Empty when the path cannot be resolved.
std::string RealPathKey(const std::string& path);

// Whether key `key` names `folder_key` or something below it.
bool KeyIsUnder(std::string_view key, std::string_view folder_key);

}  // namespace platform
