// A scratch folder for the profile tests, and the list form as a string.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "profile/profile_cache.h"

namespace profile_test {

// A fresh folder under the system's temporary folder, removed at the end.
// The profile cache is dropped on entry and exit so no test sees another's
// documents.
class Scratch {
 public:
  Scratch() {
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() /
            ("inilifter-profile-" + std::to_string(random()));
    std::filesystem::create_directories(root_);
    profile::DropCacheForTesting();
  }
  ~Scratch() {
    profile::DropCacheForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string path(const std::string& name) const {
    return (root_ / name).string();
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The file's bytes, or nullopt when it does not exist.
  std::optional<std::string> read(const std::string& name) const {
    if (!std::filesystem::exists(root_ / name)) return std::nullopt;
    std::ifstream in(root_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

 private:
  std::filesystem::path root_;
};

// Strings in list form: each NUL-ended, one more NUL at the end.
inline std::string List(std::initializer_list<std::string> items) {
  std::string out;
  for (const std::string& item : items) {
    out += item;
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

}  // namespace profile_test
