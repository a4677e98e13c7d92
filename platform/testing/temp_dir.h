// A fresh folder for one test, removed with everything in it afterwards:
// the one every test of every layer uses. Header-only so that any test
// binary can use it without linking more.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace platform::testing {

// Bytes of the host file at `path`, read straight from the host; nothing
// when it cannot be opened.
inline std::optional<std::string> ReadHostFile(
    const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The same, empty when the file cannot be read.
inline std::string HostFileContents(const std::filesystem::path& path) {
  return ReadHostFile(path).value_or(std::string());
}

class TempDir {
 public:
  TempDir() {
    std::string base = ::testing::TempDir();
    if (base.empty() || (base.back() != '/' && base.back() != '\\')) {
      base += '/';
    }
    // A fresh name of our own: create_directory() tells whether it was. It
    // is lower case, as the driver makes every path it logs.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string candidate = base + "inilifter-" + std::to_string(random());
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) path_ = candidate;
    }
    if (path_.empty()) ADD_FAILURE() << "no fresh folder under " << base;
  }
  ~TempDir() {
    // Read-only bits would not stop root, but a non-root run needs them off.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Host path of the folder, without a trailing "/".
  const std::string& path() const { return path_; }
  // Host path of `relative` inside the folder.
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

  // Writes a file (creating its folders) straight on the host.
  void Write(std::string_view relative, std::string_view data) const {
    std::filesystem::path file = *this / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(data.data(), data.size());
  }
  // Bytes of the file at `relative`; nothing when it cannot be opened.
  std::optional<std::string> Read(std::string_view relative) const {
    return ReadHostFile(*this / relative);
  }
  bool Exists(std::string_view relative) const {
    return std::filesystem::exists(*this / relative);
  }

 private:
  std::string path_;
};

}  // namespace platform::testing
