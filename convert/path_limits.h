// Buffer sizes the run was specified over, kept as limits on input.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "convert/run_events.h"
#include "platform/say.h"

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

// join_path that logs the error "<tag>: ERROR: path too long (at most N
// characters): <dir><name>" when the path would not fit.
inline std::optional<std::string> join_path_or_log(std::FILE* log,
                                                   RunEvents& events,
                                                   const char* tag,
                                                   std::string_view dir,
                                                   std::string_view name,
                                                   std::size_t buffer_size) {
  std::optional<std::string> path = join_path(dir, name, buffer_size);
  if (!path) {
    log_error(log, events,
              "%s: ERROR: path too long (at most %zu characters): %.*s%.*s",
              tag, buffer_size - 1, static_cast<int>(dir.size()), dir.data(),
              static_cast<int>(name.size()), name.data());
    platform::Say(std::string(tag) + ": path too long (at most " +
                  std::to_string(buffer_size - 1) + " characters): " +
                  std::string(dir) + std::string(name));
  }
  return path;
}
