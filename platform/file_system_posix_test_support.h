// The POSIX host file system's tests share this fixture: a fresh temporary
// folder and a path cache forgotten before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/testing/temp_dir.h"

namespace platform {

inline mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

inline std::string Read(const std::string& path) {
  std::string data;
  EXPECT_TRUE(HostFileSystem().ReadFile(path, &data).ok()) << path;
  return data;
}

// Names of the entries of `dir`, folders marked with a trailing "/".
inline std::vector<std::string> Listing(const std::string& dir) {
  std::vector<DirEntry> entries;
  EXPECT_TRUE(HostFileSystem().ListFolder(dir, &entries).ok());
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
  return names;
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetPathCache(); }
  void TearDown() override { ForgetPathCache(); }

  FileSystem& fs_ = HostFileSystem();
  testing::TempDir tmp_;
  Error error_;
};

}  // namespace platform
