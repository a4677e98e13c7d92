// Small helpers for the conversion tests: a scratch folder and its files.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/scratch_stream.h"

namespace convert_test {

// The whole file at `path`, byte for byte ("" when it cannot be read).
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A fresh folder under the system's temporary folder, removed again at the
// end. Its name is lower case, as the driver makes every path it logs.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("inilifter-" + name + "-" + std::to_string(getpid()) + "-" +
             std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    for (auto& entry :
         std::filesystem::recursive_directory_iterator(root_, ignored)) {
      std::filesystem::permissions(entry.path(),
                                   std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Path text of `relative` below the root, as the steps receive paths.
  std::string text(const std::string& relative = "") const {
    return (root_ / relative).string();
  }

  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read(const std::string& relative) const {
    return read_bytes(root_ / relative);
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(root_ / relative);
  }

 private:
  std::filesystem::path root_;
};

// A run log in memory: what the steps wrote, read back as text.
class MemoryLog {
 public:
  MemoryLog() : file_(platform::testing::ScratchStream()) {}
  ~MemoryLog() {
    if (file_) std::fclose(file_);
  }
  MemoryLog(const MemoryLog&) = delete;
  MemoryLog& operator=(const MemoryLog&) = delete;

  std::FILE* get() const { return file_; }
  std::string text() const {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string data(static_cast<std::size_t>(end), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(data.data(), 1, data.size(), file_);
    data.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return data;
  }

 private:
  std::FILE* file_;
};

}  // namespace convert_test
