// Buffer sizes the run was specified over, kept as limits on input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Bytes, terminator included.
inline constexpr std::size_t kCommandStringSize = 511;
inline constexpr std::size_t kInitPathSize = 255;
inline constexpr std::size_t kOptionWordSize = 255;
inline constexpr int kMaxArguments = 255;

// `dir` followed by `name`, or nothing when the result and its terminator
// would not fit `buffer_size` bytes.
inline std::optional<std::string> join_path(std::string_view dir,
                                            std::string_view name,
                                            std::size_t buffer_size) {
  if (dir.size() + name.size() + 1 > buffer_size) return std::nullopt;
  std::string path;
  path.reserve(dir.size() + name.size());
  path.append(dir).append(name);
  return path;
}
