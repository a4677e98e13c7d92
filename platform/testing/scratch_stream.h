// A stream on a fresh temporary file, for tests that read back what was
// written; the file goes when the stream is closed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace platform::testing {

inline std::FILE* ScratchStream() {
#ifdef _WIN32
  // The Windows C runtime's tmpfile() picks names that test processes
  // running side by side can both take, and then fails: a random name of
  // our own in the temporary folder instead, removed at close ("D").
  std::random_device random;
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("inilifter-stream-" + std::to_string(random()) + ".tmp");
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) continue;
    if (std::FILE* file = std::fopen(path.string().c_str(), "w+bD")) {
      return file;
    }
  }
  return nullptr;
#else
  return std::tmpfile();
#endif
}

}  // namespace platform::testing
